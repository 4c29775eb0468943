// NumericField: the one kind of box the user types numbers into.
//
// Boxes come in families (NumericFamily): one spec (numeric_spec.h), one
// check routine, boxes indexed as the model numbers them. The box:
// - on getting the focus selects its whole text;
// - when it loses the focus after the user edited it, runs the check (a box
//   left with the text it had on getting the focus stores nothing, so
//   tabbing through a window never rounds a stored value);
// - on Enter in a window without a default button runs the check and, when
//   the value is accepted, moves the focus to the next box of the family
//   (after the last box to the box SetNextAfterLast names; where that box is
//   disabled or hidden, to the next control in the Tab order that is not);
//   the value is then stored at the precision the box shows;
// - on Enter in a window whose default button is set (DialogKeys), checks
//   itself first and clicks that button only when its value is accepted; a
//   refusal keeps the window open. Esc likewise before the cancel button.
// A refusal beeps, shows "Illegal value entered!" through the family's
// Prompts, puts the stored value back, keeps the focus and selects the text.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <map>

#include "ui/common/numeric_spec.h"
#include "ui/common/prompts.h"

class QAbstractButton;

namespace zelvane::ui {

class NumericField;

class NumericFamily : public QObject {
 public:
  NumericFamily(NumericFieldSpec spec, Prompts& prompts, QObject* parent = nullptr);

  // Creates box Index (object name "<name>(<index>)") showing its stored value.
  NumericField* Create(int index, const QString& name, QWidget* parent = nullptr);
  NumericField* Box(int index) const;
  // Where Enter on the family's last box sends the focus.
  void SetNextAfterLast(NumericFamily* family, int index);
  // Rewrites every box from its stored value.
  void Refill();

  // The check routine of box Index; key 13 for Enter (set to 0 when the value
  // is accepted: the key is swallowed), 0 when the box lost the focus.
  bool Check(int index, int& key);

  const NumericFieldSpec& Spec() const { return spec_; }
  NumericFieldSpec& Spec() { return spec_; }

  // Moves the focus to the box after Index (or the one SetNextAfterLast names).
  void FocusAfter(int index);

 private:
  NumericFieldSpec spec_;
  Prompts& prompts_;
  std::map<int, QPointer<NumericField>> boxes_;
  QPointer<NumericFamily> next_;
  int nextIndex_ = 0;
};

class NumericField : public QLineEdit {
 public:
  NumericField(NumericFamily& family, int index, QWidget* parent = nullptr);
  int Index() const { return index_; }
  NumericFamily* Family() const { return family_; }

  // Runs the check when the user has edited the text; true when the value was
  // accepted or nothing was edited. Used by DialogKeys before a button.
  bool CommitEdit();

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QPointer<NumericFamily> family_;
  int index_;
};

// Gives every numeric box of Window a name for assistive tools: a label placed
// just left of the box in its grid becomes the box's buddy (its live text is
// then the box's accessible name); a box beside a button takes the button's
// caption; in a labelled row of several boxes under column headings, every
// box is named by the row caption and its heading (the first keeps the
// label as buddy); any other box its tooltip. A box named beforehand keeps
// its name. DialogKeys::Install calls it, so every dialog gets it once its
// boxes exist.
void NameNumericFields(QWidget* window);

// The Enter and Esc keys of one window. A window with a default button gets
// Enter there (after the focused numeric box accepted its value), one with a
// cancel button Esc; a window with neither leaves both keys to the focused
// box. Install switches off Qt's automatic default buttons of the window's
// push buttons, so that only the named button is the default.
class DialogKeys : public QObject {
 public:
  static DialogKeys* Install(QWidget* window, QAbstractButton* defaultButton, QAbstractButton* cancelButton);
  static DialogKeys* Of(const QWidget* w);

  QAbstractButton* DefaultButton() const { return default_; }
  QAbstractButton* CancelButton() const { return cancel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DialogKeys(QWidget* window, QAbstractButton* defaultButton, QAbstractButton* cancelButton);
  QPointer<QAbstractButton> default_;
  QPointer<QAbstractButton> cancel_;
};

}  // namespace zelvane::ui
