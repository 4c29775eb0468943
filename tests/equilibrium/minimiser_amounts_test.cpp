// The amounts a minimisation returns, with the real minimiser on the column
// basalt: every liquid component and every end-member amount at or above
// zero, the liquid and the phases holding the bulk, the gas in the
// proportions of its saturation state, and a warm or fixed-entropy start
// ending where a cold start at the same temperature ends.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "equilibrium/minimiser.h"
#include "equilibrium/minimiser_step.h"
#include "equilibrium/phase_compositions.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "phasemodels/standard_state.h"
#include "state/active_phase_set.h"
#include "state/limits.h"
#include "equilibrium_fixture.h"
#include "state/workspace.h"
#include "support/basalt_column.h"

namespace zelvane {
namespace {

constexpr int kGas = 29;
constexpr double kP = 1000.0;  // bar

class MinimiserAmountsTest : public EquilibriumTest {
 protected:
  MinimiserAmountsTest() {
    for (int p : testing::kColumnExcluded) m.settings.thermo.Excluded(p) = true;
  }

  // The column basalt with `h2o` wt% H2O and `co2` wt% CO2.
  static Array1<double> Bulk(double h2o, double co2) {
    const testing::BasaltBulk b = testing::BasaltWithWater(h2o);
    Array1<double> wt(Bounds(1, 15));
    for (int k = 1; k <= 15; ++k) wt(k) = b.wt[k - 1];
    wt(14) = co2;
    return wt;
  }

  // The typed oxides of `b` (unscaled) as the bulk, cold at fixed T and P.
  void ColdStart(const testing::BasaltBulk& b) {
    Array1<double> wt(Bounds(1, 15));
    for (int k = 1; k <= 15; ++k) wt(k) = b.wt[k - 1];
    testing::SetColdStartAtFixedT(ws, wt, false);
  }
  void ColdAtFixedT(const Array1<double>& wt, double T) {
    testing::SetColdStartAtFixedT(ws, wt);
    Minimise(T);
  }
  double Minimise(double T) {
    m.flags.ErrorFlag = false;
    tm.host.eventLog.clear();
    CalcStablePhases(ws, T, pressure, false);
    return T;
  }
  double pressure = kP;  // bar, of every minimisation

  // The Gibbs energy of the result (J): every amount times its potential at
  // the result, the liquid's and each phase's.
  double ResultG() {
    double G = 0.0;
    for (int k = 1; k <= 15; ++k) G += eq.Nsave(k) * ws.liq.MuLiq(k);
    ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
      if (eq.Nsave(k) != 0.0) G += eq.Nsave(k) * ws.phase.PhaseMu(p, j);
    });
    return G;
  }

  // Every amount at or above zero; the liquid and the end-members, by their
  // stoichiometry, holding the bulk to 1e-9 mol; the gas, when present, in
  // the proportions of its saturation composition.
  void ExpectSoundResult(const std::string& where) {
    ASSERT_FALSE(m.flags.ErrorFlag) << where << "\n" << Log();
    std::vector<double> held(16, 0.0);
    for (int k = 1; k <= 15; ++k) {
      EXPECT_GE(eq.Nsave(k), 0.0) << where << " liquid component " << k;
      held[static_cast<size_t>(k)] = eq.Nsave(k);
    }
    double gas = 0.0;
    ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
      EXPECT_GE(eq.Nsave(k), 0.0) << where << " phase " << p << " end-member " << j;
      for (int c = 1; c <= 15; ++c)
        held[static_cast<size_t>(c)] += ws.db.phases.EndMemberStoich(p, j, c) * eq.Nsave(k);
      if (p == kGas) gas += eq.Nsave(k);
    });
    for (int c = 1; c <= 15; ++c)
      EXPECT_NEAR(held[static_cast<size_t>(c)], eq.BulkMoles(c), 1e-9) << where << " component " << c;
    if (gas > 0.0) {
      ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
        if (p == kGas) {
          EXPECT_NEAR(eq.Nsave(k) / gas, ws.phase.PhaseX(p, j), 1e-4) << where << " gas species " << j;
        }
      });
    }
  }

  struct Result {
    std::vector<int> phases;
    std::vector<double> amounts;
    double G;
  };
  Result Take() {
    Result r{{}, {}, ResultG()};
    for (int i = 1; i <= eq.NumStable; ++i) r.phases.push_back(eq.StablePhase(i));
    for (int k = 1; k <= ws.gmin.N; ++k) r.amounts.push_back(eq.Nsave(k));
    return r;
  }

  // The result against a cold start at the same bulk, T and P: the same
  // phases (in any order) holding the same amounts to `amount` mol, and the
  // same G to `energy` J.
  void ExpectSameAsColdStart(const Result& r, double T, const std::string& where, double amount = 1e-6,
                             double energy = 1e-3) {
    testing::SetColdStartFromBulk(ws);
    Minimise(T);
    ASSERT_FALSE(m.flags.ErrorFlag) << where << " (cold)\n" << Log();
    ExpectSameResults(r, Take(), where, amount, energy);
  }

  // Two results alike: the same phases (in any order) holding the same
  // amounts to `amount` mol, and the same G to `energy` J.
  void ExpectSameResults(const Result& r, const Result& cold, const std::string& where, double amount,
                         double energy) {
    std::vector<int> a = r.phases, b = cold.phases;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    ASSERT_EQ(a, b) << where;
    for (int k = 0; k < 15; ++k)
      EXPECT_NEAR(r.amounts[k], cold.amounts[k], amount) << where << " liquid " << k + 1;
    for (int p : r.phases) {  // each phase's end-members, wherever it stands in either vector
      auto amountsOf = [&](const Result& x) {
        std::vector<double> v;
        int k = 15;
        for (int q : x.phases) {
          const int n = NumEndMembers(ws, q);
          for (int j = 0; j < n; ++j, ++k)
            if (q == p) v.push_back(x.amounts[k]);
        }
        return v;
      };
      const std::vector<double> u = amountsOf(r), v = amountsOf(cold);
      ASSERT_EQ(u.size(), v.size()) << where << " phase " << p;
      for (size_t j = 0; j < u.size(); ++j)
        EXPECT_NEAR(u[j], v[j], amount) << where << " phase " << p << " end-member " << j + 1;
    }
    EXPECT_NEAR(r.G, cold.G, energy) << where;
  }

  // A phase of a captured warm start and the saturation composition its
  // start vector is built from.
  struct Saturation {
    int phase;
    std::vector<double> x;
  };

  // Sets a captured node's call at fixed entropy: its bulk, its warm start
  // (the first 32 amounts), its five phases' saturation state and its
  // entropy target.
  template <std::size_t NS>
  void SetCapturedCall(const double (&bulk)[15], const double (&start)[32],
                       const Saturation (&saturation)[NS], double targetS) {
    for (int k = 1; k <= 15; ++k) eq.BulkMoles(k) = bulk[k - 1];
    eq.Nsave.Fill(0.0);
    for (int k = 1; k <= 32; ++k) eq.Nsave(k) = start[k - 1];
    eq.StablePhase.Fill(0);
    eq.NumStable = static_cast<int>(NS);
    for (std::size_t i = 0; i < NS; ++i) {
      const Saturation& s = saturation[i];
      eq.StablePhase(static_cast<int>(i) + 1) = s.phase;
      for (size_t j = 0; j < s.x.size(); ++j) ws.phase.PhaseX(s.phase, static_cast<int>(j) + 1) = s.x[j];
    }
    eq.HoldTP = false;
    eq.FixedSMode = true;
    eq.TargetS = targetS;
    eq.SysMass = 100.0;
  }

  EquilibriumState& eq = ws.eq;
};

// A gas that forms beside CO2 in the column basalt at 1 kbar near 1207.7 C:
// cold at fixed T, fixed entropy from the liquid's own entropy 3 K hotter,
// and warm from the result of another bulk. Near the gas's saturation its
// H2O and CO2 were left wherever the steps put them: H2O fractions of 0.79
// against a saturation composition of 0.44 (1.6 wt% H2O, 0.08 wt% CO2),
// 0.47 against 0.40 at fixed entropy, 0.17 against 0.32 warm; warm and cold
// starts ended on different gases.
TEST_F(MinimiserAmountsTest, GasBesideCO2TakesItsSaturationComposition) {
  struct Case {
    const char* name;
    double h2o, co2;
    double fromH2O, fromCO2;  // a warm start from this bulk's result; 0: cold
    double hotter;            // K: fixed entropy, from the liquid this much hotter; 0: fixed T
  };
  const Case cases[] = {
      {"2 wt% H2O, 0.5 wt% CO2, cold", 2.0, 0.5, 0.0, 0.0, 0.0},
      {"1.6 wt% H2O, 0.08 wt% CO2, cold", 1.6, 0.08, 0.0, 0.0, 0.0},
      {"1.5 wt% H2O, 0.0875 wt% CO2, fixed entropy", 1.5, 0.0875, 0.0, 0.0, 3.0},
      {"1.3 wt% H2O, 0.1 wt% CO2, warm from 2 and 0.2 wt%", 1.3, 0.1, 2.0, 0.2, 0.0},
  };
  const double T0 = 1480.85;
  for (const Case& c : cases) {
    double T = T0;
    if (c.fromH2O > 0.0) {
      ColdAtFixedT(Bulk(c.fromH2O, c.fromCO2), T0);
      ASSERT_FALSE(m.flags.ErrorFlag) << c.name << "\n" << Log();
      Array1<double> wt = Bulk(c.h2o, c.co2), moles(Bounds(1, 15));
      NormalizeOxides(ws, wt);
      OxideMoles(ws, wt, moles);
      MolesComponents(ws, moles, eq.BulkMoles);
      T = Minimise(T0);
    } else if (c.hotter > 0.0) {
      m.settings.thermo.Excluded(kGas) = true;  // the node's liquid before the gas forms
      ColdAtFixedT(Bulk(c.h2o, c.co2), T0 + c.hotter);
      ASSERT_FALSE(m.flags.ErrorFlag) << c.name << "\n" << Log();
      m.settings.thermo.Excluded(kGas) = false;
      const double S = eq.TargetS;
      testing::SetColdStartAtFixedT(ws, Bulk(c.h2o, c.co2));
      eq.HoldTP = false;
      eq.FixedSMode = true;
      eq.TargetS = S;
      T = Minimise(T0);
    } else {
      ColdAtFixedT(Bulk(c.h2o, c.co2), T0);
    }
    bool gas = false;
    for (int i = 1; i <= eq.NumStable; ++i) gas = gas || eq.StablePhase(i) == kGas;
    ASSERT_TRUE(gas) << c.name;
    ExpectSoundResult(c.name);
    ExpectSameAsColdStart(Take(), T, c.name);
  }
}

