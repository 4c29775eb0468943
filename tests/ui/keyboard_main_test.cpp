// The keyboard pass over the main window, the database window, the bulk
// composition, infiltrant and inflation dialogs, the liquidus search window
// and the event log window. Per window, tables of:
// - the Tab order (fields in the order their Enter moves, then the buttons),
//   walked by real Tab presses on the shown window;
// - what Enter and Esc do in a given control (focus moves, a button is
//   clicked, or nothing happens);
// - the access keys of the captions: Alt+letter presses the button, opens
//   the menu or triggers the menu item; letters that two captions of one
//   window share are listed, and each of the two is reached by pressing the
//   key again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <map>
#include <set>

#include "dialog_fixture.h"
#include "support/liquid_fixture.h"
#include "ui/dialogs/bulk_dialogs.h"

namespace zelvane::ui {
namespace {

QString NameOf(const QWidget* w) {
  if (!w) return QStringLiteral("<none>");
  return w->objectName().isEmpty() ? QString::fromUtf8(w->metaObject()->className()) : w->objectName();
}

// "name(first)" .. "name(last)".
QStringList Family(const char* name, int first, int last) {
  QStringList l;
  for (int i = first; i <= last; ++i) l << QStringLiteral("%1(%2)").arg(QString::fromUtf8(name)).arg(i);
  return l;
}

QStringList operator+(QStringList a, std::initializer_list<const char*> b) {
  for (const char* s : b) a << QString::fromUtf8(s);
  return a;
}

QStringList Names(std::initializer_list<const char*> b) { return QStringList() + b; }

// The widgets of Window that Tab can reach when enabled and shown, in the
// order of the focus chain (a combo box's own line edit is its focus proxy
// and not a stop of its own).
std::vector<QWidget*> FocusChain(QWidget* window) {
  std::vector<QWidget*> chain;
  for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
    if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) chain.push_back(w);
  return chain;
}

QStringList ChainNames(QWidget* window) {
  QStringList l;
  for (QWidget* w : FocusChain(window)) l << NameOf(w);
  return l;
}

void Activate(QWidget* window) {
  if (!window->isVisible()) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << NameOf(window).toStdString();
  }
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << NameOf(window).toStdString();
  if (QApplication::activeWindow() != window) QApplication::setActiveWindow(window);
  ASSERT_EQ(QApplication::activeWindow(), window) << NameOf(window).toStdString();
}

// Gives the focus to the first reachable stop and presses Tab until the focus
// comes back to it: the stops in the order the user meets them.
QStringList TabWalk(QWidget* window) {
  QWidget* first = nullptr;
  for (QWidget* w : FocusChain(window))
    if (w->isEnabled() && w->isVisibleTo(window)) {
      first = w;
      break;
    }
  if (!first) return {};
  first->setFocus(Qt::TabFocusReason);
  QStringList walk;
  for (int n = 0; n < 200; ++n) {
    QWidget* now = QApplication::focusWidget();
    walk << NameOf(now);
    if (!now) break;
    QTest::keyClick(now, Qt::Key_Tab);
    if (QApplication::focusWidget() == first) break;
  }
  return walk;
}

// The expected walk: the expected chain without the stops that are disabled
// or hidden now; a group of exclusive option buttons is one stop, its first
// button (the arrow keys move within the group).
QStringList Reachable(QWidget* window, const QStringList& chain) {
  QStringList l;
  std::set<const QWidget*> groups;
  for (const QString& name : chain) {
    auto* w = window->findChild<QWidget*>(name);
    if (!w || !w->isEnabled() || !w->isVisibleTo(window)) continue;
    if (auto* r = qobject_cast<QRadioButton*>(w); r && r->autoExclusive())
      if (!groups.insert(r->parentWidget()).second) continue;
    l << name;
  }
  return l;
}

// --- Enter and Esc -------------------------------------------------------------------

enum class Effect {
  FocusTo,  // the focus moves to `target` (which may be the control itself)
  Clicks,   // button `target` is clicked, nothing else
  Nothing,  // no button is clicked and the focus stays
};

