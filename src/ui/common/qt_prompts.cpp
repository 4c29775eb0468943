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
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton Run(QWidget* parent, const QString& text, MessageIcon icon, const QString& title,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton deflt) {
  QMessageBox box(BoxIcon(icon), title, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                  buttons, parent);
  box.setDefaultButton(deflt);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QString ShownText(const std::string& text) {
  return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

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
  Run(parent, text, icon, title, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtPrompts::AskYesNo(QWidget* parent, const QString& text, MessageIcon icon, const QString& title) {
  return Run(parent, text, icon, title, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

bool QtPrompts::AskOkCancel(QWidget* parent, const QString& text, MessageIcon icon, const QString& title) {
  return Run(parent, text, icon, title, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
         QMessageBox::Ok;
}

QString QtPrompts::ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString QtPrompts::ChooseSaveFile(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

}  // namespace zelvane::ui
