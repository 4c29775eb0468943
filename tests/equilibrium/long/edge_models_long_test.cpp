// The long cooling paths under the quadrilateral and eight-component
// pyroxenes (minutes each). Built and registered only with
// -DZELVANE_LONG_TESTS=ON (CTest label "long").
#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "edge_models_path.h"

namespace zelvane {
namespace {

// The eight-component pyroxene at 5 kbar from above the liquidus (1630 K)
// down 200 K in steps of 5 K: every point converges (no flag, the bulk
// held), and no point leaves the pyroxene out where it is saturated
// (affinity below -10 J/mol) unless it is the phase removed last. (The two
// pyroxenes of a homogeneous pair share one composition; one of them
// present is the pyroxene.)
TEST_F(EdgeModelsPath, EightComponentPyroxenePath) {
  Use(3, true);
  band = false;  // the steps end on their length: a present pyroxene may read tens of J/mol off
  double entered = 0.0;
  const int failed = Path(1630.0, 5.0, 41, 5000.0, [&](double T, bool ok) {
    if (!ok) return;
    if (entered == 0.0 && (Present(4) || Present(5))) entered = T;
    if (Present(4) || Present(5)) return;
    for (int p : {4, 5}) {
      if (p != ws.gmin.LastRemoved) {
        EXPECT_GE(ws.phase.PhaseAffinity(p), -10.0) << T << " K, " << p;
      }
    }
  });
  EXPECT_EQ(failed, 0);
  EXPECT_GT(entered, 0.0);
  RecordProperty("PyroxeneEntersAt", std::to_string(entered));
}

// The pyroxene benchmark's path, 1473.15 K down in steps of 5 K at 5 kbar,
// 20 points, each warm from the one before (cold after a failure). The
// quadrilateral model failed at 1398.15 K through a negative amount of
// high-Ca pyroxene. The eight-component model failed at 1393.15 K (the
// closing evaluation returned an end-member of the low-Ca pyroxene at
// fraction 0 that the last step's balance held at -3.2e-4 mol, SiO2 off by
// 1.6e-4 mol) and at 1388.15 K, where the steps of spinel, low-Ca pyroxene
// and plagioclase cycled until their count ran out on a point that read the
// pyroxene 284 J/mol off; the pyroxene was removed, the assemblages fell
// apart and the call ended on "Negative amount of phase Olivine" after 2900
// passes. Every point that converges lies within the minimiser's
// thresholds, the others are flagged with a report (ThresholdPath). Four
// points were once returned as converged outside them: under the
// quadrilateral model the low-Ca pyroxene present at 196 J/mol (1463.15 K)
// and 112 J/mol (1398.15 K), both now within them, and at -1141 J/mol
// (1378.15 K), whose steps fall apart once the high-Ca pyroxene enters
// beside it (the bulk not held after 2333 passes, flagged); under the
// eight-component model at -138.9 J/mol (1468.15 K, flagged: its closing
// search after the standard states are evaluated again lands at end-member
// 1 at 0, the passes' at 0.107 and 0.1 J/mol), after which the cold start
// at 1463.15 K leaves plagioclase out at -2443 J/mol (flagged). The rows
// give the points allowed to end flagged.
TEST_F(EdgeModelsPath, PyroxeneBenchmarkPath) {
  const std::pair<int, std::vector<double>> rows[] = {{2, {1378.15}}, {3, {1468.15, 1463.15}}};
  for (const auto& [pyxModel, mayFlag] : rows) {
    for (double T : ThresholdPath(pyxModel, 20, 1473.15)) {
      EXPECT_NE(std::find(mayFlag.begin(), mayFlag.end(), T), mayFlag.end())
          << T << " K flagged, PyxModel " << pyxModel;
    }
  }
}

// The basalt at 5 kbar from its liquidus down 200 K in steps of 5 K, each
// point warm from the one before, under each pyroxene model: a point either
// lies within the minimiser's own thresholds (ThresholdPath) or is flagged
// with a report naming the phase. Before, calls returned states outside
// them as converged: under the quadrilateral model the high-Ca pyroxene
// left out at -25.8 J/mol at 1507 K, under the eight-component model a
// low-Ca pyroxene present at 117 J/mol (1462 K) and at -108 J/mol (1447 K).
// The rows give the points allowed to end flagged: at 1507 K the
// quadrilateral model's two pyroxenes collapse onto one composition as soon
// as both are present (the unmixing test finds no second composition below
// the pair's tangent plane), both fall to -0.0011 mol at -464 J/mol and
// leave, and the high-Ca pyroxene, removed last at -28.7 J/mol, may not
// enter again.
struct ThresholdRow {
  int pyxModel;
  std::vector<double> mayFlag;
};

void PrintTo(const ThresholdRow& row, std::ostream* os) { *os << "PyxModel " << row.pyxModel; }

class FittedPyroxenePath : public EdgeModelsPath, public ::testing::WithParamInterface<ThresholdRow> {};

TEST_P(FittedPyroxenePath, EveryPointWithinTheThresholdsOrFlagged) {
  const ThresholdRow& row = GetParam();
  const std::vector<double> flagged = ThresholdPath(row.pyxModel, 41);
  for (double T : flagged) {
    EXPECT_NE(std::find(row.mayFlag.begin(), row.mayFlag.end(), T), row.mayFlag.end()) << T << " K flagged";
  }
}

INSTANTIATE_TEST_SUITE_P(PyxModels, FittedPyroxenePath,
                         ::testing::Values(ThresholdRow{1, {}}, ThresholdRow{2, {1507.0}}, ThresholdRow{3, {}}),
                         [](const ::testing::TestParamInfo<ThresholdRow>& info) {
                           return "PyxModel" + std::to_string(info.param.pyxModel);
                         });

}  // namespace
}  // namespace zelvane
