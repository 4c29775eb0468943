// The keyboard in the settings windows, the node viewer and the dialogs of
// diffusion, activity models, excluded phases, partition coefficients and
// BigD: per window, the Tab order (the boxes in their Enter order, then the
// other controls and the buttons), what Enter and Esc do where the focus
// stands, and the access keys of the captions.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <functional>
#include <map>
#include <set>

#include "dialog_fixture.h"
#include "driver/view_node.h"
#include "files/text_forms.h"
#include "ui/dialogs/compact_form.h"
#include "ui/dialogs/misc_form.h"
#include "ui/dialogs/setup_dialogs.h"
#include "ui/dialogs/view_node_form.h"

namespace zelvane::ui {
namespace {

using testing::DialogTest;

QString NameOf(const QWidget* w) { return w ? w->objectName() : QStringLiteral("(no focus)"); }

// Every control of the window that can take the focus, in its Tab order,
// whether it is enabled now or not.
QStringList TabChain(QWidget* window) {
  QStringList names;
  for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
    if (w->focusPolicy() != Qt::NoFocus) names << NameOf(w);
  return names;
}

// Of the controls named, those that Tab stops at now: enabled and shown; a
// group of option buttons is one stop, its first button (the arrow keys
// move within the group).
QStringList Reachable(QWidget* window, const QStringList& names) {
  QStringList reached;
  std::set<const QWidget*> groups;
  for (const QString& n : names) {
    auto* w = window->findChild<QWidget*>(n);
    if (!w || !w->isEnabled() || !w->isVisible()) continue;
    if (auto* r = qobject_cast<QRadioButton*>(w); r && r->autoExclusive())
      if (!groups.insert(r->parentWidget()).second) continue;
    reached << n;
  }
  return reached;
}

// Presses Tab from the first control on until the focus comes back to it.
QStringList TabWalk(QWidget* first) {
  first->setFocus(Qt::TabFocusReason);
  QStringList names{NameOf(QApplication::focusWidget())};
  for (int i = 0; i < 200 && QApplication::focusWidget(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (QApplication::focusWidget() == first) break;
    names << NameOf(QApplication::focusWidget());
  }
  return names;
}

// The access keys of the window's captions: letter -> the controls it marks
// (a label's key marks its buddy).
std::map<QChar, QStringList> AccessKeys(QWidget* window) {
  std::map<QChar, QStringList> keys;
  auto add = [&](const QString& text, const QWidget* target) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != QLatin1Char('&')) continue;
      if (text[i + 1] == QLatin1Char('&')) {
        ++i;
        continue;
      }
      keys[text[i + 1].toUpper()] << NameOf(target);
      return;
    }
  };
  for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) add(b->text(), b);
  for (const QLabel* l : window->findChildren<QLabel*>())
    if (l->buddy()) add(l->text(), l->buddy());
  for (const QGroupBox* g : window->findChildren<QGroupBox*>())
    if (g->isCheckable()) add(g->title(), g);
  return keys;
}

QString Describe(const std::map<QChar, QStringList>& keys) {
  QStringList parts;
  for (const auto& [letter, controls] : keys)
    parts << QString(letter) + QLatin1Char('=') + controls.join('|');
  return parts.join(' ');
}

class KeyboardSetupTest : public DialogTest {
 protected:
  static void Present(QWidget& w) {
    w.show();
    w.raise();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  }
  template <class T = QWidget>
  static T* Find(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  // The whole chain in the expected order, and a walk with the Tab key over
  // what is reachable now.
  static void ExpectTabOrder(QWidget& w, const QStringList& expected) {
    EXPECT_EQ(TabChain(&w).join(' '), expected.join(' ')) << w.objectName().toStdString();
    Present(w);
    const QStringList reach = Reachable(&w, expected);
    ASSERT_FALSE(reach.isEmpty());
    EXPECT_EQ(TabWalk(w.findChild<QWidget*>(reach.first())).join(' '), reach.join(' '))
        << w.objectName().toStdString();
    // Every box that Tab reaches is named for assistive tools.
    for (const QString& n : reach)
      if (auto* box = dynamic_cast<NumericField*>(w.findChild<QWidget*>(n))) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        EXPECT_TRUE(a && !a->text(QAccessible::Name).trimmed().isEmpty()) << n.toStdString();
      }
  }

