/*
 * Checks the texts the dialogs hold and the rules that run when one of their controls changes. A
 * test puts a text or option into the fields, a setter or click handler carries it into the
 * settings, flags or run values, and the test reads these back with the labels, colours and boxes
 * that follow. The plain tests build their own fields or options, while the fixture's tests work
 * on a model with the database loaded and five nodes. Steps within a test build on one another, so
 * inputs must be in place before the handler that reads them runs.
 */
#include "state/field_store.h"

#include <gtest/gtest.h>

#include "database/database.h"
#include "state/field_rules.h"
#include "state/sys_error.h"
#include "support/test_model.h"

namespace zelvane {
namespace {

TEST(FieldText, RefusesCommasAndLineBreaks) {
  FieldText t("0.60");
  EXPECT_TRUE(t.Set("1.5e3"));
  for (const char* bad : {"1,5", ",", "a\r", "b\nc"}) {
    // A refused text leaves the last accepted one in place, so each bad text is tried against the
    // same "1.5e3".
    EXPECT_FALSE(t.Set(bad)) << bad;
    EXPECT_EQ(t.Text(), "1.5e3");
  }
  // Set does not ask for a number: words and outer spaces pass, so code that needs a number has to
  // test the text itself.
  EXPECT_TRUE(t.Set(" Mass - Phases "));
  // The constructor has no result to return, so it throws where Set would answer false.
  EXPECT_THROW(FieldText("1,5"), ModelError);
}

TEST(FieldStore, DialogsNeverShownHaveTheirLoadedFields) {
  FieldStore f;
  EXPECT_EQ(f.MiscForm.tbInput(1).Text(), "1.00E-02");  // the load handler's check
  EXPECT_EQ(f.MiscForm.tbInput(9).Text(), "0.10");
  EXPECT_EQ(f.MiscForm.tbInput(14).Text(), "1");
  EXPECT_TRUE(f.MiscForm.optionLocal && f.MiscForm.optionDisplace);
  EXPECT_EQ(f.ExcludeForm.Check(8), kGreyed);
  EXPECT_EQ(f.ExcludeForm.Check(1), kUnchecked);
  EXPECT_EQ(f.BigDform.chkOption(4), kGreyed);
  EXPECT_EQ(f.PartitionCoefsForm.chkDisableBigD, kChecked);
  EXPECT_EQ(f.MainForm.chkSkipInterpolate, kChecked);
  EXPECT_EQ(f.InflationForm.tbInput(3).Text(), "3");
  EXPECT_EQ(f.SetupDiffusionForm.txtbxOxide(31).Text(), "1.00E-07");
  // The farfield texts come from the Misc dialog's fields, the thickness from box 14 checked
  // above; they are handed on as text, not as numbers.
  const FarfieldFields ff = MiscFarfield(f);
  EXPECT_EQ(ff.Thickness, "1");
  EXPECT_EQ(ff.TTop, "800.00");
  EXPECT_EQ(ff.TBottom, "800.00");
}

TEST(CompactForm, ScalesOfTheLoadTexts) {
  CompactFormFields f;  // grain radius 0.3 mm, 5E14 and 11 Pa s, K0 0.0015, 0.3 g/cm3
  // The three labels agree with one another: 78.33 m in 25,127.74 days is 7833 cm in 2.171E9 s, or
  // 3.61E-06 cm/s.
  EXPECT_EQ(f.lblLengthScale, "78.33");
  EXPECT_EQ(f.lblTimeScale, "25,127.74");
  EXPECT_EQ(f.lblVelocity, "3.61E-06");
  // The velocity equals the label's three digits to double precision, so it carries the label's
  // rounding.
  EXPECT_DOUBLE_EQ(*CompactionVelocity(f), 3.61e-6);

  f.txtbxInput(4).Set("0");  // no liquid viscosity: length and velocity divide by it
  CompactForm_SetScaledValues(f);
  EXPECT_EQ(f.lblLengthScale, "");
  // The time scale grows with the square root of the liquid viscosity, so zero gives a printable 0
  // here while the other two scales go blank.
  EXPECT_EQ(f.lblTimeScale, ".00");
  EXPECT_EQ(f.lblVelocity, "");
  // A blank velocity label yields no value rather than 0, so callers must test the result before
  // using it.
  EXPECT_FALSE(CompactionVelocity(f));
  f.txtbxInput(4).Set("11.0");
  f.txtbxInput(6).Set("");  // the density difference enters time and velocity only
  CompactForm_SetScaledValues(f);
  EXPECT_EQ(f.lblLengthScale, "78.33");
  EXPECT_EQ(f.lblVelocity, "");
}

// Gives each test a fresh model with the thermodynamic database loaded and a column of five nodes.
class FieldRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadDatabase(m().db, m().settings.thermo, m().program, [] { return 2.2e-16; });
    // The node count has to be set before DimensionArrays, which sizes the column's arrays; the
    // tests use nodes up to 5.
    m().col.NumNodes = 5;
    DimensionArrays(m());
  }
  Model& m() { return t_.model; }
  testing::TestModel t_;
};

