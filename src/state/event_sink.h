// The one event sink: every failure report and event of the model.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "state/flags.h"
#include "state/host.h"

namespace zelvane {

class EventSink {
 public:
  EventSink(Host& host, ErrorFlags& flags) : host_(host), flags_(flags) {}

  // Appends a line break and the message to the event-log window, shows it
  // in the status box and writes it as one line to the event log file (when
  // that is open; a failed write is ignored). With prompt set it then beeps
  // and asks the message followed by " ... Abort?"; Yes sets AbortRun.
  void ErrorReport(const std::string& message, bool prompt = false);

  // A notice for the event-log window only: appends a line break and the
  // message to the window's text. Neither the status box nor the log file
  // sees it (the completion notices of settling, drip and mixing, the repair
  // notices, "Saved iteration").
  void Notice(std::string_view message);

  // The caller's side of the error protocol, called right after a step that
  // can fail. While ErrorFlag is clear it does nothing and returns false.
  // When ErrorFlag is set it reports `message` with PauseOnError as the
  // prompt; if AbortRun is then set it returns true (the caller returns at
  // once, ErrorFlag stays set), otherwise it clears ErrorFlag and returns
  // false (the caller goes on).
  [[nodiscard]] bool StopAfterFailure(std::string_view message);
  // The same for a step of the run loop: the report is "Itr: ", the
  // iteration in plain decimal, then the step's text (for example
  // "  - Error in Equilibrate subroutine."). Builds no text unless the step
  // failed.
  [[nodiscard]] bool StopAfterFailedStep(std::int32_t iteration, std::string_view stepText);

  // A report or notice held back (see Hold): `report` an ErrorReport made
  // without a prompt, else a Notice.
  struct HeldEvent {
    bool report = false;
    std::string message;
  };
  // While holding, ErrorReport without a prompt and Notice append to the held
  // list instead of reaching the window, the status box and the log file (a
  // report with a prompt asks at once, as always). The minimiser holds the
  // reports of a first attempt that it may retry, so that they are given once
  // and only if the call fails. Hold clears the list; TakeHeld ends the
  // holding and swaps the held list into `into` (whose storage it keeps for
  // the next hold); Replay gives held events as they would have been given.
  void Hold();
  void TakeHeld(std::vector<HeldEvent>& into);
  void Replay(const std::vector<HeldEvent>& events);
  bool Holding() const { return holding_; }

  // How many reports have been given (to the window, the status box and the
  // log; a held report counts once it is replayed), and the last of them. A
  // dialog that ran a calculation names the cause of its failure from them.
  std::uint64_t ReportCount() const { return reports_; }
  const std::string& LastReport() const { return last_; }
  // A dialog's calculation begins: returns ReportCount() and keeps the next
  // report given, so that FirstReportSince can name the cause of a failure
  // rather than what followed from it. A mark taken again before any report
  // is the same mark.
  std::uint64_t MarkReports();
  // The first report given since the mark `count` was taken (MarkReports);
  // empty when none was given. For a count that was not marked, the last
  // report given since then.
  std::string FirstReportSince(std::uint64_t count) const;

  // The writer of the event log file; unset while no log file is attached.
  void SetLogWriter(std::function<void(const std::string&)> writer) { log_ = std::move(writer); }

  Host& host() { return host_; }
  ErrorFlags& flags() { return flags_; }

 private:
  Host& host_;
  ErrorFlags& flags_;
  std::function<void(const std::string&)> log_;
  bool holding_ = false;
  std::vector<HeldEvent> held_;
  std::uint64_t reports_ = 0;
  std::string last_;
  // The pending mark (the count at which it was taken), and the first
  // report of the most recent marks.
  bool markPending_ = false;
  std::uint64_t markAt_ = 0;
  struct FirstReport {
    std::uint64_t mark = 0;
    std::string message;
  };
  std::vector<FirstReport> firsts_;
};

}  // namespace zelvane