// A node of the crystal-rich column with 8 wt% H2O under compaction (pile
// top at node 12), pass 700, node 17, as its equilibration found it: spinel,
// high-Ca pyroxene, gas, plagioclase and olivine with a liquid that holds
// 1.0e-7 mol of MgCr2O4 in its bulk (the moles of the node's 100 g, its
// warm start and the saturation state its start vector is built from). Its
// first temperature step went on from the last target, which held the
// liquid's MgCr2O4 at -1.63e-11 mol: the liquid model refused it and the
// node failed (98 of the column's 100 failures from pass 700 began so).
TEST_F(MinimiserAmountsTest, LiquidComponentAtTheEdgeOfZeroFailsNoNode) {
  const double bulk[15] = {0.47953637070934924, 0.0068735018746858174, 0.14838366936937705,
                           0.0023420129589612972, 1.0007199273557986e-07, 0.055919787926556067,
                           0.0025599287393579394, 0.068812822737011503, 0.21484106661022553,
                           0.044969091367944421, 0.0068041363922783076, 0.0011288257586716038,
                           0.10700284970683885, 0.0, 0.0};
  const double start[32] = {
      0.33672525762810035,  0.0021169880757440016, 0.075319274462390673,  0.00063865040674237691,
      9.9999999999195685e-09, 0.030045463072733911, 0.0025600648187006627, 0.013865253042564106,
      0.064182338025321084, 0.035671881677877833,  0.0068044980829745465, 0.0011288857641963384,
      0.10634242819768504,  0.0,                   0.0,                   0.0030913839988174693,
      3.7271190025979286e-08, 0.0015808897799777649, 0.0007045484598254062, 0.0021814606295313191,
      0.0031747734765768115, 0.0009984272936024649, 5.2818042919153737e-08, 0.068435229013838764,
      0.023712359922929801, 0.000809648528893675,  0.0,                   0.0,
      0.058494486515752793, 0.018597388563544259,  0.015501929993716001,  0.010992716187549134};
  const Saturation saturation[] = {
      {7, {0.26434351602006173, 0.0, 0.13505723877926271, 0.059273899574415048, 0.18672034005702437,
           0.27068982516127954, 0.083915180407956536, 0.0}},
      {5, {0.74245351079742572, 0.25754648920257428}},
      {29, {1.0, 0.0, 0.0}},
      {2, {0.76150658752817046, 0.23849341247182954}},
      {1, {0.58476196075275166, 0.41523803924724834}},
  };
  SetCapturedCall(bulk, start, saturation, 248.97993829503253);
  const double T = Minimise(1277.8477250930921);
  ExpectSoundResult("pass 700, node 17");
  EXPECT_NEAR(eq.TargetS, 248.97993829503253, 0.01);
  // Five phases: the steps end within some 1e-5 mol of their target
  // (measured: 1.3e-5 mol of SiO2 apart). The warm call ends with the
  // liquid's MgCr2O4 pinned at its floor; the cold start ends its steps on
  // a point that holds 1.4e-7 mol of MgCr2O4 beyond the bulk (its liquid's
  // floor raised the trace as the spinel took it; see the points off the
  // mass balance), on a target with 3.5e-10 mol of it in the liquid,
  // measured 5.1e-3 J above the warm call's G (1.1e-3 J apart before, when
  // both ended so).
  ExpectSameAsColdStart(Take(), T, "pass 700, node 17", 3e-5, 3e-3);
}

// The infiltrated bottom node of the settled column with 1 wt% H2O (pass
// 390 of its drift run, 1455.78 K, 1 kbar): liquid and 0.32 mol of spinel,
// whose end-members write -1/2 SiO2 a formula, so that the bulk's SiO2
// component, falling pass after pass, crossed zero here at -5.5e-10 mol.
// Taken as a bulk without SiO2, it left the spinel only end-members without
// it; the liquid kept the bulk's negative SiO2 and the call failed ("Negative
// liquid component found in computation: SiO2"). The warm start ends on the
// liquid and spinel it started from; against the same call on the bulk with
// 1e-6 mol more SiO2 (which was taken as holding SiO2), it holds the same
// amounts and a G lower by that SiO2 at its potential.
TEST_F(MinimiserAmountsTest, SpinelRichBulkWithItsSiO2ComponentAtZero) {
  const double T = 1455.7790420101296;
  const double P = 1000.4832626783221;
  double bulk[15] = {-5.4667831286131507e-10, 0.12073173277599358,    0.20930063545580616,
                     0.05874970724651616,     0.004949892805423268,   0.064558773853685511,
                     0.0011739595677430401,   0.22021789839328337,    0.094534917212082778,
                     0.02054986479232725,     0.0031203138177772717,  0.00051766901919297079,
                     0.01557352616053119,     0.0,                    0.0};
  const double start[32] = {
      0.21376243894650054,  0.0058529601940336129, 0.068375025360795788, 0.0019113780332258162,
      4.8230564182981384e-06, 0.027880568941356876, 0.0011739673925995169, 0.043135560984421228,
      0.094535547320801647, 0.020550001764457319,  0.0031203346157744577, 0.0005176724696404042,
      0.015573203072339333, 0.0,                   0.0,                   0.10579252303669168,
      0.0012327946989907435, 0.011410721639548996, 0.014169673650163417, 0.035132516472278559,
      0.10346763973515356,  0.042668321966706037,  0.0037122436427953947, 0.0,
      0.0,                  0.0,                   0.0,                   0.0,
      0.0,                  0.0,                   0.0,                   0.0};
  const Saturation spinel[] = {{7,
                                {0.32238467521731917, 0.0045210266751325489, 0.036051057074413341,
                                 0.045065504314142441, 0.10574804191784583, 0.33505963625244861,
                                 0.13738720555323791, 0.013782852995460115}}};
  pressure = P;
  auto warmAtFixedT = [&] {
    SetCapturedCall(bulk, start, spinel, 0.0);
    eq.HoldTP = true;
    eq.FixedSMode = false;
    Minimise(T);
  };
  const double shift = 1e-6;
  bulk[0] += shift;
  warmAtFixedT();
  ASSERT_FALSE(m.flags.ErrorFlag) << Log();
  const Result reference = Take();
  bulk[0] -= shift;
  warmAtFixedT();
  ExpectSoundResult("SiO2 component at -5.5e-10 mol");
  const Result r = Take();
  ASSERT_EQ(r.phases, std::vector<int>{7});
  EXPECT_GT(eq.Nsave(1), 0.2);
  ASSERT_EQ(r.amounts.size(), reference.amounts.size());
  for (size_t k = 0; k < r.amounts.size(); ++k)
    EXPECT_NEAR(r.amounts[k], reference.amounts[k], 1e-5) << k + 1;
  EXPECT_NEAR(reference.G - r.G, shift * ws.liq.MuLiq(1), 1e-3);
}