TEST_F(FieldRulesTest, RunConstraintSetsTheGasVelocityLabel) {
  auto& main = m().fields.MainForm;
  m().fields.CompactForm.lblVelocity = "1.00E-06";
  m().fields.MiscForm.tbInput(12).Set("1");
  // The click handler reads the velocity label and the parameter, so both are set before the
  // button.
  SetOption(m(), RunConstraintOption::Compact, true);
  EXPECT_FALSE(main.optionInfiltrate);
  // The label is in cm/day and VGas in cm/s: 1E-06 x 1 x 86400 = 0.086400.
  EXPECT_EQ(main.lblVwater, "0.086400");
  EXPECT_EQ(main.lblFluxRateForeColor, (Rgb{125, 125, 125}));
  EXPECT_EQ(main.Label5ToolTip, "V(water) = characteristic velocity * Vwater parameter");
  EXPECT_DOUBLE_EQ(m().run.VGas, 1e-6);

  struct Case {
    const char* velocity;
    const char* parameter;
    const char* label;
  } cases[] = {{"1.00E-09", "1", "8.64E-05"}, {"1.00E-06", "0", "0.00E+00"}, {"1.00E-06", "-2", "-0.172800"}};
  for (const auto& c : cases) {
    m().fields.CompactForm.lblVelocity = c.velocity;
    m().fields.MiscForm.tbInput(12).Set(c.parameter);
    // The handler is called directly because Compact is already set and SetOption would then skip
    // it.
    MainForm_optionCompact_Click(m());
    EXPECT_EQ(main.lblVwater, c.label) << c.velocity << " " << c.parameter;
  }

  // Infiltration: the flux times the parameter, the red flux label.
  m().settings.infiltration.FluxRate = 1.0 / 86400;
  m().fields.MiscForm.tbInput(12).Set("2");
  SetOption(m(), RunConstraintOption::Infiltrate, true);
  EXPECT_TRUE(main.optionInfiltrate && !main.optionCompact);
  // A flux of 1/86400 cm/s is 1 cm/day, so the parameter 2 gives 2.000000.
  EXPECT_EQ(main.lblVwater, "2.000000");
  EXPECT_EQ(main.lblFluxRateForeColor, kRed);
  EXPECT_EQ(main.lblVwaterToolTip, "V(water) = fluxrate * Vwater parameter");

  // Setting a button that is already set runs no handler.
  main.lblVwater = "unchanged";
  SetOption(m(), RunConstraintOption::Infiltrate, true);
  EXPECT_EQ(main.lblVwater, "unchanged");

  // A velocity that overflows, in cm/s (1E300 x 1E10) or only in cm/day
  // (1E300 x 1E5 x 86400), raises "Overflow" and changes neither the label
  // nor VGas.
  for (double flux : {1e10, 1e5}) {
    m().settings.infiltration.FluxRate = flux;
    m().fields.MiscForm.tbInput(12).Set("1E300");
    try {
      MainForm_optionInfiltrate_Click(m());
      ADD_FAILURE() << flux;
    } catch (const SysError& e) {
      EXPECT_EQ(e.Kind(), SysErrorKind::Overflow);
    }
    EXPECT_EQ(main.lblVwater, "unchanged");
    // This is the velocity left by the infiltration click above, 1/86400 x 2; the overflow must be
    // noticed before anything is stored.
    EXPECT_DOUBLE_EQ(m().run.VGas, 2.0 / 86400);
  }
}