  // One key pressed with the focus on one control (after typing into it, if
  // a text is given): the button it clicks (none: no button is clicked and
  // the window stays), where the focus goes, how many message boxes came up.
  struct KeyRow {
    const char* focus;
    const char* typed;  // nullptr: nothing typed
    Qt::Key key;
    const char* clicks;      // nullptr: no button
    const char* focusAfter;  // nullptr: not checked
    int messages = 0;
  };
  void ExpectKeys(QWidget& w, std::initializer_list<KeyRow> rows) {
    for (const KeyRow& r : rows) {
      SCOPED_TRACE(std::string(r.focus) + (r.typed ? std::string(" typed ") + r.typed : std::string()) +
                   (r.key == Qt::Key_Escape ? " Esc" : " Enter"));
      Present(w);
      QWidget* f = Find(w, r.focus);
      ASSERT_NE(f, nullptr);
      f->setFocus(Qt::TabFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), f);
      if (r.typed) {
        static_cast<QLineEdit*>(f)->selectAll();
        QTest::keyClicks(f, QString::fromLatin1(r.typed));
      }
      QStringList clicked;
      std::vector<QMetaObject::Connection> spies;
      for (QPushButton* b : w.findChildren<QPushButton*>())
        spies.push_back(QObject::connect(b, &QPushButton::clicked, [&clicked, b] { clicked << NameOf(b); }));
      prompts.boxes.clear();
      QTest::keyClick(f, r.key);
      QApplication::processEvents();
      for (const auto& c : spies) QObject::disconnect(c);
      EXPECT_EQ(clicked.join(' '), QString::fromLatin1(r.clicks ? r.clicks : ""));
      if (!r.clicks) {
        EXPECT_TRUE(w.isVisible());
      }
      if (r.focusAfter) {
        EXPECT_EQ(NameOf(QApplication::focusWidget()), QString::fromLatin1(r.focusAfter));
      }
      EXPECT_EQ(static_cast<int>(prompts.boxes.size()), r.messages);
    }
  }

  // Alt with the letter: the control it marks is clicked (a disabled one is
  // not), and the letter marks one control only.
  struct AccessRow {
    char letter;
    const char* control;
    bool reaches = true;
  };
  void ExpectAccessKeys(QWidget& w, std::initializer_list<AccessRow> rows) {
    std::map<QChar, QStringList> expected;
    for (const AccessRow& r : rows) expected[QChar::fromLatin1(r.letter)] << QString::fromLatin1(r.control);
    const auto keys = AccessKeys(&w);
    EXPECT_EQ(Describe(keys), Describe(expected)) << "the access keys of " << w.objectName().toStdString();
    for (const auto& [letter, controls] : keys)
      EXPECT_EQ(controls.size(), 1) << "clash on " << QString(letter).toStdString();
    for (const AccessRow& r : rows) {
      SCOPED_TRACE(std::string("Alt+") + r.letter + " " + r.control);
      Present(w);
      auto* b = Find<QAbstractButton>(w, r.control);
      ASSERT_NE(b, nullptr);
      QSignalSpy clicked(b, &QAbstractButton::clicked);
      QTest::keyClick(&w, static_cast<Qt::Key>(Qt::Key_A + (r.letter - 'A')), Qt::AltModifier);
      if (r.reaches) {
        EXPECT_TRUE(clicked.wait(1000) || clicked.count() == 1);
      } else {
        QTest::qWait(200);
        EXPECT_EQ(clicked.count(), 0);
      }
      QApplication::processEvents();
    }
  }

  static QStringList Names(const char* family, int from, int to) {
    QStringList l;
    for (int i = from; from <= to ? i <= to : i >= to; from <= to ? ++i : --i)
      l << QStringLiteral("%1(%2)").arg(QString::fromLatin1(family)).arg(i);
    return l;
  }
  static QStringList Names(const char* family, std::initializer_list<int> indexes) {
    QStringList l;
    for (int i : indexes) l << QStringLiteral("%1(%2)").arg(QString::fromLatin1(family)).arg(i);
    return l;
  }
};

