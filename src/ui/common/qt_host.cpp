#include "ui/common/qt_host.h"

#include <QCoreApplication>
#include <QWidget>

namespace zelvane::ui {

QWidget* QtHost::Parent() const { return view_ ? view_->Widget() : nullptr; }

void QtHost::AppendEventLog(const std::string& text) {
  eventLog_ += text;
  if (onEventLogChanged) onEventLogChanged();
}

void QtHost::SetEventLogText(std::string text) {
  eventLog_ = std::move(text);
  if (onEventLogChanged) onEventLogChanged();
}

void QtHost::SetStatusText(const std::string& text) {
  if (view_) view_->SetStatusText(text);
}

void QtHost::SetModuleText(const std::string& text) {
  if (view_) view_->SetModuleText(text);
}

bool QtHost::AskYesNo(const std::string& text, MessageIcon icon) {
  return prompts_.AskYesNo(Parent(), ShownText(text), icon);
}

bool QtHost::AskOkCancel(const std::string& text, MessageIcon icon) {
  return prompts_.AskOkCancel(Parent(), ShownText(text), icon);
}

void QtHost::ShowMessage(const std::string& text, MessageIcon icon) {
  prompts_.Message(Parent(), ShownText(text), icon);
}

void QtHost::ShowProgress(const ProgressReport& report) {
  if (view_) view_->ShowProgress(report);
}

void QtHost::Yield() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtHost::RedrawGraphs() {
  if (view_) view_->RedrawGraphs();
}

void QtHost::RefreshRunLabels() {
  if (view_) view_->RefreshRunLabels();
}

void QtHost::RefreshDialogs() {
  if (onRefreshDialogs) onRefreshDialogs();
}

void QtHost::RefreshNodeViewer() {
  if (onRefreshNodeViewer) onRefreshNodeViewer();
}

void QtHost::SetLengthLabel(const std::string& text) {
  if (view_) view_->SetLengthLabel(text);
}

}  // namespace zelvane::ui