TEST_F(FieldRulesTest, OptionGroupsAndTheirLabels) {
  auto& misc = m().fields.MiscForm;
  SetOption(m(), CrystalOption::Drip, true);
  EXPECT_TRUE(misc.OptionDrip && !misc.optionLocal && !misc.optionBottomAccum);
  EXPECT_EQ(m().fields.MainForm.lblSettling, "Drip");
  // Drip shades box 0 and leaves box 13 white; bottom accumulation does the reverse.
  EXPECT_EQ(misc.tbInputBackColor(0), kMiscShaded);
  EXPECT_EQ(misc.tbInputBackColor(13), kWhite);
  SetOption(m(), CrystalOption::BottomAccum, true);
  EXPECT_EQ(m().fields.MainForm.lblSettling, "Xtl settling");
  EXPECT_EQ(misc.tbInputBackColor(0), kWhite);
  EXPECT_EQ(misc.tbInputBackColor(13), kMiscShaded);
  SetOption(m(), CrystalOption::BottomAccum, false);  // cleared, no handler
  // Clearing a button sets no other, so the group can end with none chosen while the main window
  // keeps its last caption.
  EXPECT_FALSE(misc.optionBottomAccum || misc.OptionDrip || misc.optionLocal);
  EXPECT_EQ(m().fields.MainForm.lblSettling, "Xtl settling");

  SetOption(m(), MixingOption::Mix, true);
  EXPECT_EQ(m().fields.MainForm.lblMixing, "Mixed");
  SetOption(m(), MixingOption::Displace, true);
  EXPECT_EQ(m().fields.MainForm.lblMixing, "Displace");
  EXPECT_FALSE(misc.optionMix);
}

TEST_F(FieldRulesTest, ExcludedPhaseGroupsKeepOneAllowed) {
  auto& box = m().fields.ExcludeForm.Check;
  const auto& excluded = m().settings.thermo.Excluded;
  // Spinel and Mt-Usp both excluded; clearing Spinel leaves Mt-Usp excluded,
  // clearing Mt-Usp then excludes Spinel again.
  SetExcludeCheck(m(), 7, kChecked);
  SetExcludeCheck(m(), 13, kChecked);
  SetExcludeCheck(m(), 7, kUnchecked);
  EXPECT_FALSE(excluded(7));
  EXPECT_TRUE(excluded(13));
  SetExcludeCheck(m(), 13, kUnchecked);
  EXPECT_FALSE(excluded(13));
  EXPECT_TRUE(excluded(7));
  // The rule updates the box along with the flag, so the dialog shows the exclusion the program
  // made by itself.
  EXPECT_EQ(box(7), kChecked);

  // Checking and clearing Rhomb Oxide with all three allowed excludes the other two.
  SetExcludeCheck(m(), 6, kChecked);
  // Checking box 6 alone does not touch its partners; it is the clearing that excludes them.
  EXPECT_FALSE(excluded(12) || excluded(17));
  SetExcludeCheck(m(), 6, kUnchecked);
  EXPECT_TRUE(excluded(12) && excluded(17));
  EXPECT_FALSE(excluded(6));

  // Boxes 8 and 9 take no effect on the flags.
  m().settings.thermo.Excluded(8) = true;
  SetExcludeCheck(m(), 8, kUnchecked);
  EXPECT_TRUE(excluded(8));

  // The option dialog's captions follow at once.
  EXPECT_EQ(m().fields.OptionsForm.chkPhaseForeColor(7), kRed);
  EXPECT_EQ(m().fields.OptionsForm.chkPhaseForeColor(13), kBlack);
  // A value that is no check state and a box number out of range raise different error types,
  // which callers must catch separately.
  EXPECT_THROW(SetExcludeCheck(m(), 3, 5), ModelError);
  EXPECT_THROW(SetExcludeCheck(m(), 39, kChecked), SysError);
}

