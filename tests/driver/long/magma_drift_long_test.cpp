// Long runs of a settled magma with no heat input, wet against dry: the
// 20-node basalt column typed from 1197 C at node 1 to 1150 C at the top at
// 1 kbar, infiltrated by the listed basalt at 1200 C, crystal settling,
// mixing and diffusion, with and without growth from the top by a 1200 C
// magma. Nothing brings the magma heat but the growth, so a wet magma's
// drift (its mean temperature by mass from its start after the initial
// state) follows the dry magma's of the same growth; the vented gas may
// cool it. 500 passes with no failed node equilibration; at passes 200 and
// 500 the wet drift no more than 10 K above the dry one and no more than
// 80 K below it. Measured (dry +4.7/+16.5 K without growth, +8.9/+4.5 K
// with): 1 wt% H2O +3.5/+11.2 K, 2 wt% +4.2/+11.7, 4 wt% +12.0/+12.1,
// 8 wt% -18.1/-8.8, 14 wt% -51.7/-33.3, 4 wt% H2O with 1 wt% CO2
// -5.1/+2.0; with growth 8 wt% -14.4/-17.2, 14 wt% -26.2/-55.4.
//
// What each of the faults below did, measured on this column:
// - The mixing's exchange with the pile-top node moved liquid without its
//   entropy, and the pile-top node held at its temperature took the entropy
//   of the gas it gave off from nowhere: 4 wt% +70.2/+54.6 K, 8 wt%
//   +85.2/+90.7, with growth 8 wt% +267.4/+321.3, 14 wt% +297.7/+315.4.
// - Held only while it held no gas, the node still took the entropy of its
//   first gas: 4 wt% +14.1/+12.8 K, 8 wt% -7.8/+5.8, with 1 wt% CO2
//   +14.1/+5.0, with growth 8 wt% -2.3/+8.8, 14 wt% -31.1/-22.6.
// - The exchange traded the pile-top node's liquid but never its gas: the
//   gas moves at 1e-6 to 3e-5 of a node a pass, so the node kept the gas of
//   the wet mix it took in (35.6 g per 100 g at pass 200, its bulk 38.9 wt%
//   H2O), half the magma's water and with it its entropy: at 14 wt% without
//   growth the magma ended -89.1/-90.8 K, 108 and 107 K below the dry one.
// - The chemical diffusion set each liquid's entropy to that of its new
//   composition at its node's temperature, so the pile-top node's liquid,
//   which takes in the mix at the magma's entropy after its solve, lost the
//   difference from nothing (-16.2 J/K/cm2 over 500 passes at 14 wt%).
// - The pile-top node, held at its own temperature 0.2-0.6 K above the
//   magma's (warmed by conduction from the infiltrated node 1 and the liquid
//   rising from it), made 3.39 J/K/cm2 over passes 201-500 at 1 wt% (dry
//   0.94) bringing the mix it takes in to that temperature, which the
//   mixing handed to the magma: dry +19.3/+16.5 K, 1 wt% +18.9/+28.3, 11.8 K
//   above the dry one at pass 500 (magma_drift_budget_long_test.cpp). Held
//   no warmer than the magma it makes -0.51 J/K/cm2 over those passes.
// - At 1 wt% the bulk of the spinel-rich node 1, written in the liquid's
//   components, holds a negative SiO2 from about pass 390: where it crossed
//   zero (-5.5e-10 mol) the spinel was held to end-members without SiO2 and
//   the node failed once.
//
// The 1 wt% pile stays one node thick (pile top at node 2), so the magma
// sits on the infiltrated bottom node, which the 1200 C infiltrant fills with
// spinel (53 g per 100 g by pass 290 at 2 wt%) and which is solved from its
// own liquid and spinel.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "support/inflation_magma.h"
#include "support/wet_pile_run.h"
#include "transport/column_budget.h"

