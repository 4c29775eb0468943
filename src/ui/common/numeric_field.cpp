#include "ui/common/numeric_field.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace zelvane::ui {

NumericFamily::NumericFamily(NumericFieldSpec spec, Prompts& prompts, QObject* parent)
    : QObject(parent), spec_(std::move(spec)), prompts_(prompts) {}

NumericField* NumericFamily::Create(int index, const QString& name, QWidget* parent) {
  auto* box = new NumericField(*this, index, parent);
  box->setObjectName(QStringLiteral("%1(%2)").arg(name).arg(index));
  box->setText(QString::fromStdString(StoredText(spec_, index)));
  boxes_[index] = box;
  return box;
}

NumericField* NumericFamily::Box(int index) const {
  const auto it = boxes_.find(index);
  return it == boxes_.end() ? nullptr : it->second.data();
}

void NumericFamily::SetNextAfterLast(NumericFamily* family, int index) {
  next_ = family;
  nextIndex_ = index;
}

void NumericFamily::Refill() {
  for (auto& [index, box] : boxes_)
    if (box) box->setText(QString::fromStdString(StoredText(spec_, index)));
}

bool NumericFamily::Check(int index, int& key) {
  NumericField* box = Box(index);
  if (!box) return false;
  const NumericCheck r = CheckNumericText(spec_, index, box->text().toStdString());
  box->setText(QString::fromStdString(r.text));  // also clears the box's edited mark
  if (!r.accepted) {
    prompts_.Beep();
    prompts_.Message(box->window(), QStringLiteral("Illegal value entered!"), MessageIcon::Exclamation);
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    return false;
  }
  if (key == 13) {
    // Leaving the box after Enter tests the rewritten text once more, so the
    // value is kept at the precision the box shows.
    const NumericCheck again = CheckNumericText(spec_, index, r.text);
    box->setText(QString::fromStdString(again.text));
    FocusAfter(index);
  }
  key = 0;
  return true;
}

void NumericFamily::FocusAfter(int index) {
  auto it = boxes_.upper_bound(index);
  while (it != boxes_.end() && !(it->second && it->second->isEnabled() && it->second->isVisible())) ++it;
  NumericField* target = it != boxes_.end() ? it->second.data() : (next_ ? next_->Box(nextIndex_) : nullptr);
  if (target) target->setFocus(Qt::TabFocusReason);
}

NumericField::NumericField(NumericFamily& family, int index, QWidget* parent)
    : QLineEdit(parent), family_(&family), index_(index) {}

bool NumericField::CommitEdit() {
  if (!isModified() || !family_) return true;
  int key = 0;
  return family_->Check(index_, key);
}

void NumericField::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  setModified(false);
  // After a mouse click the line edit places the cursor; select afterwards.
  QTimer::singleShot(0, this, [this] {
    if (hasFocus()) selectAll();
  });
  selectAll();
}

void NumericField::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // Another window becoming active or a context menu does not leave the box:
  // the check waits until the focus really moves on.
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
  CommitEdit();
}

void NumericField::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  const bool escape = e->key() == Qt::Key_Escape;
  DialogKeys* keys = DialogKeys::Of(this);
  if (enter && keys && keys->DefaultButton()) {
    if (CommitEdit()) keys->DefaultButton()->click();
    e->accept();
    return;
  }
  if (escape && keys && keys->CancelButton()) {
    if (CommitEdit()) keys->CancelButton()->click();
    e->accept();
    return;
  }
  if (enter && family_) {
    int key = 13;
    if (!isModified()) {
      // Nothing typed: nothing to store; the focus moves on as after an entry.
      family_->FocusAfter(index_);
      key = 0;
    } else {
      family_->Check(index_, key);
    }
    if (key == 0)
      e->accept();
    else
      e->ignore();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

DialogKeys::DialogKeys(QWidget* window, QAbstractButton* defaultButton, QAbstractButton* cancelButton)
    : QObject(window), default_(defaultButton), cancel_(cancelButton) {
  setObjectName(QStringLiteral("DialogKeys"));
}

DialogKeys* DialogKeys::Install(QWidget* window, QAbstractButton* defaultButton,
                                QAbstractButton* cancelButton) {
  auto* keys = new DialogKeys(window, defaultButton, cancelButton);
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    b->setAutoDefault(false);
    b->setDefault(b == defaultButton);
  }
  window->installEventFilter(keys);
  return keys;
}

DialogKeys* DialogKeys::Of(const QWidget* w) {
  if (!w) return nullptr;
  return w->window()->findChild<DialogKeys*>(QStringLiteral("DialogKeys"), Qt::FindDirectChildrenOnly);
}

bool DialogKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* k = static_cast<QKeyEvent*>(event);
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  if (enter && default_ && default_->isEnabled()) {
    default_->click();
    return true;
  }
  if (k->key() == Qt::Key_Escape && cancel_ && cancel_->isEnabled()) {
    cancel_->click();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zelvane::ui