TEST_F(KeyboardSetupTest, MiscSettings) {
  MiscForm& w = program_->miscForm();
  SetOption(M(), CrystalOption::Drip, true);
  SetOption(M(), MixingOption::Mix, true);
  w.Refresh();
  // OK takes Enter, so the boxes have no Enter order: Tab reads the window,
  // the thermal frame row by row, the crystal and mixing frames, the rest.
  ExpectTabOrder(w, Names("tbInput", {2, 3, 4, 5, 6, 7, 1, 8, 14, 15, 16}) +
                        QStringList{"optionBottomAccum", "OptionDrip", "optionLocal"} +
                        Names("tbInput", {0, 13}) + QStringList{"optionMix", "optionDisplace"} +
                        Names("tbInput", {9, 10, 11, 12, 17}) + QStringList{"cmdOK"});

  // OK is the default button, there is no cancel button.
  ExpectKeys(w, {
                    {"tbInput(2)", "100", Qt::Key_Return, "cmdOK", nullptr},
                    {"tbInput(11)", "0", Qt::Key_Return, nullptr, "tbInput(11)", 1},  // refused: stays open
                    {"OptionDrip", nullptr, Qt::Key_Return, "cmdOK", nullptr},
                    {"cmdOK", nullptr, Qt::Key_Return, "cmdOK", nullptr},
                    {"tbInput(2)", nullptr, Qt::Key_Escape, nullptr, "tbInput(2)"},
                    {"optionMix", nullptr, Qt::Key_Escape, nullptr, "optionMix"},
                    {"cmdOK", nullptr, Qt::Key_Escape, nullptr, "cmdOK"},
                });
  EXPECT_EQ(w.Box(2)->text(), "100.00");  // checked before OK
  EXPECT_EQ(w.Box(11)->text(), "1");  // the refused 0 left the stored interval

  ExpectAccessKeys(w, {{'C', "optionBottomAccum"},
                       {'D', "optionDisplace"},
                       {'L', "optionLocal"},
                       {'M', "optionMix"},
                       {'O', "cmdOK"},
                       {'R', "OptionDrip"}});
  EXPECT_EQ(M().fields.MainForm.lblSettling, "Drip");
  EXPECT_EQ(M().fields.MainForm.lblMixing, "Mixed");
}

TEST_F(KeyboardSetupTest, Compaction) {
  CompactForm& w = program_->compactForm();
  ExpectTabOrder(
      w, Names("txtbxInput", 0, 6) + QStringList{"chkConstantVis", "chkConstantRho", "cmdParvell", "cmdOK"});

  // No default and no cancel button: Enter moves from box to box (6 back to
  // 1), clicks a focused button, and Esc does nothing.
  prompts.defaultAnswer = false;
  ExpectKeys(w, {
                    {"txtbxInput(0)", "0.9", Qt::Key_Return, nullptr, "txtbxInput(1)"},
                    {"txtbxInput(5)", nullptr, Qt::Key_Return, nullptr, "txtbxInput(6)"},
                    {"txtbxInput(6)", "0.3", Qt::Key_Return, nullptr, "txtbxInput(1)"},
                    {"txtbxInput(2)", "-1", Qt::Key_Return, nullptr, "txtbxInput(2)", 1},
                    {"chkConstantVis", nullptr, Qt::Key_Return, nullptr, "chkConstantVis"},
                    {"cmdParvell", nullptr, Qt::Key_Return, "cmdParvell", "cmdParvell", 1},  // the question
                    {"txtbxInput(3)", nullptr, Qt::Key_Escape, nullptr, "txtbxInput(3)"},
                    {"cmdOK", nullptr, Qt::Key_Escape, nullptr, "cmdOK"},
                    {"cmdOK", nullptr, Qt::Key_Return, "cmdOK", nullptr},
                });
  EXPECT_EQ(w.Box(0)->text(), "0.90");
  EXPECT_EQ(w.Box(2)->text(), "0.30");

  ExpectAccessKeys(w, {{'O', "cmdOK"}, {'P', "cmdParvell"}});
}

