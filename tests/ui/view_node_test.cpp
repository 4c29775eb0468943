// The node viewer and editor through its widgets.
#include "driver/view_node.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "dialog_fixture.h"
#include "files/text_forms.h"
#include "state/field_rules.h"

namespace zelvane::ui {
namespace {

using testing::DialogTest;

// Drives the node window the way a user would, with mouse and typing, and compares its boxes with
// the column in M(). A test first sizes a column with Column(), then shows the window with Open(),
// which goes through the main window's own hook. Typing and clicks change the model through the
// form, but a value the test writes straight into M() shows only after UpdateViewNode().
// Messages() hands over the texts gathered since its last call, so each check sees just the
// refusals of the steps before it.
class ViewNodeTest : public DialogTest {
 protected:
  void Column(int N) { ViewNodeColumn(M(), N); }
  MainWindow& Main() { return program_->mainWindow(); }
  ViewNodeForm& F() { return program_->viewNodeForm(); }
  // The ASSERT ends only this helper when the window does not appear; the calling test goes on.
  void Open() {
    program_->mainWindow().hooks.viewNode();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F()));
  }
  // A radio button reacts over its indicator and label only, so the click aims near the left edge;
  // the centre of a wide button, where QTest clicks by default, could miss.
  void View(NodeView v) { QTest::mouseClick(F().ViewButton(v), Qt::LeftButton, {}, QPoint(6, 6)); }
  void Click(const char* name) { QTest::mouseClick(F().Button(name), Qt::LeftButton); }
  double Shown(NumericField* b) { return TextValue(b->text().toStdString()); }
};

TEST_F(ViewNodeTest, ButtonsFollowTheShownNode) {
  Column(5);
  Open();
  EXPECT_EQ(F().windowTitle(), " View Node");
  EXPECT_EQ(F().Misc(0)->text(), "1");
  EXPECT_TRUE(F().ViewButton(NodeView::Bulk)->isChecked());
  EXPECT_EQ(F().Button("cmdInterpolate")->text(), "Extrapolate");
  EXPECT_FALSE(F().Button("cmdUsePrevious")->isEnabled());
  EXPECT_TRUE(F().Button("cmdUseNext")->isEnabled());
  // Node 5 is the last and has no next node to copy from; node 1 is the mirror case. Node 3 has
  // neighbours on both sides, which turns Extrapolate into Interpolate.
  Type(F().Misc(0), "5");
  EXPECT_FALSE(F().Button("cmdUseNext")->isEnabled());
  EXPECT_TRUE(F().Button("cmdUsePrevious")->isEnabled());
  Type(F().Misc(0), "3");
  EXPECT_EQ(F().Button("cmdInterpolate")->text(), "Interpolate");
  Type(F().Misc(0), "1");
  EXPECT_TRUE(F().Button("cmdUseNext")->isEnabled());
  EXPECT_FALSE(F().Button("cmdUsePrevious")->isEnabled());
  EXPECT_TRUE(Messages().isEmpty());

  // A single node is first and last at once, so both copy buttons go grey.
  Column(1);
  UpdateViewNode(M());
  EXPECT_FALSE(F().Button("cmdUseNext")->isEnabled());
  EXPECT_FALSE(F().Button("cmdUsePrevious")->isEnabled());
}

TEST_F(ViewNodeTest, BoxesPerView) {
  Column(5);
  Open();
  // Gas boxes are enabled but read-only, while bulk boxes are disabled outright. Normalize belongs
  // only to the two views whose composition can be typed.
  struct Case {
    NodeView view;
    bool enabled, readOnly, normalize;
  } cases[] = {{NodeView::Bulk, false, false, false},
               {NodeView::Liquid, true, false, true},
               {NodeView::Solid, true, false, true},
               {NodeView::Gas, true, true, false}};
  for (const auto& c : cases) {
    View(c.view);
    EXPECT_EQ(F().Oxide(1)->isEnabled(), c.enabled);
    EXPECT_EQ(F().Trace(40)->isEnabled(), c.enabled);
    EXPECT_EQ(F().Oxide(15)->isReadOnly(), c.readOnly);
    EXPECT_EQ(F().Trace(1)->isReadOnly(), c.readOnly);
    EXPECT_EQ(F().Button("cmdNormalize")->isEnabled(), c.normalize);
  }
}