struct KeyRow {
  const char* focus;
  Qt::Key key;
  Effect effect;
  const char* target;
};

const char* KeyName(Qt::Key k) { return k == Qt::Key_Escape ? "Esc" : "Enter"; }

// --- access keys ----------------------------------------------------------------------

enum class Reach {
  Presses,  // the button (or option, check box) is pressed as by a click
  Focuses,  // the control takes the focus (a label's buddy, a shared key)
  Opens,    // the menu drops down
  Triggers  // the menu-bar item is chosen
};

struct AccessRow {
  Qt::Key key;
  const char* control;  // object name of the button or menu; caption of a menu-bar item
  Reach reach;
};

// The access keys of one window's captions: letter -> the captions that carry it.
std::map<QChar, QStringList> AccessKeys(QWidget* window) {
  std::map<QChar, QStringList> keys;
  auto add = [&](const QString& caption, bool reachable) {
    const QKeySequence k = QKeySequence::mnemonic(caption);
    if (!reachable || k.isEmpty()) return;
    const QChar letter = QKeySequence(k[0].key()).toString().at(0).toUpper();
    keys[letter] << QString(caption).remove(QLatin1Char('&')).trimmed();
  };
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) add(b->text(), b->window() == window);
  for (QLabel* l : window->findChildren<QLabel*>()) add(l->text(), l->window() == window && l->buddy());
  for (QGroupBox* g : window->findChildren<QGroupBox*>()) add(g->title(), g->window() == window);
  if (auto* main = qobject_cast<QMainWindow*>(window))
    for (QAction* a : main->menuBar()->actions()) add(a->text(), true);
  return keys;
}

std::map<QChar, QStringList> Clashes(QWidget* window) {
  std::map<QChar, QStringList> clashes;
  for (auto& [letter, captions] : AccessKeys(window))
    if (captions.size() > 1) {
      captions.sort();
      clashes[letter] = captions;
    }
  return clashes;
}

class KeyboardMainTest : public testing::DialogTest {
 protected:
  MainWindow& Main() { return program_->mainWindow(); }
  BulkDialogs& Dialogs() { return program_->bulkDialogs(); }

  void ShowMain() {
    QTest::mouseClick(program_->databaseWindow()->OkButton(), Qt::LeftButton);
    Activate(&Main());
    prompts.boxes.clear();
  }

