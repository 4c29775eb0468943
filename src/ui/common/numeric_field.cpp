#include "ui/common/numeric_field.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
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
    if (r.beep) prompts_.Beep();
    prompts_.Message(box->window(),
                     r.message.empty() ? QStringLiteral("Illegal value entered!") : ShownText(r.message),
                     MessageIcon::Exclamation);
    if (r.keepFocus) {
      box->setFocus(Qt::OtherFocusReason);
      box->selectAll();
    }
    if (spec_.afterCheck) spec_.afterCheck(index);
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
  if (spec_.afterCheck) spec_.afterCheck(index);
  return true;
}

namespace {

// Gives the focus to Target or, when Target cannot take it (disabled, or
// hidden in its window: the composition boxes of a view with nothing to
// edit), to the first control after it in the window's Tab order that can.
void FocusOrNext(QWidget* target) {
  QWidget* window = target->window();
  QWidget* w = target;
  do {
    if (w->isEnabled() && w->isVisibleTo(window) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
    w = w->nextInFocusChain();
  } while (w && w != target);
}

}  // namespace

void NumericFamily::FocusAfter(int index) {
  if (spec_.enterTarget) {
    const int target = spec_.enterTarget(index);
    if (NumericField* box = target != 0 ? Box(target) : nullptr) FocusOrNext(box);
    return;
  }
  auto it = boxes_.upper_bound(index);
  while (it != boxes_.end() && !(it->second && it->second->isEnabled() && it->second->isVisible())) ++it;
  NumericField* target = it != boxes_.end() ? it->second.data() : (next_ ? next_->Box(nextIndex_) : nullptr);
  if (target) FocusOrNext(target);
}

NumericField::NumericField(NumericFamily& family, int index, QWidget* parent)
    : QLineEdit(parent), family_(&family), index_(index) {}

bool NumericField::CommitEdit() {
  if (!isModified() || !family_) return true;
  if (family_->Spec().emptyRestores && text().trimmed().isEmpty()) {
    setText(QString::fromStdString(StoredText(family_->Spec(), index_)));
    setModified(false);
    return true;
  }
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

namespace {

QString Stripped(QString text) {
  text.remove(QLatin1Char('&'));
  return text.simplified();
}

QWidget* WidgetAt(const QGridLayout* g, int row, int col) {
  if (row < 0 || col < 0) return nullptr;
  QLayoutItem* item = g->itemAtPosition(row, col);
  return item ? item->widget() : nullptr;
}

}  // namespace

void NameNumericFields(QWidget* window) {
  if (!window) return;
  QSet<const QWidget*> buddied;
  for (const QLabel* l : window->findChildren<QLabel*>())
    if (l->buddy()) buddied.insert(l->buddy());
  const QList<QGridLayout*> grids = window->findChildren<QGridLayout*>();
  for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
    auto* box = dynamic_cast<NumericField*>(edit);
    if (!box) continue;
    if (buddied.contains(box) || !box->accessibleName().isEmpty()) continue;
    QString name;
    for (const QGridLayout* g : grids) {
      const int at = g->indexOf(box);
      if (at < 0) continue;
      int row = 0, col = 0, rowSpan = 0, colSpan = 0;
      g->getItemPosition(at, &row, &col, &rowSpan, &colSpan);
      QWidget* left = WidgetAt(g, row, col - 1);
      if (auto* label = qobject_cast<QLabel*>(left); label && !label->buddy()) {
        label->setBuddy(box);
        buddied.insert(box);
        // The first box of a row of several: the caption alone would not
        // tell it from the others, so it takes its column heading too.
        const auto* heading = qobject_cast<QLabel*>(WidgetAt(g, 0, col));
        if (row != 0 && heading && dynamic_cast<NumericField*>(WidgetAt(g, row, col + 1)))
          name = Stripped(label->text() + QLatin1Char(' ') + heading->text());
      } else if (auto* button = qobject_cast<QAbstractButton*>(left)) {
        name = Stripped(button->text());
      } else if (dynamic_cast<NumericField*>(left)) {
        // A further box of a labelled row: row caption plus column heading.
        int c = col - 1;
        while (dynamic_cast<NumericField*>(WidgetAt(g, row, c))) --c;
        const auto* caption = qobject_cast<QLabel*>(WidgetAt(g, row, c));
        const auto* heading = qobject_cast<QLabel*>(WidgetAt(g, 0, col));
        if (caption) name = Stripped(caption->text());
        if (heading && row != 0) name = Stripped(name + QLatin1Char(' ') + heading->text());
      }
      break;
    }
    if (name.isEmpty() && buddied.contains(box)) continue;
    if (name.isEmpty()) name = Stripped(box->toolTip());
    if (name.isEmpty()) name = box->objectName();
    box->setAccessibleName(name);
  }
}

DialogKeys::DialogKeys(QWidget* window, QAbstractButton* defaultButton, QAbstractButton* cancelButton)
    : QObject(window), default_(defaultButton), cancel_(cancelButton) {
  setObjectName(QStringLiteral("DialogKeys"));
}

DialogKeys* DialogKeys::Install(QWidget* window, QAbstractButton* defaultButton,
                                QAbstractButton* cancelButton) {
  auto* keys = new DialogKeys(window, defaultButton, cancelButton);
  NameNumericFields(window);
  // A focused push button takes Enter itself (Cancel stays Cancel); any
  // other control passes Enter on to the default button.
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    b->setDefault(b == defaultButton);
    b->setAutoDefault(b != defaultButton);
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
