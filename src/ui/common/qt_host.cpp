#include "ui/common/qt_host.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace zelvane::ui {

// The windows the user activated, most recent last: a message box shown
// while a dialog's command runs stands over that dialog. Dialogs of the
// platform (message boxes, file choosers) are not kept, nor is a window
// twice. A window that has been hidden since (the liquidus search's window,
// whose activation of the dialog it was started from may still be on its
// way) gives way to the one before it.
class ActiveWindows : public QObject {
 public:
  ActiveWindows() { qApp->installEventFilter(this); }

  QWidget* Front() const {
    for (auto it = recent_.rbegin(); it != recent_.rend(); ++it)
      if (*it && (*it)->isVisible()) return *it;
    return nullptr;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::WindowActivate || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || qobject_cast<QDialog*>(w)) return false;
    std::erase_if(recent_, [w](const QPointer<QWidget>& p) { return p.isNull() || p == w; });
    recent_.emplace_back(w);
    if (recent_.size() > kKept) recent_.erase(recent_.begin());
    return false;
  }

 private:
  static constexpr std::size_t kKept = 16;
  std::vector<QPointer<QWidget>> recent_;
};

QtHost::QtHost(Prompts& prompts) : prompts_(prompts) {
  if (qApp) windows_ = std::make_unique<ActiveWindows>();
}

QtHost::~QtHost() = default;

QWidget* QtHost::Parent() const {
  if (windows_)
    if (QWidget* w = windows_->Front()) return w;
  return view_ ? view_->Widget() : nullptr;
}

void QtHost::AppendEventLog(const std::string& text) {
  eventLog_ += text;
  if (onEventLogChanged) onEventLogChanged();
}

void QtHost::SetEventLogText(std::string text) {
  eventLog_ = std::move(text);
  ++eventLogGeneration_;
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
