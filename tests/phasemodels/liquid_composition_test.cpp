#include "phasemodels/liquid_composition.h"

#include <cmath>
#include <limits>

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
