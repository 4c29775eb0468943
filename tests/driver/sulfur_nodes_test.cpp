// Nodes and columns that hold sulfur, solved with the real minimiser: a node
// whose gas holds more H2S than its liquid's free FeO can write (and, beside
// it, a spinel-rich node whose crystals hold a negative SiO2), the starts
// of sulfur-bearing drip columns, and a start that fails.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "driver/equilibrate.h"
#include "driver/run_loop.h"
#include "files/text_forms.h"
#include "state/active_phase_set.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/component_oxides.h"

namespace zelvane {
namespace {

using testing::ComponentAsOxides;
using testing::Oxides;

// The oxide moles of the minimiser's result: its liquid and every
// end-member of its assemblage through the phase table's stoichiometry.
Oxides ResultOxides(const Model& m) {
  const EquilibriumState& eq = m.ws.eq;
  const PhaseTable& t = m.db.phases;
  Oxides o{};
  auto add = [&](int c, double moles) {
    const Oxides per = ComponentAsOxides(c);
    for (int i = 1; i <= kNumOxides; ++i) o[i] += per[i] * moles;
  };
  for (int c = 1; c <= kNumOxides; ++c) add(c, eq.Nsave(c));
  int k = kNumOxides;
  for (int s = 1; s <= eq.NumStable; ++s) {
    const int p = eq.StablePhase(s);
    for (int j = 1; j <= NumEndMembers(m.ws, p); ++j) {
      ++k;
      for (int c = 1; c <= kNumOxides; ++c) add(c, t.EndMemberStoich(p, j, c) * eq.Nsave(k));
    }
  }
  return o;
}

// The pile-top node of the settled column with 6 wt% H2O and 0.3 wt% S
// whose 1250 C magma lies between a 1150 C pile and top node, at pass 105,
// as the pass hands it to the minimiser: 67.27 g liquid, 0.63 g spinel and
// 32.10 g gas (1.66 mol H2O, 0.0626 mol H2S) per 100 g, held at the magma's
// temperature. Its bulk's FeO less three times its S is -5.8e-4 mol: the
// liquid's free FeO is less than the gas's H2S.
struct CapturedNode {
  double T = 1551.8550045523293, P = 1000.1697409705131, S = 547.20426956506515;
  double bulk[15] = {33.133491354998846, 0.83960127189513167, 10.175642550396677, -9.1572047144740125,
                     0.069724458513310078, 14.276071261421633, 0.11383226900681648, 5.108536265111324,
                     7.3609028507820957, 1.7409641142218995, 0.20088047471791184, 0.10044023735895606,
                     33.907661050232683, 0, 2.1294565558167311};
  int phases[2] = {29, 7};
  double start[29] = {0.30054942971330034, 0.0096156412036174088, 0.09829069586520997, 0.00804961393250192,
                      7.7918045823622791e-05, 0.032165612671075622, 0.0016290201807546082,
                      0.062343414082535936, 0.1310940355839188, 0.028515585526372313,
                      0.0043298375166522188, 0.00071833247275972787, 0.102646540148287, 0,
                      0.0018951654597718637, 1.6635061790235426, 0, 0.062564240280870709,
                      0.00069340683939711489, 7.8548829766169871e-05, 6.5576065333333711e-05,
                      0.00024229127632038883, 0.00017699357634869128, 0.0010064833313252475,
                      0.00094922330975394376, 0.00030773035331172762, -0.0024592554444762479,
                      -0.00022530996436914696, 0};
};

TEST(SulfurNodes, AGasRichInH2SIsSolvedOnTheNodesOwnBulk) {
  testing::ProgramFolder folder("h2s-node");
  testing::Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  const CapturedNode node;
  testing::SetUpBasaltColumn(m, 1, false, node.T, node.T);
  for (int k = 1; k <= kNumOxides; ++k) m.col.BulkOxide(1, k) = node.bulk[k - 1];
  m.nodes.PhaseCount(1) = 2;
  for (int j = 1; j <= kMaxAssemblage; ++j) m.nodes.PhaseList(1, j) = j <= 2 ? node.phases[j - 1] : 0;
  for (int j = 1; j <= kSolutionSize; ++j) m.nodes.Xstable(1, j) = j <= 29 ? node.start[j - 1] : 0.0;
  // An earlier conversion leaves components behind in the shared arrays.
  for (int k = 1; k <= kNumOxides; ++k) m.ws.liq.LiqMoles(k) = 0.5;

  NodeSolveInput in;
  in.Node = 1;
  in.T = node.T;
  in.P = node.P;
  in.HoldTP = true;
  in.TargetSBefore = node.S;
  m.col.MassGas(1) = 32.1;
  SolveNode(m.ws, m.col, m.nodes, in);
  ASSERT_FALSE(m.flags.ErrorFlag) << p.host.eventLog;
  EXPECT_EQ(p.host.eventLog, "");

  // The matter of the result is the node's bulk, its H2O (1.88 mol per
  // 100 g) and its sulfur with it.
  double total = 0.0;
  for (double w : node.bulk) total += w;
  const Oxides got = ResultOxides(m);
  for (int i = 1; i <= kNumOxides; ++i) {
    const double want = node.bulk[i - 1] * 100.0 / total / m.db.species.OxideMW(i);
    EXPECT_NEAR(got[i], want, 1e-13) << "oxide " << i;
  }
  // Every phase of the result at equilibrium, every phase left out not
  // saturated.
  const EquilibriumState& eq = m.ws.eq;
  auto present = [&](int ph) {
    for (int s = 1; s <= eq.NumStable; ++s)
      if (eq.StablePhase(s) == ph) return true;
    return false;
  };
  std::string assemblage;
  for (int s = 1; s <= eq.NumStable; ++s) assemblage += " " + m.db.phases.PhaseName(eq.StablePhase(s));
  SCOPED_TRACE(assemblage);
  EXPECT_TRUE(present(29));
  for (int ph = 1; ph <= kNumPhases; ++ph) {
    if (m.settings.thermo.Excluded(ph)) continue;
    if (present(ph))
      EXPECT_LT(std::abs(m.ws.phase.PhaseAffinity(ph)), 0.01) << m.db.phases.PhaseName(ph);
    else
      EXPECT_GT(m.ws.phase.PhaseAffinity(ph), 0.0) << m.db.phases.PhaseName(ph);
  }

  // The same bulk in a node that holds no gas cannot be its liquid's: the
  // shortfall is told with the node and the component.
  m.col.MassGas(1) = 0.0;
  SolveNode(m.ws, m.col, m.nodes, in);
  EXPECT_NE(p.host.eventLog.find("  Node: 1  - Oxide concentration too low to make system components: Fayalite, "
                                 "(Fe2SiO4) at -2.89"),
            std::string::npos)
      << p.host.eventLog;
}

// The bottom node of the settled column with 1 wt% H2O at pass 290, as the
// pass hands it to the minimiser: the 1200 C infiltrant has left 53.37 g
// spinel per 100 g beside 46.63 g liquid, so its bulk written in the
// liquid's components needs -3.78e-3 mol SiO2. Solved at its entropy from
// its own liquid and spinel, it is a node like any other: no shortfall told,
// the bulk held, a positive liquid, spinel at zero affinity and every phase
// left out at a positive one.
TEST(SulfurNodes, ASpinelRichNodeWithANegativeSiO2IsSolvedWithoutAReport) {
  testing::ProgramFolder folder("spinel-node");
  testing::Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  const double T = 1469.4520013549791, P = 1000.4842216268977, S = 252.85333760722276;
  const double bulk[15] = {23.985358769842147, 9.7565986212192737,  21.200171179209544, 9.7232873588350657,
                           0.90454628829205774, 9.1639698301095684, 0.082374851276696345, 18.110545764871048,
                           5.3301374355509417, 1.2598506665847655,  0.1453673846059346, 0.072683692302967298,
                           0.26510815729998605, 0,                  0};
  const double start[23] = {0.21037599965244641,   0.006311221345589535,  0.068502381583228272,
                            0.0021363522938333684, 6.1253940463329437e-06, 0.027777410206859806,
                            0.0011612799890717348, 0.043548805215197134,  0.093513874449697956,
                            0.020327911980255572,  0.0030866122614215097, 0.00051207783425363525,
                            0.014715204392660221,  0,                     0,
                            0.10399899909035318,   0.0014607121340450551, 0.011111153097690493,
                            0.014434943106077514,  0.033876624645321395,  0.10471699863575255,
                            0.044314321430575891,  0.0044842897278962153};
  testing::SetUpBasaltColumn(m, 1, false, T, T);
  for (int k = 1; k <= kNumOxides; ++k) m.col.BulkOxide(1, k) = bulk[k - 1];
  m.col.MassSolid(1) = 53.366565679136052;
  m.col.MassLiq(1) = 46.633434320863934;
  m.col.MassGas(1) = 0.0;
  m.nodes.PhaseCount(1) = 1;
  for (int j = 1; j <= kMaxAssemblage; ++j) m.nodes.PhaseList(1, j) = j == 1 ? 7 : 0;
  for (int j = 1; j <= kSolutionSize; ++j) m.nodes.Xstable(1, j) = j <= 23 ? start[j - 1] : 0.0;

  NodeSolveInput in;
  in.Node = 1;
  in.T = T;
  in.P = P;
  in.HoldTP = false;
  in.TargetSBefore = S;
  SolveNode(m.ws, m.col, m.nodes, in);
  ASSERT_FALSE(m.flags.ErrorFlag) << p.host.eventLog;
  EXPECT_EQ(p.host.eventLog, "");
  EXPECT_LT(m.ws.eq.BulkMoles(1), 0.0);  // the shortfall is there

  double total = 0.0;
  for (double w : bulk) total += w;
  const Oxides got = ResultOxides(m);
  for (int i = 1; i <= kNumOxides; ++i) {
    const double want = bulk[i - 1] * 100.0 / total / m.db.species.OxideMW(i);
    EXPECT_NEAR(got[i], want, 1e-13) << "oxide " << i;
  }
  const EquilibriumState& eq = m.ws.eq;
  for (int k = 1; k <= kNumOxides; ++k) EXPECT_GE(eq.Nsave(k), 0.0) << "liquid component " << k;
  bool spinel = false;
  for (int ph = 1; ph <= kNumPhases; ++ph) {
    if (m.settings.thermo.Excluded(ph)) continue;
    bool present = false;
    for (int s = 1; s <= eq.NumStable; ++s) present = present || eq.StablePhase(s) == ph;
    spinel = spinel || (present && ph == 7);
    if (present)
      EXPECT_LT(std::abs(m.ws.phase.PhaseAffinity(ph)), 0.05) << m.db.phases.PhaseName(ph);
    else
      EXPECT_GT(m.ws.phase.PhaseAffinity(ph), 0.0) << m.db.phases.PhaseName(ph);
  }
  EXPECT_TRUE(spinel);
}

// A drip during a run with sulfur: 8 nodes of the basalt with 2 wt% H2O
// and 0.1 wt% S, a 1350 C magma between 1120 C ends, the top cooling
// 5000 K/day, drip and Mix magma. The top node drips at pass 33; the new
// top node keeps the dripped node's crystal-laden warm start, from which
// the minimiser once ended on anhydrite alone and failed the node in every
// one of the next 9 passes. Every node of every pass is equilibrated.
TEST(SulfurNodes, TheTopNodeAfterADripWithSulfurIsEquilibrated) {
  testing::ProgramFolder folder("sulfur-drip");
  testing::Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  testing::SetUpBasaltColumn(m, 8, false, 1393.15, 1393.15, testing::BasaltWithVolatiles(2.0, 0.0, 0.1).wt);
  for (int n = 2; n <= 7; ++n) m.col.InitialTemperature(n) = m.col.Temperature(n) = 1623.15;
  testing::SetDiffusion(m, 1e-6);
  m.settings.boundary.TopCoolRate = -5000.0 / 86400.0;
  const RunServices s = DefaultRunServices();
  ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
  SetOption(m, CrystalOption::Drip, true);
  SetOption(m, MixingOption::Mix, true);
  int dripPass = 0;
  for (int pass = 1; pass <= 45; ++pass) {
    p.host.eventLog.clear();
    m.fields.MiscForm.tbInput(11).Set(GeneralText((m.run.Iteration + 0.5) / 1000.0));  // one pass
    ASSERT_EQ(ZVControl(m, s), RunOutcome::IterationLimit) << p.host.eventLog;
    if (dripPass == 0 && p.host.eventLog.find("Drip completed.") != std::string::npos) dripPass = pass;
    ASSERT_EQ(p.host.eventLog.find("Itr"), std::string::npos) << "pass " << pass << "\n" << p.host.eventLog;
  }
  EXPECT_EQ(dripPass, 33);
}

// Find Init. Eq. of the 20-node basalt column 1300 -> 1050 C at 1 kbar with
// H2O and S in every node, drip and Mix magma: each start books every node,
// its sulfide-bearing liquids among them, and leaves no flag behind.
TEST(SulfurNodes, DripAndMixColumnsStart) {
  for (double water : {2.0, 3.0, 4.0}) {
    for (double sulfur : {0.05, 0.1, 0.2}) {
      SCOPED_TRACE(std::to_string(water) + " wt% H2O, " + std::to_string(sulfur) + " wt% S");
      testing::ProgramFolder folder("sulfur-start");
      testing::Program p;
      Model& m = p.model;
      ASSERT_TRUE(StartUp(m, folder.path));
      testing::SetUpBasaltColumn(m, 20, false, 1573.15, 1323.15,
                                 testing::BasaltWithVolatiles(water, 0.0, sulfur).wt);
      SetOption(m, CrystalOption::Drip, true);
      SetOption(m, MixingOption::Mix, true);
      const FindInitialResult r = CmdFindInitial(m);
      EXPECT_TRUE(r.Succeeded) << r.Message << "\n" << p.host.eventLog;
      EXPECT_EQ(p.host.eventLog.find("rror"), std::string::npos) << p.host.eventLog;
    }
  }
}

// A start that fails says where and why: a node whose entered bulk cannot
// be written as a liquid (more S than its FeO can take as FeS: 3 FeO per S)
// ends Find Init. Eq. with the node and the component in its message.
TEST(SulfurNodes, AFailedStartNamesTheNodeAndTheCause) {
  testing::ProgramFolder folder("failed-start");
  testing::Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  testing::SetUpBasaltColumn(m, 3, false, 1573.15, 1523.15);
  // 8.5 wt% FeO is 0.118 mol; 2 wt% S is 0.0624 mol, which takes 0.187 mol.
  m.col.InputBulkOxide(2, kS) = 2.0;
  const FindInitialResult r = CmdFindInitial(m);
  EXPECT_FALSE(r.Succeeded);
  EXPECT_NE(r.Message.find("Problem finding initial assemblage, adjust input paramters!"), std::string::npos);
  EXPECT_NE(r.Message.find("Node: 2, Problem making system components: Fe2SiO4 at -"), std::string::npos)
      << r.Message;
  EXPECT_NE(p.host.eventLog.find("Find Init. Eq. failed at node 2"), std::string::npos) << p.host.eventLog;
}

}  // namespace
}  // namespace zelvane
