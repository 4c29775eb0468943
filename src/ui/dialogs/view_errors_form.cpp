/*
 * Shows the event log kept by the host in a read-only window and lets the user clear it. The host
 * calls Sync when its text changes, and Sync either appends the new tail or replaces everything,
 * judged by the length and generation it showed last. Clearing asks first, recreates the log file
 * and then empties the host's text.
 */
#include "ui/dialogs/view_errors_form.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>
#include <filesystem>

#include "files/event_log_file.h"
#include "ui/common/numeric_field.h"

namespace zelvane::ui {

ViewErrorsForm::ViewErrorsForm(Model& model, QtHost& host, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), m_(model), host_(host), prompts_(prompts) {
  setObjectName(QStringLiteral("ViewErrorsForm"));
  setWindowTitle(QStringLiteral("Zelvane Event Log"));
  rtErrors_ = new QPlainTextEdit;
  rtErrors_->setObjectName(QStringLiteral("rtErrors"));
  rtErrors_->setToolTip(
      QStringLiteral("Output of logged errors and other events that occur while running the program."));
  rtErrors_->setReadOnly(true);
  rtErrors_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // This placeholder stays until the first Sync, which replaces it because shown_ is still 0.
  rtErrors_->setPlainText(QStringLiteral("rtErrors"));
  cmdClear_ = new QPushButton(QStringLiteral("&Clear Event File..."));
  cmdClear_->setObjectName(QStringLiteral("cmdClear"));
  cmdClear_->setToolTip(QStringLiteral("Erases teh file 'ZVlog.txt'"));
  cmdOK_ = new QPushButton(QStringLiteral("Close"));
  cmdOK_->setObjectName(QStringLiteral("cmdOK"));
  connect(cmdClear_, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
  connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdClear_);
  buttons->addStretch(1);
  buttons->addWidget(cmdOK_);
  auto* v = new QVBoxLayout(this);
  v->addWidget(rtErrors_, 1);
  v->addLayout(buttons);
  resize(640, 420);
  DialogKeys::Install(this, cmdOK_, nullptr);

  host_.onEventLogChanged = [this] { Sync(); };
  // The window exists from the first reference on: it shows the text kept
  // so far, if any (the design text otherwise).
  if (!host_.EventLogText().empty()) Sync();
  shownGeneration_ = host_.EventLogGeneration();
}

// shown_ counts bytes of the host's text, not characters in the widget. With 100 bytes shown and
// 130 now kept under the same generation, only the 30 from offset 100 are added. A new generation
// or a shorter text means the old content no longer matches, so all of it is set again.
void ViewErrorsForm::Sync() {
  const std::string& text = host_.EventLogText();
  if (host_.EventLogGeneration() != shownGeneration_ || text.size() < shown_ || shown_ == 0) {
    rtErrors_->setPlainText(ShownText(text));
  } else if (text.size() > shown_) {
    // A separate cursor does the insertion, so text the user has selected is not overwritten.
    QTextCursor end(rtErrors_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(ShownText(text.substr(shown_)));
  }
  shown_ = text.size();
  shownGeneration_ = host_.EventLogGeneration();
}

void ViewErrorsForm::ShowLog() {
  show();
  raise();
  activateWindow();
  // Scrolls to the end, where Sync adds the newest entries.
  rtErrors_->verticalScrollBar()->setValue(rtErrors_->verticalScrollBar()->maximum());
}

void ViewErrorsForm::cmdClear_Click() {
  if (!prompts_.AskYesNo(this, QString::fromUtf8(kClearEventLogQuestion), MessageIcon::None)) return;
  const std::filesystem::path folder = m_.program.AppPath;
  // A failure is reported, but the text kept by the host is emptied in either case.
  if (!ClearEventLog(m_.log, folder))
    prompts_.Message(this,
                     QStringLiteral("The event log file '%1' could not be created.")
                         .arg(QString::fromStdString((folder / kEventLogFileName).string())),
                     MessageIcon::Exclamation);
  host_.SetEventLogText(std::string());
}

}  // namespace zelvane::ui
