// The program's Host: what the model asks of the windows, done with Qt.
//
// Questions, messages and the beep go through Prompts; the yield processes
// pending window events (so the windows stay responsive and Halt can be
// pressed during a calculation); status, module and run labels, progress and
// redraws go to the window that registered itself as the HostView. The text
// of the event-log window is kept here, so that it exists whether or not
// that window was ever shown. A message box or question stands over the
// window the user worked in last (the most recently activated window that
// is still shown, message boxes and file choosers aside), so that this
// window, not the main window, is in front again when the box closes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "state/host.h"
#include "ui/common/prompts.h"

class QWidget;

namespace zelvane::ui {

// What the main window offers the host.
class HostView {
 public:
  virtual ~HostView() = default;
  virtual QWidget* Widget() = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetModuleText(const std::string& text) = 0;
  virtual void ShowProgress(const ProgressReport& report) = 0;
  virtual void RefreshRunLabels() = 0;
  virtual void SetLengthLabel(const std::string& text) = 0;
  virtual void RedrawGraphs() = 0;
};

class ActiveWindows;

class QtHost : public Host {
 public:
  explicit QtHost(Prompts& prompts);
  ~QtHost() override;

  void SetView(HostView* view) { view_ = view; }
  Prompts& prompts() { return prompts_; }

  void AppendEventLog(const std::string& text) override;
  void ReplaceEventLog(const std::string& text) override { SetEventLogText(text); }
  void SetStatusText(const std::string& text) override;
  void SetModuleText(const std::string& text) override;
  void Beep() override { prompts_.Beep(); }
  bool AskYesNo(const std::string& text, MessageIcon icon) override;
  bool AskOkCancel(const std::string& text, MessageIcon icon) override;
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  void ShowProgress(const ProgressReport& report) override;
  void Yield() override;
  void RedrawGraphs() override;
  void RefreshRunLabels() override;
  void RefreshDialogs() override;
  void RefreshNodeViewer() override;
  void SetLengthLabel(const std::string& text) override;

  // The event-log window's text (UTF-8), and its replacement by a loaded file.
  const std::string& EventLogText() const { return eventLog_; }
  void SetEventLogText(std::string text);
  // How often the text was replaced (not appended to) so far.
  unsigned long EventLogGeneration() const { return eventLogGeneration_; }

  // Listeners of the windows that come later (event log, dialogs, node viewer).
  std::function<void()> onEventLogChanged;
  std::function<void()> onRefreshDialogs;
  std::function<void()> onRefreshNodeViewer;

  // The window a message box or question is shown over (see above); the
  // main window when no other is shown.
  QWidget* Parent() const;

 private:
  Prompts& prompts_;
  HostView* view_ = nullptr;
  std::unique_ptr<ActiveWindows> windows_;
  std::string eventLog_;
  unsigned long eventLogGeneration_ = 0;
};

}  // namespace zelvane::ui