// The top magma node of the dry settling column at pass 936, at fixed
// entropy from its warm start of high-Ca pyroxene, spinel and plagioclase.
// Its chromium has settled out with the spinel to 5.6e-9 mol of MgCr2O4,
// below the liquid floor, so the call sets it aside and its liquid holds
// none; but the warm start's spinel still holds chromite (1.2e-6) and
// picrochromite (2.3e-6) from the pass before, when the liquid held some.
// Their start amounts left the liquid's MgCr2O4 below zero and the call
// failed ("Negative liquid component found in computation: MgCr2O4 at
// -3.53E-11 mol!"); an end-member that consumes a component the points hold
// at 0 now starts with nothing. The result, all liquid with olivine,
// plagioclase, high-Ca pyroxene and spinel a few J/mol from saturation, is
// the cold start's at the temperature found.
TEST_F(MinimiserAmountsTest, WarmStartWhoseTraceFellBelowTheLiquidFloor) {
  const double bulk[15] = {0.54721078191204375,  0.015224002494898721,   0.11437875033712268,
                           0.0043496296294505592, 5.5926441355734026e-09, 0.078669992883714193,
                           0.0045350344094334137, 0.058898046989336393,   0.166311340538076,
                           0.05364542702404413,   0.012053848293136179,   0.0019997680322595356,
                           0.021008635186218077,  0.0,                    0.0};
  const double start[32] = {
      0.54680782229771552,    0.015205672139022408,   0.11427249378179136,    0.0043433384392188371,
      5.5926441355734026e-09, 0.078623904564846858,   0.0045322744962398888,  0.058841427775888064,
      0.16611490615400873,    0.053608050879624516,   0.012046512610110763,   0.0019985510213886282,
      0.020995849834621234,   0.0,                    0.0,                    0.00014031169974931812,
      3.8222137229149133e-05, 8.8004599457375265e-06, 0.0,                    4.9741130735136974e-06,
      2.8598628125375836e-06, 4.8120693663250558e-06, 1.6636525714791572e-05, 5.2302047501839866e-06,
      0.0,                    8.6201682837655502e-05, 4.9085898641887393e-05, 0.0,
      0.0,                    0.0,                    0.0,                    0.0};
  const Saturation saturation[] = {
      {5, {0.78581277997127463, 0.21418722002872537}},
      {7,
       {0.20299752460304119, 1.2478072876482142e-06, 0.11502682275610183, 0.066084615553662504,
        0.11109692713090351, 0.38404004728743013, 0.12075053485440197, 2.280007171284737e-06}},
      {2, {0.63613886196829272, 0.36386113803170728}}};
  SetCapturedCall(bulk, start, saturation, 263.09420364183711);
  const double T = Minimise(1399.6955411565871);
  ExpectSoundResult("pass 936, node 20");
  EXPECT_EQ(Log(), "");
  EXPECT_NEAR(eq.TargetS, 263.09420364183711, 0.01);
  ExpectSameAsColdStart(Take(), T, "pass 936, node 20");
}

