/*
 * Puts questions, messages and file choices to the user in Qt's modal dialogs. The message box
 * methods share Run, which builds the box through NewPromptBox, waits for the answer and returns
 * the button pressed; each then reduces that to its own result. RunOrTell works on any Prompts and
 * turns an exception into a message.
 */
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "ui/common/prompts.h"

namespace zelvane::ui {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Exclamation:
      return QMessageBox::Warning;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Critical:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::None:
      break;
  }
  // None ends up here, as would a value outside the enumeration.
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton Run(QWidget* parent, const QString& text, MessageIcon icon, const QString& title,
                                PromptButtons buttons) {
  // exec() runs its own event loop until the box closes. The temporary pointer lives to the end of
  // the statement, so the box is destroyed only after its result has been read.
  return static_cast<QMessageBox::StandardButton>(NewPromptBox(parent, text, icon, title, buttons)->exec());
}

}  // namespace

std::unique_ptr<QMessageBox> NewPromptBox(QWidget* parent, const QString& text, MessageIcon icon,
                                          const QString& title, PromptButtons buttons) {
  QMessageBox::StandardButtons shown = QMessageBox::Ok;
  QMessageBox::StandardButton deflt = QMessageBox::Ok;
  if (buttons == PromptButtons::YesNo) {
    shown = QMessageBox::Yes | QMessageBox::No;
    deflt = QMessageBox::Yes;
  } else if (buttons == PromptButtons::OkCancel) {
    shown = QMessageBox::Ok | QMessageBox::Cancel;
  }
  // Line breaks are converted on a copy; a text that already went through ShownText passes
  // unchanged.
  auto box = std::make_unique<QMessageBox>(
      BoxIcon(icon), title, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), shown,
      parent);
  box->setDefaultButton(deflt);
  return box;
}

QString ShownText(const std::string& text) {
  return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Catches only exceptions derived from std::exception, others pass on to the caller. Whatever the
// command changed before it threw stays changed.
bool RunOrTell(Prompts& prompts, QWidget* owner, const std::function<void()>& command) {
  try {
    command();
    return true;
  } catch (const std::exception& e) {
    prompts.Message(owner, ShownText(e.what()), MessageIcon::Exclamation);
    return false;
  }
}

void QtPrompts::Beep() { QApplication::beep(); }

void QtPrompts::Message(QWidget* parent, const QString& text, MessageIcon icon, const QString& title) {
  Run(parent, text, icon, title, PromptButtons::Ok);
}

bool QtPrompts::AskYesNo(QWidget* parent, const QString& text, MessageIcon icon, const QString& title) {
  // Comparing with Yes makes closing the box with Esc count as no.
  return Run(parent, text, icon, title, PromptButtons::YesNo) == QMessageBox::Yes;
}

bool QtPrompts::AskOkCancel(QWidget* parent, const QString& text, MessageIcon icon, const QString& title) {
  return Run(parent, text, icon, title, PromptButtons::OkCancel) == QMessageBox::Ok;
}

QString QtPrompts::ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString QtPrompts::ChooseSaveFile(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter) {
  // With no options passed, Qt's chooser itself asks before an existing file is replaced.
  return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

}  // namespace zelvane::ui