namespace zelvane {
namespace {

using testing::Program;
using testing::ProgramFolder;

struct DriftCase {
  const char* name;
  double water, co2;  // wt%
  bool growth;
};

struct Drift {
  double at200 = 0.0, at500 = 0.0;  // K
  int failed = 0;                   // node equilibrations
};

// The mean temperature of the magma nodes by mass per unit area.
double MagmaTemperature(const ColumnState& c) {
  double mass = 0.0, sum = 0.0;
  for (int i = c.TopNode + 1; i <= c.NumNodes; ++i) {
    const double gas = c.MassGas(i) > 0.0 ? c.MassGas(i) : 0.0;
    const double a = MassPerAreaPerGram(c, i) * (c.MassLiq(i) + c.MassSolid(i) + gas);
    mass += a;
    sum += a * c.Temperature(i);
  }
  return sum / mass;
}

// Runs the column 500 passes one at a time, counting the failed node
// equilibrations; any other failure ends the run.
Drift RunDrift(double water, double co2, bool growth) {
  Drift d;
  ProgramFolder folder("magma-drift-long");
  Program p;
  Model& m = p.model;
  EXPECT_TRUE(StartUp(m, folder.path));
  testing::SetUpSettledInfiltratedMagma(m, testing::BasaltWithVolatiles(water, co2, 0.0), growth);
  RunServices s = DefaultRunServices();
  const bool started = CmdFindInitial(m, s).Succeeded;
  EXPECT_TRUE(started) << p.host.eventLog;
  if (!started) return d;
  if (growth) testing::FindMagmaProperties(m, 20);
  const double start = MagmaTemperature(m.col);
  for (int pass = 1; pass <= 500; ++pass) {
    p.host.eventLog.clear();
    const int iteration = m.run.Iteration;
    m.fields.MiscForm.tbInput(11).Set(GeneralText((iteration + 0.5) / 1000.0));  // one pass
    const RunOutcome outcome = ZVControl(m, s);
    if (outcome != RunOutcome::IterationLimit || !p.host.questions.empty()) {
      ADD_FAILURE() << "pass " << pass << "\n" << p.host.eventLog;
      return d;
    }
    for (auto at = p.host.eventLog.find("Itr"); at != std::string::npos; at = p.host.eventLog.find("Itr", at + 1))
      ++d.failed;
    if (p.host.eventLog.find("Itr") != std::string::npos) std::printf("PASS %d TopNode %d\n%s\n", pass, m.col.TopNode, p.host.eventLog.c_str());
    if (pass == 200) d.at200 = MagmaTemperature(m.col) - start;
  }
  d.at500 = MagmaTemperature(m.col) - start;
  return d;
}

class MagmaDrift : public ::testing::TestWithParam<DriftCase> {};

TEST_P(MagmaDrift, WetFollowsDry) {
  const DriftCase& w = GetParam();
  const Drift dry = RunDrift(0.0, 0.0, w.growth);
  const Drift wet = RunDrift(w.water, w.co2, w.growth);
  std::printf("%s: drift %+.2f K at pass 200, %+.2f K at 500, %d failed nodes; dry %+.2f, %+.2f K, %d failed\n",
              w.name, wet.at200, wet.at500, wet.failed, dry.at200, dry.at500, dry.failed);
  EXPECT_EQ(wet.failed, 0);
  for (const auto& [wetDrift, dryDrift] : {std::pair{wet.at200, dry.at200}, std::pair{wet.at500, dry.at500}}) {
    EXPECT_LE(wetDrift, dryDrift + 10.0);
    EXPECT_GE(wetDrift, dryDrift - 80.0);
  }
}

void PrintTo(const DriftCase& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const ::testing::TestParamInfo<DriftCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(WetMagmaDriftLong, MagmaDrift,
                         ::testing::Values(DriftCase{"H2O1", 1.0, 0.0, false}, DriftCase{"H2O2", 2.0, 0.0, false},
                                           DriftCase{"H2O4", 4.0, 0.0, false},
                                           DriftCase{"H2O8", 8.0, 0.0, false},
                                           DriftCase{"H2O4CO2", 4.0, 1.0, false},
                                           DriftCase{"H2O14", 14.0, 0.0, false},
                                           DriftCase{"H2O8Growth", 8.0, 0.0, true},
                                           DriftCase{"H2O14Growth", 14.0, 0.0, true}),
                         CaseName);

}  // namespace
}  // namespace zelvane