// The dry column basalt at 1 kbar with its SiO2 component set by hand near
// zero, a node of the kind whose spinel and melilite give silica back: its
// liquid holds 0.03 to 0.06 mol SiO2 at equilibrium whatever the bulk's
// component. Cold starts a hair to either side of each threshold of the
// rules (the liquid floor 1e-8 mol, below which the component is set aside
// for the call, and the 1e-7 mol below which end-members that consume SiO2
// were once unavailable, which hid a high-Ca pyroxene 634 to 7671 J/mol
// supersaturated) and at exactly 0 end as the start at 3e-7 mol does: the
// same assemblage with the same amounts, and a G that differs by the SiO2
// at its potential in that result's liquid. Each is an equilibrium by its
// own liquid, evaluated here from the standard states and the liquid's
// potentials: every phase that may form and is absent undersaturated (an
// ideal one at -RT ln of the sum of exp(-Gr/RT) over its end-members), and
// every phase read as unavailable (1e6) one all of whose end-members
// consume a component that liquid lacks.
TEST_F(MinimiserAmountsTest, BasaltWithItsSiO2ComponentNearZero) {
  const PhaseTable& t = m.db.phases;
  auto coldAt = [&](double silica, double T) {
    ColdStart(testing::BasaltWithVolatiles(0.0, 0.0, 0.0));
    eq.BulkMoles(1) = eq.Nsave(1) = silica;
    Minimise(T);
  };
  auto sorted = [](std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  // Whether end-member j of p consumes a component the result's liquid lacks.
  auto consumesLacking = [&](int p, int j) {
    for (int k = 1; k <= 15; ++k)
      if (t.EndMemberStoich(p, j, k) > 0.0 && !(ws.liq.XLiq(k) > 0.0)) return true;
    return false;
  };
  for (const double T : {1423.15, 1373.15}) {
    coldAt(3e-7, T);
    ExpectSoundResult("reference");
    ASSERT_EQ(Log(), "");
    const Result reference = Take();
    const double muSiO2 = ws.liq.MuLiq(1);
    ASSERT_LT(muSiO2, -1e6);
    for (const double silica : {0.0, 2e-9, 0.99e-8, 1.01e-8, 2e-8, 5e-8, 1e-7, 1.01e-7}) {
      const std::string where = "T " + FormatNumber(T, "0.00") + " K, SiO2 component at " +
                                FormatNumber(silica, "scientific") + " mol";
      coldAt(silica, T);
      ExpectSoundResult(where);
      EXPECT_EQ(Log(), "") << where;
      const Result r = Take();
      ASSERT_EQ(sorted(r.phases), sorted(reference.phases)) << where;
      ASSERT_EQ(r.amounts.size(), reference.amounts.size()) << where;
      // Measured: amounts within 2.2e-7 mol of the reference's (the bulks
      // differ by up to 3e-7 mol), G within 7e-5 J of the first-order shift.
      for (size_t k = 0; k < r.amounts.size(); ++k)
        EXPECT_NEAR(r.amounts[k], reference.amounts[k], 4e-7) << where << " variable " << k + 1;
      EXPECT_NEAR(r.G - reference.G, muSiO2 * (silica - 3e-7), 2e-4) << where;

      for (int p = 1; p <= 38; ++p) {
        if (m.settings.thermo.Excluded(p)) continue;
        const double a = ws.phase.PhaseAffinity(p);
        if (std::count(r.phases.begin(), r.phases.end(), p)) {
          // The ideal spinel ends short of its saturation at 1373 K, as
          // the reference does (measured: -10.46 J/mol; the others within
          // 0.5 J/mol).
          EXPECT_LT(std::abs(a), 11.0) << where << " phase " << p << " present";
          continue;
        }
        const int n = NumEndMembers(ws, p);
        bool formable = false;
        double sum = 0.0;  // of exp(-Gr/RT) over the formable end-members
        for (int j = 1; j <= n; ++j) {
          if (consumesLacking(p, j)) continue;
          formable = true;
          double gr = ws.ss.SpeciesG(EndMemberSpecies(ws, p, j));
          for (int k = 1; k <= 15; ++k) gr -= t.EndMemberStoich(p, j, k) * ws.liq.MuLiq(k);
          sum += std::exp(-gr / (kR * T));
        }
        if (!formable) {
          EXPECT_EQ(a, 1e6) << where << " phase " << p;
          continue;
        }
        EXPECT_GT(a, 0.0) << where << " phase " << p << " left out";
        EXPECT_NE(a, 1e6) << where << " phase " << p << " left out without an affinity";
        const bool ideal = n == 1 || (ws.options.SimpleModel(p) && (p == 5 || p == 6 || p == 7 || p == 10 ||
                                                                     p == 11 || p == 13));
        if (ideal) {
          EXPECT_NEAR(a, -kR * T * std::log(sum), 1e-3) << where << " phase " << p;
        }
      }
    }
  }
}

// Fayalite liquid at its formula above its melting point (1600 K, 1 bar):
// the liquid holds no SiO2 component, so its SiO2 potential tends to minus
// infinity, and the sulfide liquid's FeO end-member (1/2 Fe2SiO4 - 1/2
// SiO2), which gives SiO2 back, is supersaturated however little silica
// there is. It enters, and the liquid takes the silica it gives: at
// equilibrium half a mole of SiO2 for each mole of FeO, a few millimoles,
// with the FeO liquid's affinity at 0 on that liquid. (Left out, as before,
// it read no affinity at all.) A warm start 10 K lower ends where the cold
// start does.
TEST_F(MinimiserAmountsTest, FayaliteLiquidGivesItsFeOLiquidSilica) {
  constexpr int kSulfideLiquid = 33;
  auto coldAt = [&](double T) {
    for (int k = 1; k <= 15; ++k) eq.BulkMoles(k) = 0.0;
    eq.BulkMoles(liq::Fe2SiO4) = 100.0 / 203.7771;  // 100 g of Fe2SiO4
    testing::SetColdStartFromBulk(ws);
    Minimise(T);
  };
  pressure = 1.0;
  coldAt(1600.0);
  ExpectSoundResult("fayalite, 1600 K");
  EXPECT_EQ(Log(), "");
  ASSERT_EQ(eq.NumStable, 1);
  ASSERT_EQ(eq.StablePhase(1), kSulfideLiquid);
  const double FeS = eq.Nsave(16), FeO = eq.Nsave(17);
  EXPECT_EQ(FeS, 0.0);
  EXPECT_GT(FeO, 1e-3);
  EXPECT_NEAR(eq.Nsave(liq::SiO2), 0.5 * FeO, 1e-15);
  EXPECT_LT(std::abs(ws.phase.PhaseAffinity(kSulfideLiquid)), 1.0);
  for (int p = 1; p <= 38; ++p) {
    if (p == kSulfideLiquid || m.settings.thermo.Excluded(p) || ws.phase.PhaseAffinity(p) == 1e6) continue;
    EXPECT_GT(ws.phase.PhaseAffinity(p), 0.0) << "phase " << p;
  }
  EXPECT_GT(ws.phase.PhaseAffinity(1), 0.0);  // olivine: above its melting point

  // Warm, 10 K lower, against the cold start there.
  eq.HoldTP = true;
  const double T = Minimise(1590.0);
  ExpectSoundResult("fayalite, warm at 1590 K");
  ExpectSameAsColdStart(Take(), T, "fayalite, 1590 K");
}

// Cold starts a new user made at fixed T and P (PyxModel 1, the phases a
// first start excludes), each handed back beyond the booking limits with
// nothing told and no flag: fayalite at its formula below its melting point
// (the sulfide liquid present 8.9 kJ/mol from equilibrium beside 3.6e-7 mol
// of liquid), Fo90 below its solidus with its SiO2 component at 1e-7 mol
// (all liquid with olivine left out 16.9 kJ/mol supersaturated) and at its
// formula at 5 kbar, a melilitite (kalsilite left out at -1.4 kJ/mol), and
// the dry basalt with its SiO2 and Fe2O3 components at 0 and 0.198 wt% CO2,
// cold at 1398.15 K, then warm at 1348.15 K (graphite, which gives Fe2O3
// back, present at 112 J/mol). Each now ends at an equilibrium or fails,
// flagged and told once in the event log, whether "Show All Errors" is
// checked or not. A result is judged by its own saturation state, read
// again here on the liquid it returns (the bulk, where no phase is left):
// a result within the limits is no failure, and one beyond them is told:
// by a report naming the phase off them, with the affinity read here,
// unless the call failed on a negative amount and said so (the melilitite
// ends with its liquid's KAlSiO4 at -0.024 mol).
TEST_F(MinimiserAmountsTest, EveryResultIsAnEquilibriumOrAToldFailure) {
  for (int p = 1; p <= 38; ++p) m.settings.thermo.Excluded(p) = p == 8 || p == 9 || p == 38;
  tm.host.defaultAnswer = true;  // go on when a failed search asks
  const double fo90 = 100.0 / (0.9 * 140.6931 + 0.1 * 203.7771);
  Array1<double> basalt(Bounds(1, 15));
  for (int k = 1; k <= 15; ++k) basalt(k) = testing::kColumnBasalt[k - 1];
  basalt(kSiO2) = 24.077710;
  basalt(kFe2O3) = basalt(kH2O) = 0.0;
  basalt(kCO2) = 0.198;
  struct Case {
    const char* name;
    double T, P;
    std::vector<double> oxides;                 // wt%, scaled to 100; or
    std::vector<std::pair<int, double>> moles;  // liquid-component moles
    std::vector<int> atZero;                    // liquid components set to 0
    bool warm = false;                          // from the case before
  };
  std::vector<double> basaltWt(basalt.Data(), basalt.Data() + 15);
  const Case cases[] = {
      {"fayalite, 1470 K, 1 bar", 1470.0, 1.0, {}, {{liq::Fe2SiO4, 100.0 / 203.7771}}, {}},
      {"Fo90, SiO2 component at 1e-7 mol, 1800 K, 1 bar",
       1800.0,
       1.0,
       {40.873262, 0, 0, 0, 0, 9.774921, 0, 49.351823, 0, 0, 0, 0, 0, 0, 0},
       {},
       {}},
      {"Fo90, 1970 K, 5 kbar",
       1970.0,
       5000.0,
       {},
       {{liq::Mg2SiO4, 0.9 * fo90}, {liq::Fe2SiO4, 0.1 * fo90}},
       {}},
      {"melilitite, 1373 K, 3 kbar",
       1373.0,
       3000.0,
       {39.7132, 3, 10, 3.5, 0.05, 8.5, 0.2, 15, 18.25, 4, 2, 1.5, 0, 0, 0},
       {},
       {}},
      {"basalt without SiO2 and Fe2O3 components, cold, 1398.15 K, 1 kbar",
       1398.15,
       1000.0,
       basaltWt,
       {},
       {liq::SiO2, liq::Fe2O3}},
      {"the same, warm, 1348.15 K", 1348.15, 1000.0, {}, {}, {}, true},
  };
  auto lines = [](const std::string& log, const std::string& head) {
    int n = 0;
    for (auto at = log.find("\r\n" + head); at != std::string::npos; at = log.find("\r\n" + head, at + 1))
      ++n;
    return n;
  };
  for (bool box : {false, true}) {
    for (const Case& c : cases) {
      const std::string where = std::string(c.name) + (box ? ", Show All Errors" : "");
      m.flags.PauseOnError = box;
      pressure = c.P;
      if (!c.oxides.empty()) {
        Array1<double> wt(Bounds(1, 15));
        for (int k = 1; k <= 15; ++k) wt(k) = c.oxides[k - 1];
        testing::SetColdStartAtFixedT(ws, wt);
      } else if (!c.warm) {
        for (int k = 1; k <= 15; ++k) eq.BulkMoles(k) = 0.0;
        for (const auto& [k, n] : c.moles) eq.BulkMoles(k) = n;
        testing::SetColdStartFromBulk(ws);
      }
      for (int k : c.atZero) eq.BulkMoles(k) = eq.Nsave(k) = 0.0;
      tm.host.status.clear();
      Minimise(c.T);
      const bool flagged = m.flags.ErrorFlag;

      // The saturation state of the liquid returned, read again.
      Array1<double> liquid(Bounds(1, 15));
      for (int k = 1; k <= 15; ++k) liquid(k) = eq.NumStable == 0 ? eq.BulkMoles(k) : eq.Nsave(k);
      ASSERT_TRUE(Gibbs(ws, c.T, c.P, c.P));
      MoleFractions(ws, liquid, ws.liq.XLiq, 15);
      u_Liquid(ws, 0, ws.liq.XLiq, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, c.T, c.P);
      m.flags.ErrorFlag = false;
      PhaseCompositions(ws, 0, c.T, c.P, false);
      int off = 0;  // the first phase beyond the limits, present ones first
      for (int i = 1; i <= eq.NumStable && off == 0; ++i)
        if (std::abs(ws.phase.PhaseAffinity(eq.StablePhase(i))) >= 100.0) off = eq.StablePhase(i);
      for (int p = 1; p <= 38 && off == 0; ++p)
        if (!m.settings.thermo.Excluded(p) && ws.phase.PhaseAffinity(p) < -100.0) off = p;

      if (!flagged) {
        EXPECT_EQ(off, 0) << where << ": phase " << off << " at " << ws.phase.PhaseAffinity(off);
        EXPECT_EQ(Log(), "") << where;
        continue;
      }
      // Told: in the event log, the box checked or not.
      EXPECT_NE(Log(), "") << where;
      EXPECT_EQ(tm.host.status.empty(), false) << where;
      if (off == 0 || Log().find("\r\nNegative ") != std::string::npos) continue;
      EXPECT_EQ(lines(Log(), "Phase "), 1) << where << "\n" << Log();
      bool present = false;
      for (int i = 1; i <= eq.NumStable; ++i) present = present || eq.StablePhase(i) == off;
      const std::string told = "\r\nPhase " + UnpaddedText(m.db.phases.PhaseName(off)) +
                               (present ? " present at " : " left out at ") +
                               FormatNumber(ws.phase.PhaseAffinity(off), "0.0") + " J/mol";
      EXPECT_NE(Log().find(told), std::string::npos) << where << "\n" << Log() << "\nexpected" << told;
    }
  }
}

// The dry column basalt at 1 kbar through the upper part of its
// crystallisation, 1473.15 to 1373.15 K in steps of 10 K, cold at each
// temperature and warm from the point above: every call ends at an
// equilibrium at its first attempt, nothing told (no recovery either), every
// phase present within 100 J/mol of equilibrium and none that may form left
// out below -10 J/mol, and each warm call where the cold start at its
// temperature ends. (With the pins held to rounding and released in the
// first steps, the cold start at 1443.15 K ended its first attempt with the
// liquid's SiO2 at -0.16 mol and needed the retry.)
TEST_F(MinimiserAmountsTest, DryBasaltSolvesUnflaggedFrom1473To1373K) {
  const testing::BasaltBulk b = testing::BasaltWithVolatiles(0.0, 0.0, 0.0);
  std::vector<Result> cold;
  for (bool warm : {false, true}) {
    ColdStart(b);
    int step = 0;
    for (double T = 1473.15; T > 1373.0; T -= 10.0, ++step) {
      const std::string where = (warm ? "warm at " : "cold at ") + FormatNumber(T, "0.00") + " K";
      if (warm) {
        eq.HoldTP = true;
        eq.FixedSMode = false;
      } else {
        ColdStart(b);
      }
      Minimise(T);
      ExpectSoundResult(where);
      EXPECT_EQ(Log(), "") << where;
      ExpectAtEquilibrium(where);
      if (!warm) {
        cold.push_back(Take());
      } else {
        // The steps end within some 1e-5 mol of their target.
        ExpectSameResults(Take(), cold[static_cast<size_t>(step)], where, 3e-5, 3e-3);
      }
    }
  }
}

// Phases that give the liquid back a component it lacks, other than SiO2:
// graphite gives Fe2O3 (the dry basalt without ferric iron, with CO2), the
// spinel's chromite Mg2SiO4 (a basalt whose MgO is all in its Cr2O3),
// anhydrite, pyrite and the gas's H2S Fe2SiO4 (basalts whose FeO is all in
// their sulfur). Each bulk's lacking component a hair below the liquid floor
// (0.99e-8 mol: set aside for the call, the liquid holding none of it while
// it prices the giver) and a hair above (1.01e-8 mol: held at the floor)
// ends on the same assemblage, the giver in it and holding its giving
// end-member, with the same amounts to within what the bulks differ by and
// the floor's share. (With anhydrite allowed, the pyrite-bearing basalt ends
// with anhydrite left out 155 kJ/mol supersaturated, a failure that is
// told: the pyrite holds the liquid's Fe2SiO4 at its floor.)
TEST_F(MinimiserAmountsTest, GiversEndAlikeOnEitherSideOfTheLiquidFloor) {
  constexpr int kGraphite = 34, kSpinel = 7, kAnhydrite = 37, kPyrite = 32;
  const double mgoForCr = 0.5 / m.db.species.OxideMW(kCr2O3) * m.db.species.OxideMW(kMgO);
  auto feoForS = [&](double s) { return 3.0 * s / m.db.species.OxideMW(kS) * m.db.species.OxideMW(kFeO); };
  struct Case {
    const char* name;
    std::vector<std::pair<int, double>> oxides;  // wt% of the basalt changed
    double T, P;
    int lacking;    // liquid component
    int giver, em;  // phase and its giving end-member
    int excluded = 0;
  };
  const Case cases[] = {
      {"graphite", {{kH2O, 0.0}, {kFe2O3, 0.0}, {kCO2, 0.198}}, 1423.15, 1000.0, liq::Fe2O3, kGraphite, 1},
      {"chromite", {{kH2O, 0.0}, {kCr2O3, 0.5}, {kMgO, mgoForCr}}, 1423.15, 1000.0, liq::Mg2SiO4, kSpinel, 2},
      {"anhydrite",
       {{kH2O, 0.5}, {kS, 0.4}, {kFeO, feoForS(0.4)}},
       1373.15,
       1000.0,
       liq::Fe2SiO4,
       kAnhydrite,
       1},
      {"H2S of the gas",
       {{kH2O, 4.0}, {kS, 0.4}, {kFe2O3, 0.0}, {kFeO, feoForS(0.4)}},
       1273.15,
       300.0,
       liq::Fe2SiO4,
       kGas,
       3},
      {"pyrite",
       {{kH2O, 1.0}, {kS, 3.0}, {kFe2O3, 3.0}, {kFeO, feoForS(3.0)}},
       1173.15,
       1000.0,
       liq::Fe2SiO4,
       kPyrite,
       1,
       kAnhydrite},
  };
  for (const Case& c : cases) {
    Array1<double> wt(Bounds(1, 15));
    for (int k = 1; k <= 15; ++k) wt(k) = testing::kColumnBasalt[k - 1];
    for (const auto& [k, w] : c.oxides) wt(k) = w;
    if (c.excluded) m.settings.thermo.Excluded(c.excluded) = true;
    pressure = c.P;
    std::vector<Result> results;
    for (const double amount : {0.99e-8, 1.01e-8}) {
      const std::string where =
          std::string(c.name) + ", lacking component at " + FormatNumber(amount, "scientific");
      testing::SetColdStartAtFixedT(ws, wt);
      eq.BulkMoles(c.lacking) = eq.Nsave(c.lacking) = amount;
      tm.host.status.clear();
      Minimise(c.T);
      ExpectSoundResult(where);
      EXPECT_EQ(tm.host.status, "") << where << "\n" << Log();  // no failure told
      double giving = 0.0;
      ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
        if (p == c.giver && j == c.em) giving = eq.Nsave(k);
      });
      EXPECT_GT(giving, 1e-6) << where;
      results.push_back(Take());
    }
    if (c.excluded) m.settings.thermo.Excluded(c.excluded) = false;
    // Measured: amounts within 1e-7 mol (the bulks differ by 2e-10 mol; the
    // liquid above the floor holds 1e-8 mol that the one below is given back
    // at the end), G within 1e-3 J but for the pyrite-bearing basalt's five
    // phases, 0.046 J, whose steps end that far from their target.
    ExpectSameResults(results[0], results[1], c.name, 1e-7, 0.1);
  }
}