TEST_F(ViewNodeTest, PhaseSlotsAndSimpleGas) {
  Column(5);
  Open();
  EXPECT_EQ(F().Phase(1)->text(), "10.000");
  EXPECT_EQ(F().Phase(2)->text(), "15.000");
  EXPECT_EQ(F().Phase(3)->text(), "5.000");
  // Slot 2 carries the name of phase 4: a slot stands for a position in the column's phase list,
  // not for the phase number.
  EXPECT_EQ(F().PhaseLabel(2)->text().trimmed(),
            QString::fromStdString(M().db.phases.PhaseAbbrev(4)).trimmed());
  EXPECT_FALSE(F().Phase(3)->isHidden());
  for (int j = 4; j <= 10; ++j) EXPECT_TRUE(F().Phase(j)->isHidden()) << j;
  EXPECT_EQ(F().PhaseTotal()->text(), "32.00");
  EXPECT_TRUE(F().Gas(6)->isEnabled());

  // With three end members the gas model has species 1 to 3 only. Boxes 4 to 6 go grey, and the 5
  // put into species 6 must stay out of the total, which reads 1 and not 6.
  M().db.phases.NumEndMembers(29) = 3;
  M().col.GasCompMass(1, 1) = 1;
  M().col.GasCompMass(1, 6) = 5;  // not a species of the simple model
  UpdateViewNode(M());
  for (int k = 4; k <= 6; ++k) {
    EXPECT_FALSE(F().Gas(k)->isEnabled());
    EXPECT_FALSE(F().GasLabel(k)->isEnabled());
  }
  EXPECT_EQ(F().GasTotal()->text(), "1.0000");
}

TEST_F(ViewNodeTest, HydrogenSulfideInTheGasView) {
  Column(5);
  M().col.MassGas(1) = 1;
  for (int k = 1; k <= 6; ++k) M().col.GasCompMass(1, k) = 0;
  M().col.GasCompMass(1, 3) = 1;
  Open();
  View(NodeView::Gas);
  // One gram of H2S is shown as oxides by H2S + Fe2O3 = H2O + S + 2 FeO. Divided by 34.08 g/mol,
  // that uses up 159.69 of Fe2O3 (-4.69) and yields 143.69 of FeO (4.22), 18.02 of H2O (0.53) and
  // 32.06 of S (0.94). The negative entry is therefore right, and the sum is again 1 g.
  EXPECT_NEAR(Shown(F().Oxide(4)), -4.69, 0.01);
  EXPECT_NEAR(Shown(F().Oxide(6)), 4.22, 0.01);
  EXPECT_NEAR(Shown(F().Oxide(13)), 0.53, 0.01);
  EXPECT_NEAR(Shown(F().Oxide(15)), 0.94, 0.01);
  EXPECT_NEAR(TextValue(F().OxideTotal()->text().toStdString()), 1.0, 0.002);
  // The boxes take no typing: nothing would store it.
  const QString before = F().Oxide(1)->text();
  Type(F().Oxide(1), "12");
  EXPECT_EQ(F().Oxide(1)->text(), before);
  Type(F().Trace(1), "12");
  EXPECT_EQ(M().col.TraceGas(1, 1), 0.0);
}

