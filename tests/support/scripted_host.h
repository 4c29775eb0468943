// A host for tests: records what the model shows, answers questions from a
// script and can press Halt at a chosen yield.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "state/flags.h"
#include "state/host.h"

namespace zelvane::testing {

class ScriptedHost : public Host {
 public:
  struct Message {
    std::string text;
    MessageIcon icon;
  };

  // Answers for the next questions, in order; when the script is empty a
  // question is answered with `defaultAnswer`.
  std::deque<bool> answers;
  bool defaultAnswer = false;

  // Sets flags->AbortRun at the haltAtYield-th yield (1-based; 0 never),
  // or flags->ErrorFlag, as a dialog's Halt does, with haltByErrorFlag.
  ErrorFlags* flags = nullptr;
  long haltAtYield = 0;
  bool haltByErrorFlag = false;

  std::string eventLog;
  std::string status;
  std::string module;
  std::string lengthLabel;
  std::vector<Message> messages;   // message boxes shown
  std::vector<Message> questions;  // questions asked
  // The minimiser's progress reports, the last kProgressKept of them (a
  // report is about 1.8 kB and a run of the column makes thousands a pass:
  // kept all, a 100-pass run of 20 nodes held 420 MB of them), and how
  // many were shown in all.
  static constexpr std::size_t kProgressKept = 4096;
  std::deque<ProgressReport> progress;
  long progressReports = 0;
  long beeps = 0;
  long yields = 0;
  long redraws = 0;
  long labelRefreshes = 0;
  long dialogRefreshes = 0;
  long nodeViewerRefreshes = 0;
  long bulkDialogsShown = 0;

  void AppendEventLog(const std::string& text) override { eventLog += text; }
  void ReplaceEventLog(const std::string& text) override { eventLog = text; }
  void SetStatusText(const std::string& text) override { status = text; }
  void SetModuleText(const std::string& text) override { module = text; }
  void Beep() override { ++beeps; }
  bool AskYesNo(const std::string& text, MessageIcon icon) override { return Ask(text, icon); }
  bool AskOkCancel(const std::string& text, MessageIcon icon) override { return Ask(text, icon); }
  void ShowMessage(const std::string& text, MessageIcon icon) override { messages.push_back({text, icon}); }
  void ShowProgress(const ProgressReport& report) override {
    ++progressReports;
    if (progress.size() == kProgressKept) progress.pop_front();
    progress.push_back(report);
  }
  void Yield() override {
    ++yields;
    if (flags && haltAtYield > 0 && yields == haltAtYield)
      (haltByErrorFlag ? flags->ErrorFlag : flags->AbortRun) = true;
  }
  void RedrawGraphs() override { ++redraws; }
  void SetLengthLabel(const std::string& text) override { lengthLabel = text; }
  void RefreshRunLabels() override { ++labelRefreshes; }
  void RefreshDialogs() override { ++dialogRefreshes; }
  void RefreshNodeViewer() override { ++nodeViewerRefreshes; }
  void ShowBulkDialog() override { ++bulkDialogsShown; }

 private:
  bool Ask(const std::string& text, MessageIcon icon) {
    questions.push_back({text, icon});
    if (answers.empty()) return defaultAnswer;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
};

// Halts the run at the first yield of pass `haltPass` (0: never).
class HaltingHost : public ScriptedHost {
 public:
  int haltPass = 0;
  void AppendEventLog(const std::string& text) override {
    ScriptedHost::AppendEventLog(text);
    if (haltPass > 0 && text == "\r\nBegin iteration: " + std::to_string(haltPass)) flags->AbortRun = true;
  }
};

}  // namespace zelvane::testing