// The dry column basalt with its SiO2 component at 0 at 1 kbar, warm at
// fixed T in steps of 10 K from 1523.15 K down to 1453.15 K and back:
// spinel, which gives the liquid SiO2, is present throughout, and melilite,
// which gives it SiO2 as well, enters on the way down below 1498 K and leaves
// on the way up. Every point is the equilibrium a cold start at the same T
// reaches (amounts and G).
TEST_F(MinimiserAmountsTest, WarmPathThroughAGiversEntryAndExit) {
  constexpr int kSpinel = 7, kMelilite = 10;
  const testing::BasaltBulk b = testing::BasaltWithVolatiles(0.0, 0.0, 0.0);
  ColdStart(b);
  eq.BulkMoles(liq::SiO2) = eq.Nsave(liq::SiO2) = 0.0;
  std::vector<double> path;
  for (double T = 1523.15; T > 1450.0; T -= 10.0) path.push_back(T);
  for (double T = 1463.15; T < 1530.0; T += 10.0) path.push_back(T);
  Minimise(path.front());
  ASSERT_FALSE(m.flags.ErrorFlag) << Log();
  for (const double T : path) {
    const std::string where = "warm at " + FormatNumber(T, "0.00") + " K";
    eq.HoldTP = true;
    eq.FixedSMode = false;
    Minimise(T);
    ExpectSoundResult(where);
    EXPECT_EQ(Log(), "") << where;
    const Result warm = Take();
    const EquilibriumState warmState = eq;
    const PhaseState warmPhases = ws.phase;
    EXPECT_EQ(std::count(warm.phases.begin(), warm.phases.end(), kSpinel), 1) << where;
    EXPECT_EQ(std::count(warm.phases.begin(), warm.phases.end(), kMelilite), T < 1498.0 ? 1 : 0) << where;
    // Measured: amounts within 6.4e-6 mol of the cold start's (the steps of
    // spinel and melilite end within some 1e-5 mol of their target), G
    // within 1e-3 J.
    ExpectSameAsColdStart(warm, T, where, 1e-5, 1e-3);
    eq = warmState;  // the path goes on from the warm result
    ws.phase = warmPhases;
  }
}

// The dry column basalt with its SiO2 component at 0 (SiO2 24.07771 wt%,
// the oxides scaled to 100 %), cold far below its liquidus, where spinel
// and melilite give the liquid silica: at 1 kbar and 1288 K a giver that
// left reads supersaturated against the liquid it left and must enter
// again; at 1 bar and 1303 K and at 3 kbar and 1323 K the first attempts
// fail and the further attempt with the liquid floor's fallback rules, a
// giver priced on the liquid at hand, finds the equilibrium. Each ends at
// an equilibrium: no flag and no failure told, every phase present within
// 100 J/mol of equilibrium, none that may form left out below -10 J/mol.
TEST_F(MinimiserAmountsTest, SilicaGiversFarBelowTheLiquidusEndAtEquilibrium) {
  struct Case {
    double P, T;
  };
  for (const Case c : {Case{1000.0, 1288.0}, Case{1.0, 1303.0}, Case{3000.0, 1323.0}}) {
    const std::string where = FormatNumber(c.P, "0") + " bar, " + FormatNumber(c.T, "0") + " K";
    Array1<double> wt(Bounds(1, 15));
    for (int k = 1; k <= 15; ++k) wt(k) = testing::kColumnBasalt[k - 1];
    wt(kSiO2) = 24.077710009093668;
    wt(kH2O) = 0.0;
    pressure = c.P;
    tm.host.status.clear();
    ColdAtFixedT(wt, c.T);
    ExpectSoundResult(where);
    EXPECT_EQ(tm.host.status, "") << where << "\n" << Log();  // no failure told
    ExpectAtEquilibrium(where);
  }
}

// The top node of the drip column with 2 wt% H2O and 0.2 wt% S (node 20,
// 1150 C, 1 kbar), as the initial state's cold start takes it: the column
// basalt's moles. Cold starts 0.5 K either side end on the liquid with
// spinel and sulfide liquid (G -1631578.274 and -1631857.011 J). At this
// temperature the steps of the spinel and sulfide liquid ran from points off
// the mass balance (the start vector after the sulfide entered left out the
// spinel's 2.3e-2 mol, end-members driven below zero were raised to their
// floor: up to 0.45 mol of one liquid component too much), every target
// from such a point raised G, the point stood still to the end of the count
// of steps, and the assemblages that followed took in anhydrite, pyrite and
// pyrrhotite far from saturation: the call failed with a negative liquid
// component. A segment from a point that has stood still and raises G now
// starts without the matter the point holds beyond the bulk.
TEST_F(MinimiserAmountsTest, SulfurBearingTopNodeOfTheDripColumn) {
  const double bulk[15] = {0.43246869359542989,   0.018778449350766412, 0.14883376238751819,
                           0.013753342917166504,  0.00032896857823728115, 0.049795642446163663,
                           0.0023964791492217083, 0.09908026318262142,  0.19298020493815143,
                           0.041949760321657856,  0.0063696972270584741, 0.0010567510541091764,
                           0.11101736311559128,   0.0,                  0.0062388869825623109};
  auto coldAt = [&](double T) {
    for (int k = 1; k <= 15; ++k) eq.BulkMoles(k) = bulk[k - 1];
    testing::SetColdStartFromBulk(ws);
    Minimise(T);
  };
  const double T = 1423.15;
  coldAt(T - 0.5);
  ASSERT_FALSE(m.flags.ErrorFlag) << Log();
  const double below = ResultG();
  coldAt(T + 0.5);
  ASSERT_FALSE(m.flags.ErrorFlag) << Log();
  const double above = ResultG();
  coldAt(T);
  ExpectSoundResult("node 20");
  // G is smooth in T within one assemblage: the mean of the two neighbours
  // misses it by Cp / T x 0.125 K^2, about 0.02 J.
  EXPECT_NEAR(ResultG(), 0.5 * (below + above), 0.05);
}