TEST_F(ViewNodeTest, PagingReachesTheLastNodeAndNormalisesOnlyAShownComposition) {
  // Starting at 299 takes one click to the last node; the second click must stay at 300 and not
  // run past the column.
  Column(300);
  M().fields.ViewNodeForm.ViewedNode = 299;
  Open();
  Click("cmdNextNode");
  EXPECT_EQ(F().Misc(0)->text(), "300");
  Click("cmdNextNode");
  EXPECT_EQ(F().Misc(0)->text(), "300");

  Column(5);
  M().col.SolidOxide(2, 1) -= 0.002;  // solid total 99.998
  M().fields.ViewNodeForm.ViewedNode = 2;
  UpdateViewNode(M());
  Click("cmdNextNode");  // bulk view: the solid stays
  EXPECT_EQ(F().Misc(0)->text(), "3");
  EXPECT_DOUBLE_EQ(M().col.SolidOxide(2, 1), 50.0 - 0.002);
  // The solid view now shows node 3, so its total is spoiled too. Leaving it with Previous scales
  // that node back to 100 before the window moves on to node 2.
  View(NodeView::Solid);
  M().col.SolidOxide(3, 1) -= 0.002;
  UpdateViewNode(M());
  Click("cmdPrevious");  // solid view: normalised first
  double s = 0;
  for (int i = 1; i <= 15; ++i) s += M().col.SolidOxide(3, i);
  EXPECT_NEAR(s, 100.0, 1e-9);
  EXPECT_EQ(F().Misc(0)->text(), "2");
}

TEST_F(ViewNodeTest, NodeBoxRefusesWithoutABeep) {
  Column(5);
  Open();
  // Just below the range, just above it, and a number too large for a 16-bit integer: each
  // restores "1" and gives exactly one message.
  for (const char* typed : {"0", "6", "70000"}) {
    Type(F().Misc(0), QString::fromLatin1(typed));
    EXPECT_EQ(F().Misc(0)->text(), "1") << typed;
    EXPECT_EQ(Messages(), QStringList{"Illegal value entered!"}) << typed;
  }
  EXPECT_EQ(prompts.beeps, 0);
  // A fraction is rounded to the nearest node, so 3.6 selects node 4.
  Type(F().Misc(0), "3.6");
  EXPECT_EQ(F().Misc(0)->text(), "4");
  EXPECT_EQ(M().fields.ViewNodeForm.ViewedNode, 4);
}