TEST_F(FieldRulesTest, BigDPyroxeneOptionsAreAlternatives) {
  const auto& use = m().settings.trace.UseBigD;
  auto& f = m().fields.BigDform;
  SetBigDOption(m(), 9, kChecked);
  EXPECT_TRUE(use(9));
  EXPECT_EQ(f.chkOption(10), kUnchecked);
  // Clearing one option of a pair turns its partner on, so the pair 9 and 10 is not left without a
  // choice.
  SetBigDOption(m(), 9, kUnchecked);
  EXPECT_EQ(f.chkOption(10), kChecked);
  EXPECT_TRUE(use(10));
  EXPECT_FALSE(use(9));
  EXPECT_EQ(f.txtbxTiBackColor(1), kWhite);
  SetBigDOption(m(), 14, kChecked);
  EXPECT_EQ(f.chkOption(13), kUnchecked);
  // The Ti box opens with option 14 and is shaded again once option 13 replaces it.
  EXPECT_EQ(f.txtbxTiBackColor(3), kWhite);
  SetBigDOption(m(), 13, kChecked);
  EXPECT_FALSE(use(14));
  EXPECT_EQ(f.txtbxTiBackColor(3), kBigDShaded);

  // Slot 0 follows the disable box itself: checked gives true.
  SetDisableBigDCheck(m(), kUnchecked);
  EXPECT_FALSE(use(0));
  SetDisableBigDCheck(m(), kChecked);
  EXPECT_TRUE(use(0));
}

TEST_F(FieldRulesTest, PauseOnErrorAndInflationSwitch) {
  SetPauseOnErrorBox(m(), kChecked);
  EXPECT_TRUE(m().flags.PauseOnError);
  // A greyed box counts as not checked.
  SetPauseOnErrorBox(m(), kGreyed);
  EXPECT_FALSE(m().flags.PauseOnError);

  auto& f = m().fields.InflationForm;
  f.tbInput(3).Set("9");  // outside the five nodes
  f.optFillCenter = true;
  SetInflateCheck(m(), kChecked);
  EXPECT_EQ(m().fields.MainForm.lblInflation, "Active");
  // The centre is half the node count, 5 / 2 = 2.5, so the node text need not be a whole number.
  EXPECT_EQ(f.tbInput(3).Text(), "2.5");  // the centre of five nodes
  f.tbInput(3).Set("abc");
  f.optFillTop = true;
  SetInflateCheck(m(), kUnchecked);
  EXPECT_EQ(m().fields.MainForm.lblInflation, "Inactive");
  // Switching inflation off checks the node text too: "abc" is no number, so the top node, 5,
  // replaces it.
  EXPECT_EQ(f.tbInput(3).Text(), "5");
  f.tbInput(3).Set("4");
  InflationForm_chkInflate_Click(m());
  // A node within the column is left as typed, whatever the fill option says.
  EXPECT_EQ(f.tbInput(3).Text(), "4");
}

TEST_F(FieldRulesTest, OptionsDisplayRepairsThePyroxeneModel) {
  auto& options = m().settings.thermo;
  options.PyxModel = 0;
  options.SimpleModel(7) = false;
  options.Excluded(2) = true;
  OptionsForm_UpdateDisplay(m());
  const auto& f = m().fields.OptionsForm;
  // No button stands for model 0, so the refresh writes 1 back into the settings: updating the
  // display can change the options.
  EXPECT_EQ(options.PyxModel, 1);
  EXPECT_TRUE(f.optPyx(1) && !f.optPyx(2) && !f.optPyx(3));
  EXPECT_EQ(f.chkPhase(7), kUnchecked);
  EXPECT_EQ(f.chkPhase(29), kChecked);
  EXPECT_EQ(f.chkPhaseForeColor(2), kRed);
  options.PyxModel = 3;
  // Changing the setting does not move the buttons; they follow at the next refresh.
  OptionsForm_UpdateDisplay(m());
  EXPECT_TRUE(f.optPyx(3));
}