  // Runs the Enter and Esc table of a shown window. Buttons that a row does
  // not expect to be clicked run their handlers too if they are, so a wrong
  // click shows up in the list of clicked buttons.
  void CheckKeys(QWidget* window, const std::vector<KeyRow>& rows) {
    QStringList clicked;
    QObject listening;  // its end ends the connections, also after a failed assertion
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
      QObject::connect(b, &QAbstractButton::clicked, &listening, [&clicked, b] { clicked << NameOf(b); });
    for (const KeyRow& row : rows) {
      SCOPED_TRACE(std::string(row.focus) + " " + KeyName(row.key));
      Activate(window);
      auto* focus = window->findChild<QWidget*>(QString::fromUtf8(row.focus));
      ASSERT_NE(focus, nullptr);
      focus->setFocus(Qt::OtherFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), focus);
      clicked.clear();
      QTest::keyClick(focus, row.key);
      QApplication::processEvents();
      switch (row.effect) {
        case Effect::FocusTo:
          EXPECT_EQ(NameOf(QApplication::focusWidget()), QString::fromUtf8(row.target));
          EXPECT_TRUE(clicked.isEmpty()) << clicked.join(QLatin1Char(' ')).toStdString();
          break;
        case Effect::Clicks:
          EXPECT_EQ(clicked, QStringList{QString::fromUtf8(row.target)});
          break;
        case Effect::Nothing:
          EXPECT_TRUE(clicked.isEmpty()) << clicked.join(QLatin1Char(' ')).toStdString();
          EXPECT_TRUE(window->isVisible());
          EXPECT_EQ(QApplication::focusWidget(), focus);
          break;
      }
    }
  }

  // Presses Alt+key in the shown window; whatever the key reaches is named:
  // a pressed button, a focused control, an opened menu (closed again) or a
  // triggered menu-bar item. The buttons' own handlers do not run.
  QString PressAccessKey(QWidget* window, Qt::Key key, Reach* how = nullptr) {
    Activate(window);
    QString triggered, opened;
    QObject listening;
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
      for (QAction* a : main->menuBar()->actions()) {
        if (QMenu* menu = a->menu())
          QObject::connect(menu, &QMenu::aboutToShow, &listening, [&opened, menu] { opened = NameOf(menu); });
        else
          QObject::connect(a, &QAction::triggered, &listening, [&triggered, a] {
            triggered = QString(a->text()).remove(QLatin1Char('&')).trimmed();
          });
      }
    }
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons) b->blockSignals(true);
    QWidget* before = QApplication::focusWidget();
    QTest::keyClick(before ? before : window, key, Qt::AltModifier);
    QString reached;
    for (QAbstractButton* b : buttons)
      if (b->isDown()) {
        reached = NameOf(b);
        if (how) *how = Reach::Presses;
      }
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (!opened.isEmpty()) {
      reached = opened;
      if (how) *how = Reach::Opens;
    } else if (!triggered.isEmpty()) {
      reached = triggered;
      if (how) *how = Reach::Triggers;
    } else if (reached.isEmpty() && QApplication::focusWidget() != before) {
      reached = NameOf(QApplication::focusWidget());
      if (how) *how = Reach::Focuses;
    }
    // Let a pressed button come up again, its click swallowed.
    QTest::qWait(130);
    for (QAbstractButton* b : buttons) b->blockSignals(false);
    QApplication::processEvents();
    return reached;
  }

  void CheckAccessKeys(QWidget* window, const std::vector<AccessRow>& rows) {
    for (const AccessRow& row : rows) {
      SCOPED_TRACE(std::string("Alt+") + QKeySequence(row.key).toString().toStdString());
      Reach how{};
      const QString reached = PressAccessKey(window, row.key, &how);
      EXPECT_EQ(reached, QString::fromUtf8(row.control));
      EXPECT_EQ(static_cast<int>(how), static_cast<int>(row.reach));
    }
  }
};

// --- the database window ------------------------------------------------------------------

TEST_F(KeyboardMainTest, DatabaseWindowTabEnterEscAndAccessKey) {
  DatabaseWindow* db = program_->databaseWindow();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(ChainNames(db), Names({"cmndOK"}));
  Activate(db);
  EXPECT_EQ(TabWalk(db), Names({"cmndOK"}));
  EXPECT_EQ(Clashes(db).size(), 0u);
  EXPECT_EQ(PressAccessKey(db, Qt::Key_O), QStringLiteral("cmndOK"));
  // Esc does nothing; Enter is OK, which shows the main window.
  bool mainShown = false;
  db->onOk = [&] { mainShown = true; };
  QTest::keyClick(db->OkButton(), Qt::Key_Escape);
  EXPECT_FALSE(mainShown);
  EXPECT_TRUE(db->isVisible());
  QTest::keyClick(db->OkButton(), Qt::Key_Return);
  EXPECT_TRUE(mainShown);
  EXPECT_FALSE(db->isVisible());
}

// --- the main window ----------------------------------------------------------------------

QStringList MainTabOrder() {
  return Names({"CmdStart",
                "cmdFindInitial",
                "cmdHalt",
                "cmdShowMovie",
                "cmdSnapShot",
                "txtbxLoadIteration",
                "cmdLoadLastIteration",
                "optionInfiltrate",
                "optionCompact",
                "chkConstantT",
                "chkSkipFarfield",
                "chkSkipGas",
                "chkSkipInterpolate",
                "chkTTop",
                "chkTBottom",
                "chkSkipVolumeCorrection",
                "chkSkipMassDiffusion",
                "chkSkipTrace",
                "chkPauseOnError",
                "chkSkipCompaction",
                "chkSkipTDiffusion",
                "chkSkipAdvection",
                "chkSkipEquilibration",
                "GraphSelect(1)",
                "tbInput(1)",
                "tbInput(5)",
                "chkAutoScale(1)",
                "GraphSelect(2)",
                "tbInput(2)",
                "tbInput(6)",
                "chkAutoScale(2)",
                "GraphSelect(3)",
                "tbInput(3)",
                "tbInput(7)",
                "chkAutoScale(3)",
                "GraphSelect(4)",
                "tbInput(4)",
                "tbInput(8)",
                "chkAutoScale(4)",
                "comboOxideSelect",
                "comboTraceSelect",
                "txtbxStatus",
                "txtbxModuleID"});
}

