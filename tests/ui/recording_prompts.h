// Prompts for window tests: records every message box and question, answers
// from a script, never blocks.
#pragma once

#include <QString>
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
    QString kind;  // "message", "yesno", "okcancel"
  };
  std::vector<Box> boxes;
  std::deque<bool> answers;
  bool defaultAnswer = false;
  int beeps = 0;
  QString fileAnswer;
  // Called while a message box would be open (a test can click elsewhere).
  std::function<void(const Box&)> onBox;

  void Beep() override { ++beeps; }
  void Message(QWidget*, const QString& text, MessageIcon icon, const QString& title) override {
    Record({text, icon, title, QStringLiteral("message")});
  }
  bool AskYesNo(QWidget*, const QString& text, MessageIcon icon, const QString& title) override {
    Record({text, icon, title, QStringLiteral("yesno")});
    return Answer();
  }
  bool AskOkCancel(QWidget*, const QString& text, MessageIcon icon, const QString& title) override {
    Record({text, icon, title, QStringLiteral("okcancel")});
    return Answer();
  }
  QString ChooseOpenFile(QWidget*, const QString&, const QString&, const QString&) override {
    return fileAnswer;
  }
  QString ChooseSaveFile(QWidget*, const QString&, const QString&, const QString&) override {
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