class KeyboardViewNodeTest : public KeyboardSetupTest {
 protected:
  // Five nodes with a liquid and phases booked in slots 1 to 3, shown.
  void SetUp() override {
    KeyboardSetupTest::SetUp();
    ViewNodeColumn(M(), 5);
    program_->mainWindow().hooks.viewNode();
  }
  ViewNodeForm& F() { return program_->viewNodeForm(); }
  void View(NodeView v) {
    F().ViewButton(v)->click();
    QApplication::processEvents();
  }
};

TEST_F(KeyboardViewNodeTest, NodeViewerAndEditor) {
  ViewNodeForm& w = F();
  View(NodeView::Liquid);
  // The boxes in their Enter order (the phase column runs down from slot 10
  // to the gas mass), then the views and the buttons, OK last.
  const QStringList order = Names("tbMisc", 0, 9) + Names("txtbxOxBulk", 1, 15) +
                            Names("txtbxTraceBulk", 1, 40) + Names("txtbxPhase", 10, 0) +
                            Names("tbGas", 1, 6) +
                            QStringList{"optBulk",     "optLiquid",      "optSolid",     "optGas",
                                        "cmdPrevious", "cmdNextNode",    "cmdNormalize", "cmdInterpolate",
                                        "cmdUseNext",  "cmdUsePrevious", "cmdOK"};
  ExpectTabOrder(w, order);

  // OK is the cancel button and there is no default button: Enter moves as
  // each family says, Esc clicks OK.
  ExpectKeys(w, {
                    {"tbMisc(1)", "1100", Qt::Key_Return, nullptr, "tbMisc(2)"},
                    {"tbMisc(8)", nullptr, Qt::Key_Return, nullptr, "tbMisc(9)"},
                    {"tbMisc(9)", nullptr, Qt::Key_Return, nullptr, "txtbxOxBulk(1)"},
                    {"tbMisc(0)", nullptr, Qt::Key_Return, nullptr, "tbMisc(0)"},
                    {"tbMisc(0)", "9", Qt::Key_Return, nullptr, "tbMisc(0)", 1},  // no node 9
                    {"txtbxOxBulk(15)", nullptr, Qt::Key_Return, nullptr, "txtbxTraceBulk(1)"},
                    {"txtbxTraceBulk(40)", nullptr, Qt::Key_Return, nullptr, "txtbxOxBulk(1)"},
                    {"txtbxPhase(3)", nullptr, Qt::Key_Return, nullptr, "txtbxPhase(2)"},
                    {"txtbxPhase(1)", nullptr, Qt::Key_Return, nullptr, "txtbxPhase(0)"},
                    {"txtbxPhase(0)", nullptr, Qt::Key_Return, nullptr, "txtbxOxBulk(1)"},
                    {"tbGas(3)", nullptr, Qt::Key_Return, nullptr, "tbGas(4)"},
                    {"tbGas(6)", nullptr, Qt::Key_Return, nullptr, "txtbxOxBulk(1)"},
                    {"optLiquid", nullptr, Qt::Key_Return, nullptr, "optLiquid"},
                    {"cmdNextNode", nullptr, Qt::Key_Return, "cmdNextNode", "cmdNextNode"},
                    {"tbMisc(3)", nullptr, Qt::Key_Escape, "cmdOK", nullptr},
                    {"txtbxOxBulk(2)", "60", Qt::Key_Escape, "cmdOK", nullptr},
                    {"optSolid", nullptr, Qt::Key_Escape, "cmdOK", nullptr},
                    {"cmdOK", nullptr, Qt::Key_Return, "cmdOK", nullptr},
                });
  EXPECT_DOUBLE_EQ(M().col.Temperature(1), 1373.15);
  EXPECT_EQ(M().fields.ViewNodeForm.ViewedNode, 2);  // Next, by Enter
  EXPECT_DOUBLE_EQ(M().col.LiqOxide(2, 2), 60);      // checked before Esc closed the window

  // In the bulk view the composition boxes take no input: Enter after the
  // node state goes on to the first phase box shown, as Tab does.
  View(NodeView::Bulk);
  ExpectKeys(w, {
                    {"tbMisc(9)", nullptr, Qt::Key_Return, nullptr, "txtbxPhase(3)"},
                    {"tbGas(6)", nullptr, Qt::Key_Return, nullptr, "txtbxPhase(3)"},
                });
  EXPECT_EQ(TabWalk(w.Misc(9)).mid(0, 2), (QStringList{"tbMisc(9)", "txtbxPhase(3)"}));

  // Node 2 in the bulk view: Normalize is disabled, both neighbours exist.
  // The repair button's caption loses its access key with the first refresh
  // ("Interpolate" / "Extrapolate").
  ExpectAccessKeys(w, {{'B', "optBulk"},
                       {'N', "cmdNormalize", false},
                       {'O', "cmdOK"},
                       {'G', "optGas"},
                       {'L', "optLiquid"},
                       {'S', "optSolid"},
                       {'U', "cmdUseNext"},
                       {'V', "cmdUsePrevious"},
                       {'X', "cmdNextNode"},
                       {'P', "cmdPrevious"}});
  EXPECT_EQ(M().fields.ViewNodeForm.ViewedNode, 2);  // Next, then Previous
  EXPECT_EQ(w.Button("cmdInterpolate")->text(), "Interpolate");
}