TEST_F(ViewNodeTest, EditsStoreIntoTheNode) {
  Column(5);
  Open();
  // An emptied box counts as 0; the box is in Celsius and the column in kelvin, hence 273.15.
  Type(F().Misc(1), "");
  EXPECT_DOUBLE_EQ(M().col.Temperature(1), 273.15);
  EXPECT_EQ(F().Misc(1)->text(), "0.00");
  Type(F().Misc(6), "0");  // a zero solid density ends nothing
  UpdateViewNode(M());
  // Discards whatever was told so far, so that the check after the refused oxide sees that one
  // message alone.
  Messages();

  // PhaseMass holds running sums: 10, 25, 30 at first. Raising slot 2 from 15 to 17 must lift
  // every later sum by 2, giving 27 at slot 2 and 32 up to slot 10, and the total goes from 32 to
  // 34.
  Type(F().Phase(2), "17");
  EXPECT_DOUBLE_EQ(M().col.PhaseMass(1, 2), 27);
  EXPECT_DOUBLE_EQ(M().col.PhaseMass(1, 10), 32);
  EXPECT_EQ(F().PhaseTotal()->text(), "34.00");
  // Empty means a mass of 0, so the sum at slot 3 falls to that of slot 2, which is 27.
  Type(F().Phase(3), "");
  EXPECT_DOUBLE_EQ(M().col.PhaseMass(1, 3), 27);

  View(NodeView::Solid);
  // A negative oxide is refused and the stored 1.5 stays, whereas the zero typed below is a valid
  // amount.
  Type(F().Oxide(2), "-1");
  EXPECT_EQ(Messages(), QStringList{"Illegal value entered!"});
  EXPECT_DOUBLE_EQ(M().col.SolidOxide(1, 2), 1.5);
  Type(F().Trace(5), "0");
  EXPECT_EQ(M().col.TraceSolid(1, 5), 0.0);
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(ViewNodeTest, NormalizeTheLiquid) {
  Column(5);
  Open();
  View(NodeView::Liquid);
  EXPECT_EQ(F().OxideTotal()->text(), "100.000");
  // Raises the total by 10 to 110, so Normalize multiplies every oxide by 100/110: 60 becomes
  // 54.55 and 15.98 becomes 14.53.
  Type(F().Oxide(1), "60");
  EXPECT_EQ(F().OxideTotal()->text(), "110.000");
  Click("cmdNormalize");
  EXPECT_EQ(F().OxideTotal()->text(), "100.000");
  EXPECT_NEAR(M().col.LiqOxide(1, 1), 60 * 100 / 110.0, 1e-9);
  EXPECT_NEAR(M().col.LiqOxide(1, 3), 15.98 * 100 / 110.0, 1e-9);
  // Recomputed from the liquid model: a silicate melt of about 2.3-2.8 g/cm3
  // (stored x 10), a positive entropy, a viscosity other than the 1 set.
  EXPECT_GT(M().col.LiqDensity(1), 20);
  EXPECT_LT(M().col.LiqDensity(1), 30);
  EXPECT_NE(M().col.LiqDensity(1), 27);
  EXPECT_NE(M().col.SLiq(1), 1.5);
  EXPECT_NE(M().col.LiqViscosity(1), 1);
  EXPECT_FALSE(M().flags.ErrorFlag);
}

TEST_F(ViewNodeTest, EnterOrders) {
  Column(5);
  Open();
  // The oxide boxes are disabled in the bulk view and could not take the focus that the checks
  // below expect.
  View(NodeView::Liquid);
  TypeEnter(F().Misc(0), "2");
  EXPECT_EQ(F().Misc(0)->text(), "2");
  EXPECT_TRUE(F().Misc(0)->hasFocus());
  TypeEnter(F().Misc(0), "9");  // refused: the Enter goes nowhere
  EXPECT_EQ(F().Misc(0)->text(), "2");
  EXPECT_EQ(Messages(), QStringList{"Illegal value entered!"});
  TypeEnter(F().Misc(0), "1");
  TypeEnter(F().Misc(9), "0.1");
  EXPECT_TRUE(F().Oxide(1)->hasFocus());
  // Enter climbs the phase slots from 3 to 2, and from slot 0 it leaves for the oxides.
  TypeEnter(F().Phase(3), "5");
  EXPECT_TRUE(F().Phase(2)->hasFocus());
  TypeEnter(F().Phase(0), "2");
  EXPECT_TRUE(F().Oxide(1)->hasFocus());
  TypeEnter(F().Gas(3), "0");
  EXPECT_TRUE(F().Gas(4)->hasFocus());
  // Under the three-species gas model box 4 is grey, so Enter in box 3 skips on to the oxides.
  M().db.phases.NumEndMembers(29) = 3;
  UpdateViewNode(M());
  TypeEnter(F().Gas(3), "0");
  EXPECT_TRUE(F().Oxide(1)->hasFocus());
  TypeEnter(F().Oxide(15), "0");
  EXPECT_TRUE(F().Trace(1)->hasFocus());
}

TEST_F(ViewNodeTest, RepairButtonsLog) {
  Column(5);
  Open();
  // Node 3 lies between two neighbours and node 1 at the end, so the same button logs two
  // different texts.
  Type(F().Misc(0), "3");
  Click("cmdInterpolate");
  Type(F().Misc(0), "1");
  Click("cmdInterpolate");
  const std::string log = program_->host().EventLogText();
  EXPECT_NE(log.find("Interpolating probelm node: 3"), std::string::npos) << log;
  EXPECT_NE(log.find("Extrapolating problem node: 1"), std::string::npos) << log;
  // Makes node 5 differ from its neighbour, so that the 1400 found in node 4 can only have come
  // from the copy.
  M().col.Temperature(5) = 1400;
  Type(F().Misc(0), "4");
  Click("cmdUseNext");
  EXPECT_DOUBLE_EQ(M().col.Temperature(4), 1400);
}

}  // namespace
}  // namespace zelvane::ui
