// Numeric entry boxes: the check routine and the box in windows with and
// without a default button.
#include "ui/common/numeric_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <map>

#include "recording_prompts.h"

namespace zelvane::ui {
namespace {

using testing::RecordingPrompts;

// Bulk oxides: wt% 0..100, "0.000" when emptied, shown "#0.000".
NumericFieldSpec OxideSpec(std::map<int, double>& store) {
  NumericFieldSpec s;
  s.emptyText = "0.000";
  s.inRange = [](int, double v) { return v >= 0 && v <= 100; };
  s.displayPattern = s.restorePattern = "#0.000";
  s.get = [&store](int i) { return store[i]; };
  s.set = [&store](int i, double v) { store[i] = v; };
  return s;
}

TEST(NumericCheck, TextsOfOneFamily) {
  std::map<int, double> oxides{{1, 50.0}};
  const NumericFieldSpec oxide = OxideSpec(oxides);
  // The bulk dialog's node count: 1..300 nodes, whole, "0.00" when emptied.
  double nodes = 4;
  NumericFieldSpec count;
  count.emptyText = "0.00";
  count.inRange = [](int, double v) { return v >= 1 && v <= 300; };
  count.displayPattern = count.restorePattern = "0";
  count.wholeNumber = true;
  count.get = [&](int) { return nodes; };
  count.set = [&](int, double v) { nodes = v; };
  // A temperature typed in C and stored in K.
  double tK = 1273.15;
  NumericFieldSpec temperature;
  temperature.units = units::Celsius();
  temperature.inRange = [](int, double v) { return v >= 600 && v <= 2000; };
  temperature.get = [&](int) { return tK; };
  temperature.set = [&](int, double v) { tK = v; };

  struct Case {
    const NumericFieldSpec* spec;
    const char* text;
    bool accepted;
    const char* shown;
    double stored;  // the oxide, the count or the temperature afterwards
  };
  double* const oxide1 = &oxides[1];
  const Case cases[] = {
      {&oxide, "", true, "0.000", 0.0},          // emptied: the default, stored
      {&oxide, "abc", false, "0.000", 0.0},      // refused: the stored value again
      {&oxide, "12.5", true, "12.500", 12.5},    //
      {&oxide, "1.2.3", false, "12.500", 12.5},  //
      {&oxide, "12abc", false, "12.500", 12.5},  //
      {&oxide, "1e3", false, "12.500", 12.5},    // numeric, but above 100
      {&oxide, " 1e1 ", true, "10.000", 10.0},   // numeric with blanks
      {&count, "", false, "4", 4.0},             // "0.00" is outside 1..300
      {&count, "1e2", true, "100", 100.0},       // 1e3 is numeric: 1e2 within range
      {&count, "2.5", true, "2", 2.0},           // halves to even
      {&count, "299.5", true, "300", 300.0},     // halves to even
      {&count, "301", false, "300", 300.0},      //
      {&temperature, "1200", true, "1200.00", 1473.15},
      {&temperature, "2001", false, "1200.00", 1473.15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const NumericCheck r = CheckNumericText(*c.spec, 1, c.text);
    EXPECT_EQ(r.accepted, c.accepted);
    EXPECT_EQ(r.text, c.shown);
    const double now = c.spec == &oxide ? *oxide1 : c.spec == &count ? nodes : tK;
    EXPECT_NEAR(now, c.stored, 1e-9);
  }
}

// A window with three oxide boxes (1..3) and one more family after them, with
// or without a default OK button.
struct Window {
  explicit Window(bool withDefault) {
    oxides = std::make_unique<NumericFamily>(OxideSpec(stored), prompts);
    other = std::make_unique<NumericFamily>(OxideSpec(otherStored), prompts);
    auto* v = new QVBoxLayout(&w);
    for (int i = 1; i <= 3; ++i) v->addWidget(oxides->Create(i, QStringLiteral("txtbxOxBulk")));
    v->addWidget(other->Create(1, QStringLiteral("txtbxTraceBulk")));
    oxides->SetNextAfterLast(other.get(), 1);
    ok = new QPushButton(QStringLiteral("OK"));
    v->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, [this] { ++okClicks; });
    if (withDefault) DialogKeys::Install(&w, ok, nullptr);
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
  }
  NumericField* Box(int i) { return oxides->Box(i); }
  // Focus, type and press a key as the user would.
  bool TypeAndPress(int i, const QString& text, Qt::Key key) {
    Box(i)->setFocus();
    QApplication::processEvents();
    Box(i)->selectAll();
    if (text.isEmpty())
      QTest::keyClick(Box(i), Qt::Key_Delete);
    else
      QTest::keyClicks(Box(i), text);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(Box(i), &press);
    return press.isAccepted();
  }

  RecordingPrompts prompts;
  std::map<int, double> stored{{1, 1.0}, {2, 2.0}, {3, 3.0}};
  std::map<int, double> otherStored{{1, 9.0}};
  QWidget w;
  std::unique_ptr<NumericFamily> oxides, other;
  QPushButton* ok;
  int okClicks = 0;
};

TEST(NumericField, EnterInWindowsWithAndWithoutDefaultButton) {
  struct Case {
    bool withDefault;
    const char* text;
    bool accepted;
    double stored;
    const char* shown;
    int okClicks;
    bool keySwallowed;
    bool focusMoved;
  };
  const Case cases[] = {
      // No default button: Enter checks, stores at the shown precision and
      // moves on; a refusal keeps the focus and leaves the key unswallowed.
      {false, "12.34567", true, 12.346, "12.346", 0, true, true},
      {false, "abc", false, 2.0, "2.000", 0, false, false},
      {false, "", true, 0.0, "0.000", 0, true, true},
      // OK is the default button: the box is checked first; OK follows only
      // an accepted value.
      {true, "12.34567", true, 12.34567, "12.346", 1, true, false},
      {true, "abc", false, 2.0, "2.000", 0, true, false},
      {true, "1e3", false, 2.0, "2.000", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.withDefault ? " with default" : " without default"));
    Window win(c.withDefault);
    const bool swallowed = win.TypeAndPress(2, QString::fromUtf8(c.text), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_NEAR(win.stored[2], c.stored, 1e-12);
    EXPECT_EQ(win.Box(2)->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(win.okClicks, c.okClicks);
    EXPECT_EQ(swallowed, c.keySwallowed);
    EXPECT_EQ(win.Box(3)->hasFocus(), c.focusMoved);
    if (!c.accepted) {
      EXPECT_EQ(win.prompts.beeps, 1);
      ASSERT_EQ(win.prompts.boxes.size(), 1u);
      EXPECT_EQ(win.prompts.boxes[0].text, QStringLiteral("Illegal value entered!"));
      EXPECT_EQ(win.prompts.boxes[0].icon, MessageIcon::Exclamation);
      EXPECT_TRUE(win.Box(2)->hasFocus());
      EXPECT_EQ(win.Box(2)->selectedText(), win.Box(2)->text());
    } else {
      EXPECT_TRUE(win.prompts.boxes.empty());
    }
  }
}

TEST(NumericField, LeavingTheBoxAndTheLastBox) {
  Window win(false);
  // Accepted by leaving the box: stored as typed.
  win.Box(1)->setFocus();
  QApplication::processEvents();
  win.Box(1)->selectAll();
  QTest::keyClicks(win.Box(1), QStringLiteral("12.34567"));
  win.Box(2)->setFocus();
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(win.stored[1], 12.34567);
  EXPECT_EQ(win.Box(1)->text(), QStringLiteral("12.346"));
  // Tabbing through it again stores nothing: the value keeps its precision.
  win.Box(1)->setFocus();
  QApplication::processEvents();
  win.Box(3)->setFocus();
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(win.stored[1], 12.34567);
  // Enter on the last box of the family goes to the box it names.
  EXPECT_TRUE(win.TypeAndPress(3, QStringLiteral("5"), Qt::Key_Return));
  QApplication::processEvents();
  EXPECT_EQ(win.stored[3], 5.0);
  EXPECT_TRUE(win.other->Box(1)->hasFocus());
  EXPECT_TRUE(win.prompts.boxes.empty());
}

}  // namespace
}  // namespace zelvane::ui