TEST_F(KeyboardSetupTest, Diffusion) {
  DiffusionDialog& w = program_->setupDialogs().Diffusion();
  // Down the diffusion column, then down the Soret column.
  ExpectTabOrder(w, Names("txtbxOxide", 1, 32) + QStringList{"chkUseSoret", "cmdOK", "cmdCancel"});

  // OK is the default button; Cancel is an ordinary one, Esc does nothing.
  ExpectKeys(w, {
                    {"txtbxOxide(3)", "2E-6", Qt::Key_Return, "cmdOK", nullptr},
                    {"txtbxOxide(20)", "abc", Qt::Key_Return, nullptr, "txtbxOxide(20)", 1},
                    {"chkUseSoret", nullptr, Qt::Key_Return, "cmdOK", nullptr},
                    {"cmdCancel", nullptr, Qt::Key_Return, "cmdCancel", nullptr},
                    {"txtbxOxide(5)", nullptr, Qt::Key_Escape, nullptr, "txtbxOxide(5)"},
                    {"cmdCancel", nullptr, Qt::Key_Escape, nullptr, "cmdCancel"},
                });
  EXPECT_EQ(w.Boxes()->Box(3)->text(), "2.00E-06");

  ExpectAccessKeys(w, {{'C', "cmdCancel"}, {'O', "cmdOK"}});
}

TEST_F(KeyboardSetupTest, ActivityModelOptions) {
  OptionsDialog& w = program_->setupDialogs().Options();
  // The frame from the left: the phase boxes, then the pyroxene models.
  ExpectTabOrder(w, Names("chkPhase", {1, 2, 6, 7, 11, 12, 13, 29}) + Names("optPyx", 1, 3) +
                        QStringList{"cmdOK", "cmdCancel", "cmdDefault"});

  // OK is the default button; Enter on Cancel or Use Default clicks that
  // button, not OK; Esc does nothing.
  M().settings.thermo.SimpleModel(7) = false;
  M().fields.OptionsForm.chkPhase(7) = kUnchecked;
  w.Refresh();
  ExpectKeys(w, {
                    {"chkPhase(7)", nullptr, Qt::Key_Escape, nullptr, "chkPhase(7)"},
                    {"cmdDefault", nullptr, Qt::Key_Return, "cmdDefault", "cmdDefault"},
                    {"cmdCancel", nullptr, Qt::Key_Return, "cmdCancel", nullptr},
                });
  EXPECT_EQ(w.Phase(7)->checkState(), Qt::Checked);  // shown by Use Default
  EXPECT_FALSE(M().settings.thermo.SimpleModel(7));  // not stored: Cancel
  ExpectKeys(w, {
                    {"optPyx(1)", nullptr, Qt::Key_Return, "cmdOK", nullptr},
                    {"cmdOK", nullptr, Qt::Key_Return, "cmdOK", nullptr},
                });
  EXPECT_TRUE(M().settings.thermo.SimpleModel(7));  // stored: OK

  ExpectAccessKeys(w, {{'C', "cmdCancel"}, {'D', "cmdDefault"}, {'O', "cmdOK"}});
}

