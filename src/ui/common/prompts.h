// Message boxes, the beep and the file choosers of the windows.
//
// Every window asks the user through a Prompts object it is given, never
// through QMessageBox or QFileDialog directly, so that tests replace it with
// one that records the question and answers from a script (nothing blocks).
// Texts may hold "\r\n" line breaks as the model writes them.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "state/host.h"

class QMessageBox;
class QWidget;

namespace zelvane::ui {

inline const QString kProgramTitle = QStringLiteral("Zelvane");

class Prompts {
 public:
  virtual ~Prompts() = default;
  virtual void Beep() = 0;
  // A message box with an OK button.
  virtual void Message(QWidget* parent, const QString& text, MessageIcon icon,
                       const QString& title = kProgramTitle) = 0;
  // Yes and No buttons; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text, MessageIcon icon,
                        const QString& title = kProgramTitle) = 0;
  // OK and Cancel buttons; true for OK.
  virtual bool AskOkCancel(QWidget* parent, const QString& text, MessageIcon icon,
                           const QString& title = kProgramTitle) = 0;
  // File choosers: the chosen path, or an empty text when the user cancelled.
  // filter is in Qt's form, e.g. "Setup files (*.zvd);;All files (*)".
  virtual QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
  virtual QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
};

// The real dialogs: modal QMessageBox and QFileDialog.
class QtPrompts : public Prompts {
 public:
  void Beep() override;
  void Message(QWidget* parent, const QString& text, MessageIcon icon, const QString& title) override;
  bool AskYesNo(QWidget* parent, const QString& text, MessageIcon icon, const QString& title) override;
  bool AskOkCancel(QWidget* parent, const QString& text, MessageIcon icon, const QString& title) override;
  QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override;
  QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override;
};

// The buttons of a message box: OK (a message), Yes and No, OK and Cancel.
enum class PromptButtons { Ok, YesNo, OkCancel };

// The message box QtPrompts shows, built over `parent` and not yet shown
// (the window tests take pictures of it).
std::unique_ptr<QMessageBox> NewPromptBox(QWidget* parent, const QString& text, MessageIcon icon,
                                          const QString& title, PromptButtons buttons);

// A model text (UTF-8, "\r\n" line breaks) as the windows show it.
QString ShownText(const std::string& text);

// Runs a window's command; a failure it raises is told in a message box over
// `owner` (exclamation icon) and gives false.
bool RunOrTell(Prompts& prompts, QWidget* owner, const std::function<void()>& command);

}  // namespace zelvane::ui