// Cold starts of the column basalt with sulfur below its liquidus at 1 kbar,
// the bulk taken as the initial state takes a node's (the typed oxides,
// unscaled). Each result is an equilibrium by its own saturation state:
// every phase present within 1 J/mol of it, every phase that may form and
// is absent undersaturated, the bulk held. A phase that may form (one of
// its end-members needs no liquid component the bulk lacks) and is marked
// 1e6 has no composition, its search having failed: that is no affinity,
// let alone a positive one. A warm start from the
// equilibrium 10 K hotter ends where the cold start does. (The sulfide
// liquid's composition steps swung past its saturation composition: dry
// with 0.2 wt% S at 1125 C the call ended on pyrrhotite with the sulfide
// liquid left out 21934 J/mol supersaturated; the others ended with it left
// out 12.6 to 22.5 kJ/mol supersaturated.) At 5 kbar the low-Ca
// pyroxene's CCrTs, cut to no activity below 1e-5, lay below its cut: its
// composition fits stalled, the pyroxene was marked far from saturation,
// and the calls ended with it left out 1084 to 1681 J/mol supersaturated,
// or accepted with olivine in its place (1 wt% H2O, 0.4 wt% S at 1050 C,
// G 30.6 J above the equilibrium, the pyroxene marked 1e6). There the
// spinel, present, ends within its composition fit's misfit of saturation
// rather than within 1 J/mol (measured: up to 6.0 J/mol, dry with 0.4 wt% S
// at 1100 C; 1.1 J/mol in starts that were accepted before), while the
// pyroxenes end within 1e-3; with 0.4 wt% S at 1050 C the low-Ca
// pyroxene, whose CCrTs sits just above its cut, within 2e-3 (measured:
// 1.45e-3 J/mol).
TEST_F(MinimiserAmountsTest, SulfurBearingColdStartsBelowTheLiquidus) {
  struct Case {
    double h2o, s, celsius, P;
    double present = 1.0;     // J/mol: the largest affinity of a present phase
    double pyroxenes = 1e-3;  // J/mol: of a present pyroxene
  };
  // Whether phase p may form from the bulk: one of its end-members needs no
  // liquid component of which the bulk holds 1e-7 mol or less.
  auto mayForm = [&](int p) {
    for (int j = 1; j <= NumEndMembers(ws, p); ++j) {
      bool held = true;
      for (int k = 1; k <= 15; ++k)
        if (ws.db.phases.EndMemberStoich(p, j, k) != 0.0 && std::abs(eq.BulkMoles(k)) <= 1e-7) held = false;
      if (held) return true;
    }
    return false;
  };
  for (const Case c : {Case{0.0, 0.2, 1125.0, kP}, Case{0.0, 0.2, 1275.0, kP}, Case{1.0, 0.2, 1075.0, kP},
                       Case{2.0, 0.4, 1125.0, kP}, Case{0.0, 0.3, 1200.0, kP},
                       Case{1.0, 0.2, 1076.3157894736843, 5000.0}, Case{1.0, 0.3, 1050.0, 5000.0, 1.5},
                       Case{1.0, 0.4, 1050.0, 5000.0, 1.5, 2e-3}, Case{0.0, 0.4, 1100.0, 5000.0, 6.5},
                       Case{0.0, 0.4, 1150.0, kP}}) {
    pressure = c.P;
    const std::string where = std::to_string(c.h2o) + " wt% H2O, " + std::to_string(c.s) + " wt% S, " +
                              std::to_string(c.celsius) + " C, " + std::to_string(c.P) + " bar";
    const testing::BasaltBulk b = testing::BasaltWithVolatiles(c.h2o, 0.0, c.s);
    const double T = c.celsius + 273.15;
    auto coldAt = [&](double t) {
      ColdStart(b);
      Minimise(t);
    };

    coldAt(T);
    ExpectSoundResult(where);
    for (int p = 1; p <= 38; ++p) {
      bool present = false;
      for (int i = 1; i <= eq.NumStable; ++i) present = present || eq.StablePhase(i) == p;
      const double a = ws.phase.PhaseAffinity(p);
      if (present) {
        EXPECT_LT(std::abs(a), p == 4 || p == 5 ? c.pyroxenes : c.present)
            << where << " phase " << p << " present";
      } else if (!m.settings.thermo.Excluded(p)) {
        EXPECT_GT(a, 0.0) << where << " phase " << p << " left out";
        if (mayForm(p)) {
          EXPECT_NE(a, kFarFromSaturation) << where << " phase " << p << " without a composition";
        }
      }
    }

    coldAt(T + 10.0);
    ASSERT_FALSE(m.flags.ErrorFlag) << where << " (10 K hotter)\n" << Log();
    Minimise(T);  // warm, from the hotter equilibrium
    ExpectSoundResult(where + " (warm)");
    // With up to five phases the steps end within some 1e-5 mol of their
    // target (measured: 1.1e-5 mol, G 1.6e-3 J apart).
    ExpectSameAsColdStart(Take(), T, where, 3e-5, 3e-3);
  }
}

// The dry column basalt with 0.4 wt% S cold-started at 1150 C, 1 kbar: the
// steps' targets held spinel and pyroxene end-members below zero, the points
// left the bulk and the first attempt ends on a negative liquid component,
// then a negative phase. The call is tried again from the same start with
// the step cut and the equilibrium it finds is taken (the table above
// proves it one); the first attempt's reports are told once, in a notice of
// the event-log window, and neither the status box nor the flag tells a
// failure. A call made while the reports are held (a nested call) runs
// once, as the first attempt does.
TEST_F(MinimiserAmountsTest, AFailedAttemptIsTriedAgainWithTheStepCut) {
  const testing::BasaltBulk b = testing::BasaltWithVolatiles(0.0, 0.0, 0.4);
  auto cold = [&] {
    ColdStart(b);
    eq.CurrentNode = 7;
    tm.host.status.clear();
  };
  const std::string negative = "Negative liquid component found in computation";
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };

  cold();
  std::vector<EventSink::HeldEvent> first;
  ws.sink.Hold();
  Minimise(1423.15);
  ws.sink.TakeHeld(first);
  ASSERT_TRUE(m.flags.ErrorFlag);
  // The points left the bulk: a negative liquid, then a negative phase.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].message.find(negative), 0u) << first[0].message;
  EXPECT_EQ(first[1].message.find("Negative amount of phase "), 0u) << first[1].message;

  cold();
  Minimise(1423.15);
  ExpectSoundResult("retried");
  const std::string notice =
      "Node 7: minimisation recovered by a second attempt with its steps cut at the bounds; "
      "the first attempt reported:";
  EXPECT_EQ(count(Log(), notice), 1) << Log();
  for (const auto& e : first) EXPECT_EQ(count(Log(), e.message), 1) << Log();
  EXPECT_EQ(count(Log(), negative), 1) << Log();
  EXPECT_EQ(tm.host.status, "");
  EXPECT_FALSE(ws.gmin.StepCut);
  EXPECT_FALSE(ws.gmin.FloorFallback);
}

// A call whose retry fails too (the dry basalt with 0.1 wt% S at 900 C and
// 7 kbar: both attempts end flagged) ends as its first attempt: the same
// assemblage, amounts, temperature and flag, and its reports told once, as
// they were given (the retry's dropped).
TEST_F(MinimiserAmountsTest, AFailedRetryLeavesTheFirstAttemptAsItWas) {
  pressure = 7000.0;
  const testing::BasaltBulk b = testing::BasaltWithVolatiles(0.0, 0.0, 0.1);
  auto cold = [&] {
    ColdStart(b);
    tm.host.status.clear();
  };

  cold();
  std::vector<EventSink::HeldEvent> first;
  ws.sink.Hold();
  int evaluations = 0;  // of the standard states: every attempt starts with one
  ws.gibbs = [&evaluations](Workspace& w, double T, double P, double Ps) {
    ++evaluations;
    Gibbs(w, T, P, Ps);
  };
  const double T1 = Minimise(1173.15);
  const int evaluationsOnce = evaluations;
  ws.sink.TakeHeld(first);
  ASSERT_TRUE(m.flags.ErrorFlag);
  ASSERT_FALSE(first.empty());
  const EquilibriumState once = eq;
  const double affinity = ws.phase.PhaseAffinity(1);

  cold();
  evaluations = 0;
  const double T2 = Minimise(1173.15);
  EXPECT_GT(evaluations, evaluationsOnce);  // the retry ran
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_EQ(T2, T1);
  EXPECT_EQ(eq.NumStable, once.NumStable);
  EXPECT_TRUE(eq.StablePhase == once.StablePhase);
  EXPECT_TRUE(eq.Nsave == once.Nsave);
  EXPECT_TRUE(eq.PhaseMoles == once.PhaseMoles);
  EXPECT_EQ(ws.phase.PhaseAffinity(1), affinity);
  std::string told;
  for (const auto& e : first) told += "\r\n" + e.message;
  EXPECT_EQ(Log(), told);
  EXPECT_EQ(tm.host.status, first.back().message);
  EXPECT_FALSE(ws.gmin.StepCut);
}