TEST_F(KeyboardSetupTest, ExcludedPhases) {
  ExcludeDialog& w = program_->setupDialogs().Exclude();
  ExpectTabOrder(w, Names("Check", 1, 38) + QStringList{"Command1"});
  // OK is both the default and the cancel button.
  ExpectKeys(w, {
                    {"Check(7)", nullptr, Qt::Key_Return, "Command1", nullptr},
                    {"Check(7)", nullptr, Qt::Key_Escape, "Command1", nullptr},
                    {"Command1", nullptr, Qt::Key_Return, "Command1", nullptr},
                    {"Command1", nullptr, Qt::Key_Escape, "Command1", nullptr},
                });
  ExpectAccessKeys(w, {{'O', "Command1"}});
}

TEST_F(KeyboardSetupTest, PartitionCoefficients) {
  PartitionDialog& w = program_->setupDialogs().Partition();
  ExpectTabOrder(w, QStringList{"ComboboxPhases"} + Names("tbInput", 1, 40) +
                        QStringList{"chkDisableBigD", "cmdSetupBigD", "cmdDefault", "CmdOK"});

  // OK is the default button; Esc does nothing; a focused button takes Enter.
  prompts.defaultAnswer = false;
  ExpectKeys(w, {
                    {"tbInput(1)", "2", Qt::Key_Return, "CmdOK", nullptr},
                    {"tbInput(2)", "-1", Qt::Key_Return, nullptr, "tbInput(2)", 1},
                    {"ComboboxPhases", nullptr, Qt::Key_Return, "CmdOK", nullptr},
                    {"chkDisableBigD", nullptr, Qt::Key_Return, "CmdOK", nullptr},
                    {"cmdDefault", nullptr, Qt::Key_Return, "cmdDefault", "cmdDefault", 1},  // the question
                    {"tbInput(4)", nullptr, Qt::Key_Escape, nullptr, "tbInput(4)"},
                    {"ComboboxPhases", nullptr, Qt::Key_Escape, nullptr, "ComboboxPhases"},
                });
  EXPECT_DOUBLE_EQ(M().db.trace.PartitionD(1, 1), 2);

  ExpectAccessKeys(w, {{'B', "chkDisableBigD"}, {'O', "CmdOK"}, {'S', "cmdSetupBigD"}, {'T', "cmdDefault"}});
}

TEST_F(KeyboardSetupTest, BigDOptions) {
  BigDDialog& w = program_->setupDialogs().BigDOptions();
  // Row by row: each pyroxene with its two options and its TiO2 box.
  ExpectTabOrder(w, Names("chkOption", {1, 2, 3, 9, 10}) + Names("txtbxTi", {1}) +
                        Names("chkOption", {4, 11, 12}) + Names("txtbxTi", {2}) +
                        Names("chkOption", {5, 13, 14}) + Names("txtbxTi", {3}) +
                        Names("chkOption", {6, 7, 8}) + QStringList{"cmdOK"});

  // OK is the default button (a failed check keeps the window open); Esc
  // does nothing.
  ExpectKeys(w, {
                    {"txtbxTi(1)", "0.5", Qt::Key_Return, "cmdOK", nullptr},
                    {"txtbxTi(3)", "-1", Qt::Key_Return, nullptr, "txtbxTi(3)", 1},
                    {"chkOption(1)", nullptr, Qt::Key_Return, "cmdOK", nullptr},
                    {"chkOption(9)", nullptr, Qt::Key_Escape, nullptr, "chkOption(9)"},
                    {"cmdOK", nullptr, Qt::Key_Escape, nullptr, "cmdOK"},
                });
  EXPECT_EQ(w.TiBoxes()->Box(1)->text(), "0.50");

  // Pigeonite is disabled.
  ExpectAccessKeys(w, {{'A', "chkOption(5)"},
                       {'G', "chkOption(4)", false},
                       {'I', "chkOption(6)"},
                       {'M', "chkOption(7)"},
                       {'O', "cmdOK"},
                       {'P', "chkOption(2)"},
                       {'R', "chkOption(3)"},
                       {'T', "chkOption(8)"},
                       {'V', "chkOption(1)"}});
}

}  // namespace
}  // namespace zelvane::ui