// Switch 5 decides: when set, the model becomes 1; when clear, 2 and 3 stay and other values
// become 2. Switch 4 has no say in the model and is cleared in each case.
TEST(ReconcilePyroxeneModel, SavedSwitchesDecide) {
  struct Case {
    bool simple4, simple5;
    int pyxBefore, pyxAfter;
  } cases[] = {
      {false, true, 0, 1},  {false, true, 3, 1},  {true, true, 2, 1},    // simple clinopyroxene: model 1
      {false, false, 0, 2}, {false, false, 1, 2}, {false, false, 7, 2},  // a full model, quadrilateral
      {false, false, 3, 3}, {true, false, 2, 2},                         // a full model chosen earlier stays
  };
  for (const auto& c : cases) {
    ThermoOptions o;
    o.SimpleModel(4) = c.simple4;
    o.SimpleModel(5) = c.simple5;
    o.PyxModel = c.pyxBefore;
    ReconcilePyroxeneModel(o);
    EXPECT_EQ(o.PyxModel, c.pyxAfter) << c.simple5 << " " << c.pyxBefore;
    EXPECT_FALSE(o.SimpleModel(4));
    EXPECT_EQ(o.SimpleModel(5), c.simple5);
  }
}

TEST_F(FieldRulesTest, BulkRefillAppliesItsDefaults) {
  ColumnState& c = m().col;
  c.ColumnLengthV.reset();
  c.InitialTemperature(5) = 0.0;    // not set yet: the default
  c.InitialTemperature(1) = 500.0;  // wrong: kept for the run to refuse
  c.InitialTemperature(3) = 1200.0;
  m().settings.infiltration.TInfiltrant = 0.0;
  m().settings.boundary.PressureTop = -1.0;
  c.InputBulkOxide(3, kSiO2) = 48.0;
  c.InputBulkOxide(3, kMgO) = 50.0;
  c.TraceBulkInit(3, 2) = 0.0;
  c.TraceBulkInit(3, 3) = 4.5;
  // The dialog shows one node at a time, so the composition and trace values above are given to
  // node 3.
  m().fields.BulkForm.ShownNode = 3;
  BulkForm_UpdateFields(m());
  const auto& f = m().fields.BulkForm;
  EXPECT_DOUBLE_EQ(ValueOf(c.ColumnLengthV), 1.0);
  // The missing length becomes 1 cm, which five nodes divide into 0.2 cm each.
  EXPECT_DOUBLE_EQ(c.NodeSpacing, 0.2);
  EXPECT_DOUBLE_EQ(c.InitialTemperature(5), 873.15);
  EXPECT_DOUBLE_EQ(c.InitialTemperature(1), 500.0);
  EXPECT_DOUBLE_EQ(m().settings.infiltration.TInfiltrant, 873.15);
  EXPECT_DOUBLE_EQ(m().settings.boundary.PressureTop, 1.0);
  // The replacement goes into the column's own data, not just into the text shown.
  EXPECT_EQ(c.TraceBulkInit(3, 2), 1.0);  // 0 is stored as 1
  EXPECT_EQ(f.txtbxTraceBulk(3), "4.50");
  // Temperatures are stored in K and shown in Celsius: 1200 - 273.15 = 926.85.
  EXPECT_EQ(f.tbInput(0), "926.85");
  EXPECT_EQ(f.tbInput(2), "0.0100");
  EXPECT_EQ(f.tbInput(3), "600.00");
  EXPECT_EQ(f.txtbxOxBulk(1), "48.000");
  EXPECT_EQ(f.lblTotal, "98.00");
  // The length is stored in cm and shown in m, so 1 cm reads 0.0100.
  EXPECT_EQ(m().fields.MainForm.lblLength, "0.0100");

  // A shown node beyond the column comes back into it.
  m().fields.BulkForm.ShownNode = 9;
  BulkForm_UpdateFields(m());
  EXPECT_EQ(m().fields.BulkForm.ShownNode, 5);
}

}  // namespace
}  // namespace zelvane
