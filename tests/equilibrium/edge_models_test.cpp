// Whole minimisations under the non-simple spinel and the eight-component
// pyroxene: short paths; the long ones are in tests/equilibrium/long/.
#include "edge_models_path.h"

namespace zelvane {
namespace {

// The non-simple spinel at 1 kbar, warm from 1500 K down to 1250 K in steps
// of 10 K: spinel enters within the first four points and the path
// converges at every point but at most one (it failed at 20 of 26 points
// when a failed spinel search left the count at 8 while the minimiser held
// 5 variables, and then at 14 through fits that started and searched
// outside the model's range).
// With "Show All Errors" checked and Yes to every question, a failed
// composition search asks at most once per minimisation (the low-Ca
// pyroxene's searches fail below 1320 K; one minimisation asked up to 540
// times).
TEST_F(EdgeModelsPath, NonSimpleSpinelWarmPath) {
  Use(1, false);
  m.flags.PauseOnError = true;
  tm.host.defaultAnswer = true;
  double spinelFrom = 0.0;
  const int failed = Path(1500.0, 10.0, 26, 1000.0, [&](double T, bool ok) {
    if (ok && spinelFrom == 0.0 && Present(7)) spinelFrom = T;
    EXPECT_LE(tm.host.questions.size(), 1u) << T;
    tm.host.questions.clear();
  });
  EXPECT_LE(failed, 1);
  EXPECT_GE(spinelFrom, 1470.0);
  EXPECT_TRUE(Present(7));
  EXPECT_FALSE(m.flags.AbortRun);
}

// Cold starts converge with spinel and leave no saturated phase out. Below
// 1325 K the liquid that the first phases leave lies inside its spinodal
// (the constrained Newton target was a saddle point of the step's quadratic
// model, the step dissolved the strongly supersaturated spinel that had
// just entered, and the run ended with a negative liquid component after
// 2233 passes at 1275 K). At 1250 K spinel then left the assemblage and,
// as the phase removed last, could not enter again: the run converged with
// spinel left out at -21 kJ/mol.
TEST_F(EdgeModelsPath, NonSimpleSpinelColdStart) {
  Use(1, false);
  for (double T : {1325.0, 1275.0, 1250.0}) {
    ColdStart();
    EXPECT_TRUE(Minimise(T, 1000.0)) << T << Log();
    EXPECT_TRUE(Present(7)) << T;
    EXPECT_GT(LeftOutAffinity(), -20.0) << T;
  }
}

// The simple models on the warm path at 1 kbar: every point converges and
// leaves no saturated phase out. At 1300 K the low-Ca pyroxene left the
// assemblage and, as the phase removed last, was barred from it: the
// result left it out at -276 J/mol.
TEST_F(EdgeModelsPath, RemovedPhaseEntersAgain) {
  Use(1, true);
  const int failed = Path(1500.0, 10.0, 21, 1000.0, [&](double T, bool ok) {
    if (ok) {
      EXPECT_GT(LeftOutAffinity(), -20.0) << T;
    }
  });
  EXPECT_EQ(failed, 0) << Log();
  EXPECT_TRUE(Present(4));
}

// The eight-component pyroxene at 5 kbar: supersaturated at 1550 K against
// the liquid left by spinel at 1555 K, the pyroxene enters, and the next
// point converges with it (no pyroxene ever entered while buffonite's
// residual held every fit off its solution).
TEST_F(EdgeModelsPath, EightComponentPyroxeneEnters) {
  Use(3, true);
  bool entered = false;
  const int failed = Path(1555.0, 5.0, 3, 5000.0,
                          [&](double, bool ok) { entered = entered || (ok && (Present(4) || Present(5))); });
  EXPECT_EQ(failed, 0) << Log();
  EXPECT_TRUE(entered);
  EXPECT_TRUE(Present(4) || Present(5));
}

// The quadrilateral pyroxene at 5 kbar from the liquidus down to 1507 K:
// where the low-Ca pyroxene enters (1512 K) and the high-Ca pyroxene, once
// present beside it, collapses onto its composition and is left out at
// -25.8 J/mol (returned as converged before), every point lies within the
// minimiser's thresholds or is flagged with a report naming the phase.
TEST_F(EdgeModelsPath, QuadrilateralPyroxeneNearTheLiquidus) {
  const std::vector<double> flagged = ThresholdPath(2, 25);
  ASSERT_LE(flagged.size(), 1u);
  if (!flagged.empty()) {
    EXPECT_EQ(flagged[0], 1507.0);
    EXPECT_NE(reports[0].find("Phase HiCaPyroxene left out at -"), std::string::npos) << reports[0];
  }
}

}  // namespace
}  // namespace zelvane