TEST_F(KeyboardMainTest, MainWindowTabOrderPairsEachMinimumWithItsMaximum) {
  ShowMain();
  // The run commands, the iteration box with its Load button, the run
  // switches, then pane by pane: selector, minimum, maximum (where Enter in
  // the minimum goes), autoscale; the shared selectors; the status boxes.
  EXPECT_EQ(ChainNames(&Main()), MainTabOrder());
  EXPECT_EQ(TabWalk(&Main()), Reachable(&Main(), MainTabOrder()));
}

TEST_F(KeyboardMainTest, MainWindowEnterAndEscReachTheFocusedControl) {
  ShowMain();
  // The window has neither a default nor a cancel button.
  CheckKeys(&Main(), {
                         {"tbInput(1)", Qt::Key_Return, Effect::FocusTo, "tbInput(5)"},
                         {"tbInput(2)", Qt::Key_Enter, Effect::FocusTo, "tbInput(6)"},
                         {"tbInput(4)", Qt::Key_Return, Effect::FocusTo, "tbInput(8)"},
                         {"tbInput(5)", Qt::Key_Return, Effect::FocusTo, "tbInput(5)"},
                         {"tbInput(8)", Qt::Key_Return, Effect::FocusTo, "tbInput(8)"},
                         {"cmdLoadLastIteration", Qt::Key_Return, Effect::Clicks, "cmdLoadLastIteration"},
                         {"chkSkipTrace", Qt::Key_Return, Effect::Nothing, nullptr},
                         {"tbInput(1)", Qt::Key_Escape, Effect::Nothing, nullptr},
                         {"txtbxLoadIteration", Qt::Key_Escape, Effect::Nothing, nullptr},
                         {"CmdStart", Qt::Key_Escape, Effect::Nothing, nullptr},
                         {"optionCompact", Qt::Key_Escape, Effect::Nothing, nullptr},
                     });
  // Enter in the iteration box reloads the iteration it names (here: none
  // stored), as the Load button does.
  auto* box = Main().findChild<QLineEdit*>(QStringLiteral("txtbxLoadIteration"));
  auto* status = Main().findChild<QLineEdit*>(QStringLiteral("txtbxStatus"));
  status->clear();
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_FALSE(status->text().isEmpty());
  // A click into the box selects its whole text, so that typing replaces it.
  Activate(&Main());
  status->setFocus();
  box->setText(QStringLiteral("12"));
  QTest::mouseClick(box, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(box->hasFocus());
  EXPECT_EQ(box->selectedText(), QStringLiteral("12"));
}

TEST_F(KeyboardMainTest, MainWindowAccessKeys) {
  ShowMain();
  int excluded = 0, viewEvents = 0;
  Main().hooks.excludedPhases = [&] { ++excluded; };
  Main().hooks.viewEvents = [&] { ++viewEvents; };
  // Four letters are shared by a menu and a button or by two menu items: the
  // captions stay as they are, and a second press reaches the second one.
  const std::map<QChar, QStringList> clashes = {
      {QLatin1Char('F'), {QStringLiteral("File"), QStringLiteral("Find Init. Eq.")}},
      {QLatin1Char('H'), {QStringLiteral("Halt"), QStringLiteral("Help")}},
      {QLatin1Char('S'), {QStringLiteral("Setup"), QStringLiteral("Start")}},
      {QLatin1Char('V'), {QStringLiteral("View Events"), QStringLiteral("View Node")}},
  };
  EXPECT_EQ(Clashes(&Main()), clashes);
  // Within each drop-down menu the items' letters differ.
  for (QAction* top : Main().menuBar()->actions()) {
    if (!top->menu()) continue;
    std::set<QString> letters;
    for (QAction* item : top->menu()->actions()) {
      const QString key = QKeySequence::mnemonic(item->text()).toString();
      EXPECT_FALSE(key.isEmpty()) << item->text().toStdString();
      EXPECT_TRUE(letters.insert(key).second) << item->text().toStdString();
    }
  }
  QWidget* snapShot = Main().findChild<QWidget*>(QStringLiteral("cmdSnapShot"));
  snapShot->show();  // as during a run
  CheckAccessKeys(&Main(), {
                               {Qt::Key_T, "cmdSnapShot", Reach::Presses},
                               {Qt::Key_M, "cmdShowMovie", Reach::Presses},
                               {Qt::Key_L, "cmdLoadLastIteration", Reach::Presses},
                               {Qt::Key_I, "optionInfiltrate", Reach::Presses},
                               {Qt::Key_C, "optionCompact", Reach::Presses},
                               {Qt::Key_E, "Excluded Phases", Reach::Triggers},
                               {Qt::Key_O, "mnuOptions", Reach::Opens},
                           });
  EXPECT_EQ(excluded, 1);
  snapShot->hide();
  // The shared letters: two presses reach both.
  Main().findChild<QWidget*>(QStringLiteral("cmdHalt"))->setEnabled(true);  // as during a run
  const std::map<Qt::Key, std::set<QString>> shared = {
      {Qt::Key_F, {QStringLiteral("mnuFile"), QStringLiteral("cmdFindInitial")}},
      {Qt::Key_H, {QStringLiteral("mnuHelp1"), QStringLiteral("cmdHalt")}},
      {Qt::Key_S, {QStringLiteral("mnuSetup"), QStringLiteral("CmdStart")}},
      {Qt::Key_V, {QStringLiteral("View Events"), QStringLiteral("View Node")}},
  };
  for (const auto& [key, controls] : shared) {
    SCOPED_TRACE(QKeySequence(key).toString().toStdString());
    std::set<QString> reached;
    for (int n = 0; n < 2; ++n) {
      Main().findChild<QWidget*>(QStringLiteral("txtbxStatus"))->setFocus();
      reached.insert(PressAccessKey(&Main(), key));
    }
    EXPECT_EQ(reached, controls);
  }
  EXPECT_EQ(viewEvents, 1);
  Main().findChild<QWidget*>(QStringLiteral("cmdHalt"))->setEnabled(false);
}

// --- the bulk composition dialog ----------------------------------------------------------

QStringList BulkTabOrder() {
  return Family("tbInput", 0, 6) + Family("txtbxOxBulk", 1, 15) + Family("txtbxTraceBulk", 1, 40) +
         std::initializer_list<const char*>{
             "Liquidus",      "cmdHalt",       "cmdUniformT",       "cmdPrevious",    "cmdNextNode",
             "NormalizeBulk", "cmdSameAsNext", "cmdSameAsPrevious", "cmdUniformBulk", "cmdOK"};
}

TEST_F(KeyboardMainTest, BulkDialogTabFollowsEnterThenTheButtons) {
  BulkForm& bulk = Dialogs().Bulk();
  EXPECT_EQ(ChainNames(&bulk), BulkTabOrder());
  Activate(&bulk);
  EXPECT_EQ(TabWalk(&bulk), Reachable(&bulk, BulkTabOrder()));
  bulk.hide();
}

TEST_F(KeyboardMainTest, BulkDialogEnterMovesThroughTheFieldsAndEscClicksOk) {
  BulkForm& bulk = Dialogs().Bulk();
  M().col.NumNodes = 3;  // room for the shown node to move
  CheckKeys(&bulk, {
                       {"tbInput(0)", Qt::Key_Return, Effect::FocusTo, "tbInput(1)"},
                       {"tbInput(1)", Qt::Key_Return, Effect::FocusTo, "tbInput(2)"},
                       {"tbInput(5)", Qt::Key_Enter, Effect::FocusTo, "tbInput(6)"},
                       {"tbInput(6)", Qt::Key_Return, Effect::FocusTo, "tbInput(1)"},
                       {"txtbxOxBulk(1)", Qt::Key_Return, Effect::FocusTo, "txtbxOxBulk(2)"},
                       {"txtbxOxBulk(15)", Qt::Key_Return, Effect::FocusTo, "txtbxTraceBulk(1)"},
                       {"txtbxTraceBulk(39)", Qt::Key_Return, Effect::FocusTo, "txtbxTraceBulk(40)"},
                       {"txtbxTraceBulk(40)", Qt::Key_Return, Effect::FocusTo, "txtbxOxBulk(1)"},
                       {"cmdNextNode", Qt::Key_Return, Effect::Clicks, "cmdNextNode"},
                       {"cmdOK", Qt::Key_Return, Effect::Clicks, "cmdOK"},
                       {"tbInput(2)", Qt::Key_Escape, Effect::Clicks, "cmdOK"},
                       {"txtbxOxBulk(7)", Qt::Key_Escape, Effect::Clicks, "cmdOK"},
                       {"txtbxTraceBulk(12)", Qt::Key_Escape, Effect::Clicks, "cmdOK"},
                       {"cmdUniformT", Qt::Key_Escape, Effect::Clicks, "cmdOK"},
                   });
  // OK refused the empty column and left the dialog open.
  EXPECT_TRUE(bulk.isVisible());
  bulk.hide();
}

TEST_F(KeyboardMainTest, BulkDialogAccessKeysReachTheirButtons) {
  BulkForm& bulk = Dialogs().Bulk();
  EXPECT_EQ(Clashes(&bulk).size(), 0u);
  bulk.Button("cmdHalt")->setEnabled(true);  // as during a liquidus search
  CheckAccessKeys(&bulk, {
                             {Qt::Key_L, "Liquidus", Reach::Presses},
                             {Qt::Key_H, "cmdHalt", Reach::Presses},
                             {Qt::Key_T, "cmdUniformT", Reach::Presses},
                             {Qt::Key_P, "cmdPrevious", Reach::Presses},
                             {Qt::Key_X, "cmdNextNode", Reach::Presses},
                             {Qt::Key_M, "cmdSameAsNext", Reach::Presses},
                             {Qt::Key_S, "cmdSameAsPrevious", Reach::Presses},
                             {Qt::Key_U, "cmdUniformBulk", Reach::Presses},
                             {Qt::Key_N, "NormalizeBulk", Reach::Presses},
                             {Qt::Key_O, "cmdOK", Reach::Presses},
                         });
  bulk.Button("cmdHalt")->setEnabled(false);
  bulk.hide();
}

// --- the infiltrant dialog ------------------------------------------------------------------

QStringList InfiltrantTabOrder() {
  return Names({"optionUseListed", "optionUseFirstLiq", "txtbxFluxRate(0)", "txtbxTInfiltrant(0)"}) +
         Family("txtbxOxideInfiltrant", 1, 15) + Family("txtbxTraceLiquid", 1, 40) +
         std::initializer_list<const char*>{"cmdFindProperties", "cdFindLiquid",        "cmdFindLiquidusT",
                                            "cmdHalt",           "NormalizeInfiltrant", "cmdOK"};
}

TEST_F(KeyboardMainTest, InfiltrantDialogKeyboard) {
  InfiltrantForm& inf = Dialogs().Infiltrant();
  EXPECT_EQ(ChainNames(&inf), InfiltrantTabOrder());
  QAbstractButton* halt = inf.findChild<QAbstractButton*>(QStringLiteral("cmdHalt"));
  ASSERT_NE(halt, nullptr);
  halt->setEnabled(true);  // as during the dialog's own search
  Activate(&inf);
  EXPECT_EQ(TabWalk(&inf), Reachable(&inf, InfiltrantTabOrder()));
  // OK is the default button: Enter clicks it from any control but another
  // button, which takes Enter itself; Esc does nothing.
  CheckKeys(&inf, {
                      {"txtbxFluxRate(0)", Qt::Key_Escape, Effect::Nothing, nullptr},
                      {"txtbxOxideInfiltrant(3)", Qt::Key_Escape, Effect::Nothing, nullptr},
                      {"cmdFindProperties", Qt::Key_Escape, Effect::Nothing, nullptr},
                      {"cmdHalt", Qt::Key_Return, Effect::Clicks, "cmdHalt"},
                      {"txtbxFluxRate(0)", Qt::Key_Return, Effect::Clicks, "cmdOK"},
                      {"txtbxTInfiltrant(0)", Qt::Key_Return, Effect::Clicks, "cmdOK"},
                      {"txtbxOxideInfiltrant(15)", Qt::Key_Enter, Effect::Clicks, "cmdOK"},
                      {"txtbxTraceLiquid(40)", Qt::Key_Return, Effect::Clicks, "cmdOK"},
                      {"optionUseListed", Qt::Key_Return, Effect::Clicks, "cmdOK"},
                  });
  EXPECT_FALSE(inf.isVisible());  // OK saved and hid the dialog
  EXPECT_EQ(Clashes(&inf).size(), 0u);
  CheckAccessKeys(&inf, {
                            {Qt::Key_P, "cmdFindProperties", Reach::Presses},
                            {Qt::Key_1, "cdFindLiquid", Reach::Presses},
                            {Qt::Key_L, "cmdFindLiquidusT", Reach::Presses},
                            {Qt::Key_H, "cmdHalt", Reach::Presses},
                            {Qt::Key_N, "NormalizeInfiltrant", Reach::Presses},
                            {Qt::Key_O, "cmdOK", Reach::Presses},
                        });
  halt->setEnabled(false);
  inf.hide();
}

// --- the inflation dialog -------------------------------------------------------------------

QStringList InflationTabOrder() {
  return Names({"chkInflate", "optFillTop", "optFillCenter"}) + Family("tbInput", 0, 3) +
         Family("tbOxide", 1, 15) + Family("tbTrace", 1, 40) +
         std::initializer_list<const char*>{"cmdGetBulkNode", "cmdFindProperties", "cmdFindLiquidusT",
                                            "cmdHalt",        "Normalize",         "cmdOK"};
}

TEST_F(KeyboardMainTest, InflationDialogKeyboard) {
  InflationForm& inf = Dialogs().Inflation();
  EXPECT_EQ(ChainNames(&inf), InflationTabOrder());
  Activate(&inf);
  EXPECT_EQ(TabWalk(&inf), Reachable(&inf, InflationTabOrder()));
  CheckKeys(&inf, {
                      {"tbInput(0)", Qt::Key_Escape, Effect::Nothing, nullptr},
                      {"tbOxide(1)", Qt::Key_Escape, Effect::Nothing, nullptr},
                      {"chkInflate", Qt::Key_Escape, Effect::Nothing, nullptr},
                      {"Normalize", Qt::Key_Return, Effect::Clicks, "Normalize"},
                      {"tbInput(1)", Qt::Key_Return, Effect::Clicks, "cmdOK"},
                      {"tbInput(3)", Qt::Key_Return, Effect::Clicks, "cmdOK"},
                      {"tbOxide(15)", Qt::Key_Enter, Effect::Clicks, "cmdOK"},
                      {"tbTrace(40)", Qt::Key_Return, Effect::Clicks, "cmdOK"},
                      {"optFillTop", Qt::Key_Return, Effect::Clicks, "cmdOK"},
                  });
  EXPECT_FALSE(inf.isVisible());
  EXPECT_EQ(Clashes(&inf).size(), 0u);
  inf.Button("cmdHalt")->setEnabled(true);  // as during a search
  CheckAccessKeys(&inf, {
                            {Qt::Key_P, "cmdFindProperties", Reach::Presses},
                            {Qt::Key_L, "cmdFindLiquidusT", Reach::Presses},
                            {Qt::Key_H, "cmdHalt", Reach::Presses},
                            {Qt::Key_N, "Normalize", Reach::Presses},
                            {Qt::Key_O, "cmdOK", Reach::Presses},
                        });
  inf.Button("cmdHalt")->setEnabled(false);
  inf.hide();
}

// --- the liquidus search window ---------------------------------------------------------------

struct StepClock : PauseClock {
  double t = 0.0;
  double Now() override { return t; }
  void Wait(double s) override { t += s; }
};

TEST_F(KeyboardMainTest, LiquidusWindowEnterHaltsTheSearch) {
  LiquidusForm& form = Dialogs().Liquidus();
  EXPECT_EQ(ChainNames(&form), Names({"cmdHalt"}));
  form.Show();
  Activate(&form);
  EXPECT_EQ(TabWalk(&form), Names({"cmdHalt"}));
  EXPECT_EQ(Clashes(&form).size(), 0u);
  CheckKeys(&form, {
                       {"cmdHalt", Qt::Key_Escape, Effect::Nothing, nullptr},
                       {"cmdHalt", Qt::Key_Return, Effect::Clicks, "cmdHalt"},
                   });
  CheckAccessKeys(&form, {{Qt::Key_H, "cmdHalt", Reach::Presses}});
  form.Hide();

  // Enter typed into the window while a search runs stops the search; the
  // bulk dialog then asks nothing.
  StepClock clock;
  form.SetClock(&clock);
  ShowMain();
  Main().mnuSetupBulk_Click();
  for (int i = 1; i <= kNumOxides; ++i) M().col.InputBulkOxide(1, i) = zelvane::testing::kBasalt[i - 1];
  M().settings.thermo.Excluded(29) = true;  // a solid liquidus: no gas, no second liquid
  M().settings.thermo.Excluded(38) = true;
  BulkForm& bulk = Dialogs().Bulk();
  Activate(&bulk);
  prompts.boxes.clear();
  bool pressed = false, searchWindowActive = false;
  QTimer::singleShot(0, [&] {  // at the search's first yield: the user types Enter
    searchWindowActive = QTest::qWaitForWindowActive(&form);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
    QTest::keyClick(target, Qt::Key_Return);
    pressed = true;
  });
  QTest::mouseClick(bulk.Button("Liquidus"), Qt::LeftButton);
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(searchWindowActive);
  EXPECT_TRUE(M().flags.ErrorFlag);
  EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes[0].text.toStdString();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(program_->busy().Busy());
  // The keyboard is back in the bulk dialog.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&bulk));
  form.SetClock(nullptr);
  bulk.hide();
}

// --- the event log window ---------------------------------------------------------------------

TEST_F(KeyboardMainTest, EventLogWindowKeyboard) {
  ViewErrorsForm& log = program_->viewErrorsForm();
  const QStringList order = Names({"rtErrors", "cmdClear", "cmdOK"});
  EXPECT_EQ(ChainNames(&log), order);
  Activate(&log);
  // Tab leaves the log text for the buttons.
  EXPECT_EQ(TabWalk(&log), order);
  // Close is the default button: Enter clicks it, also from the log text;
  // a focused Clear Event File takes Enter itself.
  CheckKeys(&log, {
                      {"rtErrors", Qt::Key_Escape, Effect::Nothing, nullptr},
                      {"cmdClear", Qt::Key_Escape, Effect::Nothing, nullptr},
                      {"cmdClear", Qt::Key_Return, Effect::Clicks, "cmdClear"},
                      {"rtErrors", Qt::Key_Return, Effect::Clicks, "cmdOK"},
                  });
  EXPECT_FALSE(log.isVisible());
  EXPECT_EQ(Clashes(&log).size(), 0u);
  CheckAccessKeys(&log, {{Qt::Key_C, "cmdClear", Reach::Presses}});
  log.hide();
}

}  // namespace
}  // namespace zelvane::ui
