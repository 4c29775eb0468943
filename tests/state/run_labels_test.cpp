/*
 * Checks the main window's run labels: how a duration picks its unit, and what FillRunLabels
 * writes at the start of a run. The second test sets up the inputs in cm, seconds and cm/s,
 * chooses the run constraint, fills the labels once and compares them in the units shown. Each
 * case has its own model, so no label carries over.
 */
#include "state/run_labels.h"

#include <gtest/gtest.h>

#include "state/field_rules.h"
#include "support/test_model.h"

namespace zelvane {
namespace {

TEST(RunLabels, DurationsUpToAYearInDaysThenInYears) {
  // Exactly 365 days (31536000 s) still counts as days; one second more switches to years.
  EXPECT_EQ(DurationLabelText(31536000.0, "Time step").caption, "Time step (days):");
  EXPECT_EQ(DurationLabelText(31536000.0, "Time step").value, "365.0000");
  EXPECT_EQ(DurationLabelText(31536001.0, "Total time").caption, "Total time (yrs):");
  EXPECT_EQ(DurationLabelText(31536001.0, "Total time").value, "1.0000");
  // 9000 / 86400 = 0.10417 days, rounded to four places.
  EXPECT_EQ(DurationLabelText(9000.0, "Time step").value, "0.1042");
}

TEST(RunLabels, StartUpGasVelocityAndLabels) {
  struct Case {
    const char* parameter;
    bool infiltration;
    const char* label;
    const char* tip;
    const char* label5Tip;
  };
  const char* flux = "V(water) = fluxrate * Vwater parameter";
  const char* characteristic = "V(water) = characteristic velocity * Vwater parameter";
  const Case cases[] = {
      {"-2", true, "1.728000", flux, flux},                        // |v| times the flux 1e-5 cm/s
      {"-2", false, "-0.172800", characteristic, characteristic},  // signed v times 1e-6 cm/s
      {"0", true, "0.00E+00", "V(water) = 0.00 nodes per iteration", characteristic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parameter) + (c.infiltration ? " infiltration" : " compaction"));
    testing::TestModel t;
    Model& m = t.model;
    m.col.NumNodes = 4;
    m.col.NodeSpacing = 250;
    m.settings.infiltration.FluxRate = 1e-5;
    m.settings.boundary.TopCoolRate = 1.0 / 86400;
    m.settings.boundary.TimeStep = 31536000.0 + 1;
    m.fields.CompactForm.lblVelocity = "1.00E-06";
    // A refused text would leave the loaded parameter in place and make the case test something
    // else, so the test stops here.
    ASSERT_TRUE(m.fields.MiscForm.tbInput(12).Set(c.parameter));
    SetOption(m, c.infiltration ? RunConstraintOption::Infiltrate : RunConstraintOption::Compact, true);
    FillRunLabels(m);
    const auto& f = m.fields.MainForm;
    EXPECT_EQ(f.lblVwater, c.label);
    EXPECT_EQ(f.lblVwaterToolTip, c.tip);
    EXPECT_EQ(f.Label5ToolTip, c.label5Tip);
    EXPECT_EQ(f.lblSteps, "4");
    // 4 nodes x 250 cm = 1000 cm, shown as 10 m.
    EXPECT_EQ(f.lblLength, "10.0000");
    // The flux label ignores the parameter and the constraint: 1E-05 x 86400 = 0.864 cm/day in all
    // cases; only its colour changes.
    EXPECT_EQ(f.lblFluxRate, "0.864000");
    EXPECT_EQ(f.lblFluxRateForeColor, c.infiltration ? kRed : (Rgb{125, 125, 125}));
    EXPECT_EQ(f.lblTStepLabel, "Time step (yrs):");
    EXPECT_EQ(f.lblTTimeLable, "Total time (days):");
    EXPECT_EQ(f.lblTotalTime, "0.0000");
    EXPECT_EQ(f.lblTopCoolRate, "1.00000");
    EXPECT_EQ(f.lblBottomCoolRate, "0.00000");
    EXPECT_EQ(f.lblIteration, "0");
    EXPECT_EQ(f.lblInflation, "Inactive");
    EXPECT_GE(t.host.labelRefreshes, 1);
  }
}

}  // namespace
}  // namespace zelvane
