// The event-log window "Zelvane Event Log": the text the host keeps (the
// reported events and the run's progress lines), a Close button (the default
// button) and Clear, which empties the program folder's "ZVlog.txt" and the
// text. The window follows the host's text as it grows, appending only what
// is new, so that a long run does not redraw the whole log at every line.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <cstddef>

#include "state/model.h"
#include "ui/common/prompts.h"
#include "ui/common/qt_host.h"

namespace zelvane::ui {

class ViewErrorsForm : public QWidget {
 public:
  ViewErrorsForm(Model& model, QtHost& host, Prompts& prompts, QWidget* parent = nullptr);

  QPlainTextEdit* rtErrors() const { return rtErrors_; }
  QPushButton* cmdClear() const { return cmdClear_; }
  QPushButton* cmdOK() const { return cmdOK_; }

  // Shows the window (modeless) in front.
  void ShowLog();

  void cmdClear_Click();
  void cmdOK_Click() { hide(); }

 private:
  // Brings the text up to the host's: appends the new part, or replaces the
  // whole text after the host's text was replaced or shortened.
  void Sync();

  Model& m_;
  QtHost& host_;
  Prompts& prompts_;
  QPlainTextEdit* rtErrors_;
  QPushButton *cmdClear_, *cmdOK_;
  std::size_t shown_ = 0;              // bytes of the host's text shown
  unsigned long shownGeneration_ = 0;  // the host's text replacements seen
};

}  // namespace zelvane::ui
