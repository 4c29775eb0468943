#include "phasemodels/liquid_composition.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "state/workspace.h"
#include "support/liquid_fixture.h"

namespace zelvane {
namespace {

using testing::Arr15;
using testing::OxideList;

class Conversions : public testing::LiquidTest {
 protected:
  // Oxide moles written as a list, SiO2 .. S.
  void SetMoles(const OxideList& m) { ws.liq.OxMoles = Arr15(m); }
  // Component moles pre-set to a marker, to see which ones a call writes.
  void MarkComponents() { ws.liq.LiqMoles.Fill(-7.0); }
};

constexpr double kUntouched = -7.0;

TEST_F(Conversions, ComponentsByHand) {
  // Every rule of the conversion at once: FeS takes three FeO and gives one
  // Fe2O3, Cr2O3 takes one MgO, P2O5 three CaO, K2O one Al2O3, and each
  // silicate its silica.
  SetMoles({1.0, 0.01, 0.15, 0.02, 0.02, 0.4, 0.02, 0.3, 0.2, 0.05, 0.03, 0.01, 0.1, 0.01, 0.1});
  MolesComponents(ws, ws.liq.OxMoles, ws.liq.LiqMoles);
  const OxideList expected = {0.52, 0.01, 0.12, 0.12, 0.02, 0.05, 0.02, 0.14,
                              0.17, 0.05, 0.06, 0.01, 0.1,  0.01, 0.1};
  for (int k = 1; k <= 15; ++k) EXPECT_NEAR(ws.liq.LiqMoles(k), expected[k - 1], 1e-15) << k;
  EXPECT_FALSE(ws.flags.ErrorFlag);
}

// Weights -> moles -> components -> weights gives the normalised weights back,
// and the weights come back exactly as the oxide moles times their masses.
TEST_F(Conversions, RoundTripOfNaturalLiquids) {
  for (const OxideList& rock :
       {testing::kBasalt, testing::kRhyolite, testing::kPicrite, testing::kSulfideMelt}) {
    ws.liq.OxideWt = Arr15(rock);
    NormalizeOxides(ws, ws.liq.OxideWt);
    const Array1<double> normalised = ws.liq.OxideWt;
    OxideMoles(ws, ws.liq.OxideWt, ws.liq.OxMoles);
    MolesComponents(ws, ws.liq.OxMoles, ws.liq.LiqMoles);
    ASSERT_FALSE(ws.flags.ErrorFlag);
    MoleFractions(ws, ws.liq.LiqMoles, ws.liq.XLiq, 15);
    ASSERT_FALSE(ws.flags.ErrorFlag);
    double sum = 0.0;
    for (int k = 1; k <= 15; ++k) sum += ws.liq.XLiq(k);
    EXPECT_NEAR(sum, 1.0, 1e-15);

    Array1<double> back(Bounds(1, 15));
    OxidesFromComponents(ws, ws.liq.LiqMoles, back);
    for (int i = 1; i <= 15; ++i) {
      EXPECT_NEAR(back(i), ws.liq.OxMoles(i) * ws.db.species.OxideMW(i), 1e-13) << i;
      EXPECT_NEAR(back(i), normalised(i), 1e-12) << i;
    }
    NormalizeOxides(ws, back);
    EXPECT_NEAR(ws.liq.OxideTotal, 100.0, 1e-12);
  }
}

TEST_F(Conversions, OxidesFromALongerSolutionVector) {
  // The first 15 entries of a solution vector are the liquid's components.
  ws.eq.Nsave.Fill(5.0);
  for (int k = 1; k <= 15; ++k) ws.eq.Nsave(k) = 0.0;
  ws.eq.Nsave(liq::Fe2SiO4) = 0.5;
  ws.eq.Nsave(liq::FeS) = 0.1;
  ws.eq.Nsave(liq::Fe2O3) = 0.1;
  Array1<double> wt(Bounds(1, 15));
  OxidesFromComponents(ws, ws.eq.Nsave, wt);
  const Array1<double>& mw = ws.db.species.OxideMW;
  EXPECT_DOUBLE_EQ(wt(kSiO2), 0.5 * mw(kSiO2));
  EXPECT_DOUBLE_EQ(wt(kFeO), 1.3 * mw(kFeO));
  EXPECT_DOUBLE_EQ(wt(kFe2O3), 0.0);
  EXPECT_DOUBLE_EQ(wt(kS), 0.1 * mw(kS));
  EXPECT_EQ(wt(kMgO), 0.0);
}

TEST_F(Conversions, Normalisation) {
  Array1<double> w = Arr15({20, 0, 10, 0, 0, 5, 0, 5, 5, 2, 1, 0, 2, 0, 0});
  NormalizeOxides(ws, w);
  EXPECT_EQ(ws.liq.OxideTotal, 100.0);
  EXPECT_DOUBLE_EQ(w(kSiO2), 40.0);
  EXPECT_DOUBLE_EQ(w(kH2O), 4.0);

  for (double total : {0.0, -3.0}) {
    Array1<double> z(Bounds(1, 15));
    z(kSiO2) = total;
    NormalizeOxides(ws, z);
    EXPECT_EQ(ws.liq.OxideTotal, total);
    EXPECT_EQ(z(kSiO2), total);
  }

  // Not a number: raised to the caller, nothing changed.
  Array1<double> bad = Arr15(testing::kBasalt);
  bad(kMgO) = std::numeric_limits<double>::quiet_NaN();
  ws.liq.OxideTotal = 12.0;
  EXPECT_THROW(NormalizeOxides(ws, bad), SysError);
  EXPECT_EQ(ws.liq.OxideTotal, 12.0);
  EXPECT_EQ(bad(kSiO2), 50.5);
}

struct Shortfall {
  const char* what;
  OxideList moles;
  int failing;          // the component found negative
  const char* species;  // its standard-state species and formula
  const char* formula;
};

TEST_F(Conversions, ShortfallIsFlaggedWithEveryComponentWritten) {
  const Shortfall cases[] = {
      {"silica for the silicates",
       {0.1, 0, 0.1, 0, 0, 0.2, 0, 0.3, 0.1, 0, 0, 0, 0, 0, 0},
       1,
       "Amorph Silica",
       "SiO2"},
      {"FeO for the sulfur",
       {1.0, 0, 0.1, 0, 0, 0.2, 0.1, 0.3, 0.1, 0, 0, 0, 0, 0, 0.1},
       6,
       "Fayalite",
       "Fe2SiO4"},
      {"CaO for the phosphate",
       {1.0, 0, 0.1, 0, 0, 0.2, 0, 0.3, 0.1, 0, 0, 0.04, 0, 0, 0},
       9,
       "p-Wollastonite",
       "CaSiO3"},
  };
  for (const Shortfall& c : cases) {
    for (bool pause : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (pause ? " (reported)" : ""));
      SetMoles(c.moles);
      MarkComponents();
      tm.host.eventLog.clear();
      ws.flags.ErrorFlag = false;
      ws.flags.PauseOnError = pause;
      MolesComponents(ws, ws.liq.OxMoles, ws.liq.LiqMoles);
      EXPECT_TRUE(ws.flags.ErrorFlag);
      EXPECT_LT(ws.liq.LiqMoles(c.failing), 0.0);
      // No component is left from an earlier conversion.
      for (int k = 1; k <= 15; ++k) EXPECT_NE(ws.liq.LiqMoles(k), kUntouched) << k;
      if (pause)
        EXPECT_EQ(Log(), std::string("\r\n error in subroutine MolesComponents.\r\n"
                                     "Oxide concentration too low to make system components: ") +
                             c.species + ", (" + c.formula + ").");
      else
        EXPECT_EQ(Log(), "");
    }
  }
}

TEST_F(Conversions, PotassiumBeyondAluminaIsRefusedByTheFractions) {
  SetMoles({1.0, 0, 0.02, 0, 0, 0.2, 0, 0.3, 0.1, 0, 0.05, 0, 0, 0, 0});
  MolesComponents(ws, ws.liq.OxMoles, ws.liq.LiqMoles);
  EXPECT_FALSE(ws.flags.ErrorFlag);
  EXPECT_NEAR(ws.liq.LiqMoles(liq::Al2O3), -0.03, 1e-15);

  ws.liq.XLiq.Fill(0.25);
  MoleFractions(ws, ws.liq.LiqMoles, ws.liq.XLiq, 15);
  EXPECT_TRUE(ws.flags.ErrorFlag);
  EXPECT_EQ(ws.liq.LiqMoles(liq::Al2O3), 0.0);
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(ws.liq.XLiq(k), 0.25) << k;
  EXPECT_EQ(Log(), "");
}

TEST_F(Conversions, NotANumberIsARunTimeError) {
  SetMoles({1.0, 0, 0.1, 0, 0, 0.2, 0, 0.3, 0.1, 0, 0, 0, 0, 0, 0});
  ws.liq.OxMoles(kMgO) = std::numeric_limits<double>::quiet_NaN();
  MarkComponents();
  ws.flags.PauseOnError = true;
  MolesComponents(ws, ws.liq.OxMoles, ws.liq.LiqMoles);
  EXPECT_TRUE(ws.flags.ErrorFlag);
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(ws.liq.LiqMoles(k), kUntouched) << k;
  EXPECT_EQ(Log(),
            "\r\nOverflow error in subroutine MolesComponents.\r\n"
            "Oxide amounts could not be converted to system components.");

  // Too short an array for the components.
  Array1<double> shortOut(Bounds(1, 10));
  SetMoles({1.0, 0, 0.1, 0, 0, 0.2, 0, 0.3, 0.1, 0, 0, 0, 0, 0, 0});
  ws.flags.ErrorFlag = false;
  MolesComponents(ws, ws.liq.OxMoles, shortOut);
  EXPECT_TRUE(ws.flags.ErrorFlag);

  // Without error trapping the error reaches the caller.
  ws.flags.TrapErrors = false;
  ws.liq.OxMoles(kMgO) = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(MolesComponents(ws, ws.liq.OxMoles, ws.liq.LiqMoles), SysError);
}

// --- oxides as typed -----------------------------------------------------------------

// Forsterite's SiO2 component from typed weights: 1/60.0843 mol per wt% of
// SiO2, -0.5/40.3044 per wt% of MgO. Half a unit of the fourth decimal of
// each (5e-5 wt%) moves it by at most 5e-5 x 0.0290489 = 1.45244e-6 mol.
constexpr double kForsteriteBound = 5e-5 * (1 / 60.0843 + 0.5 / 40.3044);

// Forsterite with MgO typed 57.29407 wt% and as much SiO2 as leaves its
// SiO2 component at `c` mol, all multiplied by `scale`.
OxideList Forsterite(double c, double scale = 1.0) {
  const double MgO = 57.29407;
  OxideList wt{};
  wt[kSiO2 - 1] = scale * 60.0843 * (0.5 * MgO / 40.3044 + c);
  wt[kMgO - 1] = scale * MgO;
  return wt;
}

// Each composition converted as typed beside the plain conversion of the
// same weights, "Show All Errors" set: a component below zero only by the
// rounding of the typed weights is taken at zero, with no flag and no
// report, every other component and the oxide moles as the plain conversion
// gives them; a component beyond that bound is refused with the plain
// conversion's flag, report and components; one at or above zero is the
// plain conversion's. The leucite's Al2O3 component (K2O 21.58012, Al2O3
// 23.35911 wt%: -2.1e-8 mol) is one the plain conversion does not test.
// Typed to a total of 50 and scaled to 100 wt%, each rounding counts
// twice: 1.5 bounds of the SiO2 component (in 100 g) are taken, 2.1 are not.
TEST_F(Conversions, ComponentsAsTyped) {
  struct Case {
    const char* name;
    OxideList wt;
    bool normalise;
    int taken;    // the component taken at zero, 0 for none
    int refused;  // the component refused, 0 for none
  };
  const double B = kForsteriteBound;
  const Case cases[] = {
      {"forsterite to five decimals",
       {42.70593, 0, 0, 0, 0, 0, 0, 57.29407, 0, 0, 0, 0, 0, 0, 0},
       false,
       1,
       0},
      {"the same, scaled", {42.70593, 0, 0, 0, 0, 0, 0, 57.29407, 0, 0, 0, 0, 0, 0, 0}, true, 1, 0},
      {"fayalite to six decimals",
       {29.485305, 0, 0, 0, 0, 70.514695, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       false,
       1,
       0},
      {"fayalite to four decimals, scaled",
       {29.4853, 0, 0, 0, 0, 70.5147, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       true,
       1,
       0},
      {"fayalite to five decimals, SiO2 above zero",
       {29.48531, 0, 0, 0, 0, 70.51469, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       false,
       0,
       0},
      {"leucite to five decimals",
       {55.06077, 0, 23.35911, 0, 0, 0, 0, 0, 0, 0, 21.58012, 0, 0, 0, 0},
       false,
       liq::Al2O3,
       0},
      {"a hair inside the bound", Forsterite(-B * (1 - 1e-6)), false, 1, 0},
      {"a hair outside the bound", Forsterite(-B * (1 + 1e-6)), false, 0, 1},
      {"typed to 50 wt%, 1.5 bounds below", Forsterite(-1.5 * B, 0.5), true, 1, 0},
      {"typed to 50 wt%, 2.1 bounds below", Forsterite(-2.1 * B, 0.5), true, 0, 1},
      {"SiO2 1, CaO 99", {1, 0, 0, 0, 0, 0, 0, 0, 99, 0, 0, 0, 0, 0, 0}, false, 0, 1},
      {"forsterite at its formula", Forsterite(0.0), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ws.flags.PauseOnError = true;
    // The plain conversion.
    Array1<double> plainWt = Arr15(c.wt), plainMoles(Bounds(1, 15)), plain(Bounds(1, 15));
    if (c.normalise) NormalizeOxides(ws, plainWt);
    OxideMoles(ws, plainWt, plainMoles);
    tm.host.eventLog.clear();
    ws.flags.ErrorFlag = false;
    MolesComponents(ws, plainMoles, plain);
    const bool plainFlag = ws.flags.ErrorFlag;
    const std::string plainLog = Log();
    // As typed.
    Array1<double> wt = Arr15(c.wt);
    tm.host.eventLog.clear();
    ws.flags.ErrorFlag = false;
    MarkComponents();
    const int taken = c.normalise ? TypedComponents(ws, wt, true, ws.liq.OxMoles, ws.liq.LiqMoles)
                                  : TypedComponents(ws, std::as_const(wt), ws.liq.OxMoles, ws.liq.LiqMoles);
    for (int i = 1; i <= 15; ++i) {
      EXPECT_EQ(wt(i), plainWt(i)) << i;
      EXPECT_EQ(ws.liq.OxMoles(i), plainMoles(i)) << i;
    }
    for (int k = 1; k <= 15; ++k) {
      if (k == c.taken) continue;
      EXPECT_EQ(ws.liq.LiqMoles(k), plain(k)) << k;
    }
    if (c.taken) {
      EXPECT_EQ(taken, 1);
      EXPECT_LT(plain(c.taken), 0.0);
      EXPECT_EQ(ws.liq.LiqMoles(c.taken), 0.0);
      EXPECT_FALSE(ws.flags.ErrorFlag);
      EXPECT_EQ(Log(), "");
    } else {
      EXPECT_EQ(taken, 0);
      EXPECT_EQ(ws.flags.ErrorFlag, plainFlag);
      EXPECT_EQ(Log(), plainLog);
    }
    if (c.refused) {
      EXPECT_LT(ws.liq.LiqMoles(c.refused), 0.0);
      EXPECT_TRUE(ws.flags.ErrorFlag);
      EXPECT_EQ(Log(), std::string("\r\n error in subroutine MolesComponents.\r\n"
                                   "Oxide concentration too low to make system components: Amorph Silica, "
                                   "(SiO2)."));
    }
  }
  // At its formula, forsterite's SiO2 component is exactly 0.
  const Array1<double> formula = Arr15(Forsterite(0.0));
  TypedComponents(ws, formula, ws.liq.OxMoles, ws.liq.LiqMoles);
  EXPECT_EQ(ws.liq.LiqMoles(liq::SiO2), 0.0);
}

TEST_F(Conversions, MoleFractions) {
  Array1<double> n = Arr15({2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0});
  Array1<double> x(Bounds(1, 15));
  x.Fill(9.0);
  MoleFractions(ws, n, x, 15);
  EXPECT_EQ(x(1), 0.5);
  EXPECT_EQ(x(2), 0.0);  // a zero entry passes and gives a zero fraction
  EXPECT_EQ(x(3), 0.25);
  EXPECT_EQ(x(13), 0.25);
  EXPECT_FALSE(ws.flags.ErrorFlag);

  // In place, over the first N entries only.
  Array1<double> m = Arr15({1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8});
  MoleFractions(ws, m, m, 2);
  EXPECT_EQ(m(1), 0.25);
  EXPECT_EQ(m(2), 0.75);
  EXPECT_EQ(m(15), 8.0);

  // All zero: nothing written, no flag.
  Array1<double> zero(Bounds(1, 15));
  x.Fill(9.0);
  MoleFractions(ws, zero, x, 15);
  EXPECT_EQ(x(1), 9.0);
  EXPECT_FALSE(ws.flags.ErrorFlag);
}

TEST_F(Conversions, MoleFractionsOfNotANumber) {
  Array1<double> n = Arr15({2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0});
  n(3) = std::numeric_limits<double>::infinity();
  Array1<double> x(Bounds(1, 15));
  MoleFractions(ws, n, x, 15);
  EXPECT_TRUE(ws.flags.ErrorFlag);
  EXPECT_EQ(Log(), "");  // reported only while PauseOnError is set
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(x(k), 0.0);

  ws.flags.PauseOnError = true;
  MoleFractions(ws, n, x, 15);
  EXPECT_EQ(Log(), "\r\nOverflow error in subroutine MoleFractions.");
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(x(k), 0.0);
}

}  // namespace
}  // namespace zelvane