// With "Show All Errors" a failed composition search asks whether to go on,
// once in a minimisation: the same call (every attempt fails) asks once when
// the user goes on, further attempts included, and the next call asks again.
// Each call ran four times (as it was, with the step cut, with the liquid
// floor's fallback rules, with both): its standard states were evaluated at
// the start of each attempt.
TEST_F(MinimiserAmountsTest, ARetriedCallAsksItsQuestionOnce) {
  pressure = 7000.0;
  const testing::BasaltBulk b = testing::BasaltWithVolatiles(0.0, 0.0, 0.1);
  m.flags.PauseOnError = true;
  tm.host.defaultAnswer = true;  // Yes: go on
  auto questionsAsked = [&] {
    int n = 0;
    for (const auto& q : tm.host.questions)
      n += q.text.find("Unable to find equilibrium components") != std::string::npos;
    return n;
  };
  int attempts = 0;  // standard states evaluated with no pass of the attempt run yet
  ws.gibbs = [&attempts](Workspace& w, double T, double P, double Ps) {
    attempts += w.gmin.Passes == 0 && w.gmin.N == 15 && w.gmin.ChangeCount == 0;
    Gibbs(w, T, P, Ps);
  };
  for (int call = 1; call <= 2; ++call) {
    ColdStart(b);
    const int before = questionsAsked();
    attempts = 0;
    Minimise(1173.15);
    EXPECT_TRUE(m.flags.ErrorFlag);
    EXPECT_EQ(questionsAsked() - before, 1) << "call " << call;  // each attempt asked before
    EXPECT_EQ(attempts, 4) << "call " << call;                   // the further attempts ran
  }
}

// The dry column basalt with 0.3 wt% S (scaled to 100 %) cold at 1162.5 C
// and 1 kbar: the first attempt ends on a result the column refuses (the
// sulfide liquid left out far below -100 J/mol); run alone (the reports
// held, so that no retry runs), that fails the call, told once. The retry
// with the step cut finds the equilibrium. The notice of the recovery says
// why the first attempt failed, in the words of the minimiser's report of a
// phase left out, with the affinity that attempt left.
TEST_F(MinimiserAmountsTest, ARefusedFirstAttemptIsToldInTheRecoveryNotice) {
  constexpr int kSulfideLiquid = 33;
  const testing::BasaltBulk b = testing::BasaltWithVolatiles(0.0, 0.0, 0.3);
  Array1<double> wt(Bounds(1, 15));
  for (int k = 1; k <= 15; ++k) wt(k) = b.wt[k - 1];
  const double T = 1162.5 + 273.15;
  std::vector<EventSink::HeldEvent> first;
  testing::SetColdStartAtFixedT(ws, wt);  // the oxides scaled to 100 %
  ws.sink.Hold();
  Minimise(T);
  ws.sink.TakeHeld(first);
  ASSERT_TRUE(m.flags.ErrorFlag);
  const double leftOut = ws.phase.PhaseAffinity(kSulfideLiquid);
  ASSERT_LT(leftOut, BookedResultLimits::leftOut);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].message, "Phase Sulfide liquid left out at " + FormatNumber(leftOut, "0.0") +
                                  " J/mol in computation!\r\nAt exit of subroutine MimimizeG.");

  testing::SetColdStartAtFixedT(ws, wt);
  eq.CurrentNode = 7;
  Minimise(T);
  ExpectSoundResult("retried");
  EXPECT_EQ(Log(),
            "\r\nNode 7: minimisation recovered by a second attempt with its steps cut at the bounds; "
            "the first attempt reported:\r\n  Phase Sulfide liquid left out at " +
                FormatNumber(leftOut, "0.0") + " J/mol in computation!");
}

// The dry column basalt at 1 kbar, 1443.07 K, with a trace of H2O as
// transport spreads it through a dry column (1.15e-18 mol in 100 g): such a
// bulk lies far below the liquid floor of 1e-8 mol, which every point of
// the steps held and no target of the mass balance could, and the cold
// start ended on a phase of negative amount after 2280 passes (617
// without the trace). The trace stays in the books, in the liquid; the
// rest is the equilibrium without it, from a cold start and from a warm
// start at fixed entropy (the dry cold start's own, from 2 K above).
TEST_F(MinimiserAmountsTest, TraceFarBelowTheLiquidFloorStaysInTheLiquid) {
  constexpr int kH2O = 13;
  constexpr double trace = 1.15e-18;  // mol
  const double T = 1443.07;
  ColdAtFixedT(Bulk(0.0, 0.0), T);
  ExpectSoundResult("dry cold start");
  ASSERT_GE(eq.NumStable, 3);
  const EquilibriumState dryCold = eq;
  const PhaseState drySaturation = ws.phase;

  for (bool cold : {true, false}) {
    const std::string where = cold ? "cold start" : "warm start at fixed entropy";
    auto run = [&](double h2o) {
      eq = dryCold;
      ws.phase = drySaturation;
      if (cold) {
        testing::SetColdStartAtFixedT(ws, Bulk(0.0, 0.0));
      } else {
        eq.HoldTP = false;
        eq.FixedSMode = true;
        eq.SysMass = 100.0;
      }
      eq.BulkMoles(kH2O) = eq.Nsave(kH2O) = h2o;
      const double t = Minimise(cold ? T : T + 2.0);
      ExpectSoundResult(where);
      return std::make_pair(Take(), t);
    };
    const auto [dry, dryT] = run(0.0);
    const auto [wet, wetT] = run(trace);
    EXPECT_EQ(eq.BulkMoles(kH2O), trace) << where;
    EXPECT_EQ(eq.Nsave(kH2O), trace) << where;
    EXPECT_EQ(wetT, dryT) << where;
    if (!cold) {
      EXPECT_NEAR(dryT, T, 1e-2);
    }
    ASSERT_EQ(wet.phases, dry.phases) << where;
    ASSERT_EQ(wet.amounts.size(), dry.amounts.size()) << where;
    for (size_t k = 0; k < dry.amounts.size(); ++k) {
      if (k + 1 == kH2O) continue;
      EXPECT_NEAR(wet.amounts[k], dry.amounts[k], 1e-15) << where << " variable " << k + 1;
    }
    // The trace's own share of G: 1e-18 mol at some -1e6 J/mol.
    EXPECT_NEAR(wet.G, dry.G, 1e-9) << where;
  }
}

// A degassing node above the pile of the same column, pass 763, node 19, as
// its equilibration found it (spinel, high-Ca pyroxene, plagioclase,
// olivine and a gas of H2O, the liquid's MgCr2O4 pinned at its floor): its
// bulk, warm start, saturation state, entropy target, T and P. Each step
// took the target that held the pinned component at its floor to the
// solver's rounding as one below it, ran from the point, and the line search
// refused it: the point stalled 1.5e-4 mol of SiO2 short of the target for
// all 5 N steps at every temperature, the entropy read there scattered by
// 1e-3 J/K, a secant step through that scatter jumped 0.16 K, and the call
// ended its 14 temperature steps 1.08e-2 J/K short of its target. With
// that target taken as at the floor once the steps run at full length, the
// call ends within 1e-5 J/K of its target after two temperature steps.
TEST_F(MinimiserAmountsTest, DegassingNodeReachesItsEntropy) {
  const double bulk[15] = {0.52385993753814153,
                           0.0050490251808811889,
                           0.16524128012221709,
                           0.0014589734576575086,
                           1.0009523194091606e-07,
                           0.056963226378531996,
                           0.0029160635063089197,
                           0.051732857526735003,
                           0.18891840304340282,
                           0.051232724531093135,
                           0.0077507211511080049,
                           0.0012858668873217518,
                           0.11297049117979939,
                           0,
                           0};
  const double start[32] = {0.3629933696060903,
                            0.0022676596176145758,
                            0.076022469834787915,
                            0.00059858284966140402,
                            9.9999999814843133e-09,
                            0.031902734400329702,
                            0.0029161757361984893,
                            0.012238163981971223,
                            0.062765286005168716,
                            0.038094126833179968,
                            0.0077510194513943304,
                            0.0012859163761955207,
                            0.11226764193808379,
                            0,
                            0,
                            0.00086221674303506302,
                            0,
                            0,
                            0.038031108657627141,
                            0.01476271782904575,
                            0.0015210085185824659,
                            3.9845934739185705e-08,
                            0.0010721463943731413,
                            0.00038022267164376095,
                            0.0012047239355960707,
                            0.0017090009476817686,
                            0.00048004518325773377,
                            5.030812532527703e-08,
                            0.073347641169236616,
                            0.026277796987514701,
                            0.01776442036102471,
                            0.015814045320458096};
  const Saturation saturation[] = {
      {29, {1, 0, 0}},
      {5, {0.73952008641529388, 0.26047991358470612}},
      {7,
       {0.25114374675890644, 1.1576567813859225e-05, 0.14063027694245042, 0.064956110680604903,
        0.18045518436160976, 0.27238603824882196, 0.090400955056649787, 1.6111383142725089e-05}},
      {2, {0.72980184628355715, 0.27019815371644285}},
      {1, {0.57523981751579278, 0.42476018248420722}},
  };
  const double targetS = 250.05163018870974;
  const double P = 1000.0123029075932;
  SetCapturedCall(bulk, start, saturation, targetS);
  double T = 1265.6038002442133;
  m.flags.ErrorFlag = false;
  CalcStablePhases(ws, T, P, false);
  ExpectSoundResult("pass 763, node 19");
  // The entropy of the result as its parts hold it: the liquid's and each
  // phase's, at the result's T, P and amounts.
  double S = 0.0;
  for (int k = 1; k <= 15; ++k) S += eq.Nsave(k) * ws.liq.LiqS(k);
  ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
    if (ws.phase.PhaseX(p, j) != 0.0) S += eq.Nsave(k) * ws.phase.PhaseS(p, j);
  });
  EXPECT_NEAR(S, targetS, 1e-3);
  EXPECT_NEAR(eq.TargetS, S, 1e-4);
}

