// Prompts for window tests: records every message box and question, answers
// from a script, never blocks.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <ostream>
#include <vector>

#include "ui/common/prompts.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zelvane::ui::testing {

class RecordingPrompts : public Prompts {
 public:
  struct Box {
    QString text;
    MessageIcon icon;
    QString title;
    QString kind;              // "message", "yesno", "okcancel"
    QPointer<QWidget> parent;  // the window the box stands over
  };
  std::vector<Box> boxes;
  std::deque<bool> answers;
  bool defaultAnswer = false;
  int beeps = 0;
  QString fileAnswer;
  // The file choosers opened: kind ("open", "save"), caption, folder, filter.
  struct Chooser {
    QString kind, caption, folder, filter;
  };
  std::vector<Chooser> choosers;
  // Called while a message box would be open (a test can click elsewhere).
  std::function<void(const Box&)> onBox;

  void Beep() override { ++beeps; }
  void Message(QWidget* parent, const QString& text, MessageIcon icon, const QString& title) override {
    Record({text, icon, title, QStringLiteral("message"), parent});
  }
  bool AskYesNo(QWidget* parent, const QString& text, MessageIcon icon, const QString& title) override {
    Record({text, icon, title, QStringLiteral("yesno"), parent});
    return Answer();
  }
  bool AskOkCancel(QWidget* parent, const QString& text, MessageIcon icon, const QString& title) override {
    Record({text, icon, title, QStringLiteral("okcancel"), parent});
    return Answer();
  }
  QString ChooseOpenFile(QWidget*, const QString& caption, const QString& folder,
                         const QString& filter) override {
    choosers.push_back({QStringLiteral("open"), caption, folder, filter});
    return fileAnswer;
  }
  QString ChooseSaveFile(QWidget*, const QString& caption, const QString& folder,
                         const QString& filter) override {
    choosers.push_back({QStringLiteral("save"), caption, folder, filter});
    return fileAnswer;
  }

 private:
  void Record(Box b) {
    boxes.push_back(b);
    if (onBox) onBox(boxes.back());
  }
  bool Answer() {
    if (answers.empty()) return defaultAnswer;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
};

}  // namespace zelvane::ui::testing