// The dry column basalt with a trace of Cr2O3, cold at 5 kbar: spinel takes
// the chromium, and the liquid's MgCr2O4 ends pinned at the liquid floor.
// The solver returns a pinned amount at the floor only to its rounding, and
// the point on the segment to it as well, a hair above the floor; read as
// off the floor (the plain rule), that point releases the pin every other
// step, and the free step's target puts the liquid's MgCr2O4 below the
// floor. With 2e-6 to 1e-5 wt% Cr2O3 (1.3e-8 to 6.7e-8 mol of MgCr2O4) the
// first attempt ends on such a step, its MgCr2O4 a hair below zero
// ("Negative liquid component found in computation: MgCr2O4"), and the
// further attempt with the liquid floor's fallback rules, which hold the pin
// to rounding, reaches the equilibrium. Each such case is compared with the
// trend of two bulks with more chromium, 2e-4 and 4e-4 wt%, solved under the
// fallback rules and taken linearly in the Cr2O3 typed to the case: the
// same assemblage, the liquid's MgCr2O4 at the floor, the same amounts and
// G. With 1e-4 wt% the plain rule ends unflagged within the booking limits
// (its liquid's MgCr2O4 off the floor, G up to 1 J above the trend's), a
// result the call keeps as it stands.
TEST_F(MinimiserAmountsTest, TraceOfChromiumEndsAtTheTrendOfMoreChromium) {
  constexpr double kFloor = 1e-8;  // mol: the liquid floor
  pressure = 5000.0;
  auto coldAt = [&](double cr2o3, double T, bool fallback) {
    testing::BasaltBulk b = testing::BasaltWithVolatiles(0.0, 0.0, 0.0);
    b.wt[kCr2O3 - 1] = cr2o3;
    Array1<double> wt(Bounds(1, 15));
    for (int k = 1; k <= 15; ++k) wt(k) = b.wt[k - 1];
    ws.gmin.FloorFallback = fallback;  // set: the call runs once under those rules
    tm.host.status.clear();
    ColdAtFixedT(wt, T);
    ws.gmin.FloorFallback = false;
    return Take();
  };
  struct Case {
    double T;      // K
    double cr2o3;  // wt%
  };
  const Case cases[] = {{1278.0, 2e-6}, {1278.0, 5e-6}, {1278.0, 1e-4}, {1298.0, 1e-5},
                        {1298.0, 1e-4}, {1338.0, 2e-6}, {1338.0, 1e-4}};
  const double lower = 2e-4, upper = 4e-4;  // wt% of the trend's bulks
  const std::string recovered =
      "\r\nNode 0: minimisation recovered by a further attempt with the liquid floor's fallback rules; the "
      "first attempt reported:\r\n  Negative liquid component found in computation: MgCr2O4 at -";
  double trendT = 0.0;
  Result a, b;
  for (const Case& c : cases) {
    const std::string where =
        FormatNumber(c.cr2o3, "scientific") + " wt% Cr2O3 at " + FormatNumber(c.T, "0") + " K";
    if (c.T != trendT) {
      trendT = c.T;
      a = coldAt(lower, c.T, true);
      ExpectSoundResult(where + ", trend's lower bulk");
      b = coldAt(upper, c.T, true);
      ExpectSoundResult(where + ", trend's upper bulk");
      ASSERT_EQ(a.phases, b.phases) << where;
      ASSERT_EQ(a.amounts.size(), b.amounts.size()) << where;
    }
    const Result r = coldAt(c.cr2o3, c.T, false);
    ExpectSoundResult(where);
    EXPECT_EQ(tm.host.status, "") << where;  // no failure told
    EXPECT_EQ(RefusedPhase(ws), 0) << where;
    EXPECT_NEAR(eq.Nsave(liq::MgCr2O4) + eq.SolidMoles(liq::MgCr2O4), eq.BulkMoles(liq::MgCr2O4), 1e-15)
        << where;
    ASSERT_EQ(r.phases, a.phases) << where;
    ASSERT_EQ(r.amounts.size(), a.amounts.size()) << where;
    const double f = (c.cr2o3 - lower) / (upper - lower);
    auto trend = [&](double x, double y) { return x + f * (y - x); };
    if (c.cr2o3 >= 1e-4) {
      EXPECT_EQ(Log(), "") << where;
      EXPECT_GT(r.G, trend(a.G, b.G) - 2e-3) << where;
      EXPECT_LT(r.G, trend(a.G, b.G) + 1.0) << where;
      continue;
    }
    EXPECT_EQ(Log().rfind(recovered, 0), 0u) << where << "\n" << Log();
    // Measured: the liquid's MgCr2O4 within 5e-18 mol of the trend, the
    // other amounts within 6.5e-6 mol and G within 1.2e-3 J (the steps'
    // own convergence).
    EXPECT_NEAR(r.amounts[liq::MgCr2O4 - 1], kFloor, 1e-16) << where;
    EXPECT_NEAR(r.amounts[liq::MgCr2O4 - 1], trend(a.amounts[liq::MgCr2O4 - 1], b.amounts[liq::MgCr2O4 - 1]),
                1e-16)
        << where;
    for (size_t k = 0; k < r.amounts.size(); ++k)
      EXPECT_NEAR(r.amounts[k], trend(a.amounts[k], b.amounts[k]), 1e-5) << where << " variable " << k + 1;
    EXPECT_NEAR(r.G, trend(a.G, b.G), 2e-3) << where;
  }
}

// Cold starts far below the liquidus of bulks that keep a little liquid
// (PyxModel 1, the phases a first start excludes; the oxides scaled to
// 100 %): the basalt without TiO2 and Cr2O3 at 5 kbar and 1313 K, a basanite
// at 5 kbar and 1293 K, a nephelinite at 1 kbar and 1303 K. Each ends at an
// equilibrium of seven solids: no flag and no failure told, every phase
// present within 100 J/mol of equilibrium, none that may form left out
// below -10 J/mol, the bulk held, and the assemblage and the amount of one
// of its phases those the floor's plain rules reach (the first and the third
// through the retry with the step cut). With the floor's fallback rules run
// first, the three ended with olivine left out at -7.7 kJ/mol, a negative
// plagioclase and olivine present 111 kJ/mol from equilibrium.
TEST_F(MinimiserAmountsTest, ColdStartsFarBelowTheLiquidusEndAtEquilibrium) {
  constexpr int kOl = 1, kPl = 2, kAf = 3, kOpx = 4, kCpx = 5, kSp = 7, kMel = 10, kNe = 14, kLc = 15,
                kKal = 23, kWkt = 24;
  struct Case {
    const char* name;
    std::vector<double> wt;
    double T, P;
    std::vector<int> phases;  // all of the assemblage, or some of it when `size` is larger
    std::size_t size;
    int phase;      // whose amount is checked
    double amount;  // mol
  };
  const Case cases[] = {
      {"basalt without TiO2 and Cr2O3",
       {49.5, 0, 15.5, 1.2, 0, 8.5, 0.17, 8.0, 11.0, 2.6, 0.3, 0.15, 0, 0, 0},
       1313.0,
       5000.0,
       {kCpx, kSp, kPl, kOpx, kWkt, kOl, kAf},
       7,
       kOl,
       0.0485},
      {"basanite",
       {42, 2.8, 13, 2, 0.05, 9, 0.18, 11.17, 11.5, 4, 2.5, 0.8, 0, 0, 0},
       1293.0,
       5000.0,
       {kSp, kCpx, kWkt, kOl, kLc, kNe, kPl},
       7,
       kPl,
       0.0062},
      {"nephelinite",
       {39.5, 3, 12, 3, 0.04, 8.5, 0.2, 12.26, 13, 5, 2.5, 1, 0, 0, 0},
       1303.0,
       1000.0,
       {kOl, kKal, kMel},
       7,
       kOl,
       0.0125},
  };
  for (const Case& c : cases) {
    const std::string where = std::string(c.name) + ", " + FormatNumber(c.T, "0") + " K";
    Array1<double> wt(Bounds(1, 15));
    for (int k = 1; k <= 15; ++k) wt(k) = c.wt[static_cast<size_t>(k - 1)];
    pressure = c.P;
    tm.host.status.clear();
    ColdAtFixedT(wt, c.T);
    ExpectSoundResult(where);
    EXPECT_EQ(tm.host.status, "") << where << "\n" << Log();  // no failure told
    EXPECT_EQ(static_cast<std::size_t>(eq.NumStable), c.size) << where;
    for (int p : c.phases) EXPECT_TRUE(InAssemblage(p)) << where << ": phase " << p << " absent";
    ExpectAtEquilibrium(where);
    double amount = 0.0;
    ForEachAssemblageEndMember(ws, [&](int p, int, int k) {
      if (p == c.phase) amount += eq.Nsave(k);
    });
    EXPECT_NEAR(amount, c.amount, 5e-4) << where;
  }
}

}  // namespace
}  // namespace zelvane
