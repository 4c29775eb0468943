/*
 * Checks the liquid's chemical potentials, entropies and enthalpies from u_Liquid, and the Gibbs
 * energy G_liquid sums from them. Evaluate passes the workspace's own arrays as outputs, so a
 * result stays in ws.liq for the checks and for a later G_liquid call, which must therefore follow
 * u_Liquid. Tests of what gets written first fill those arrays with a marker. Expected values come
 * from closed forms, hand-worked numbers and central differences; the failure tests cover the log
 * text, the error flag and what was written before the fault.
 */
#include "phasemodels/liquid_model.h"

#include <cmath>
#include <limits>

#include "state/workspace.h"
#include "support/liquid_fixture.h"

namespace zelvane {
namespace {

using testing::Arr15;
using testing::OxideList;

// Zero would not serve as the marker, because zeros are what absent components are given.
constexpr double kMarker = 123.0;

// Standard states by hand: distinct, of the size of real ones.
class LiquidModel : public testing::LiquidTest {
 protected:
  // Component 13, for example, gets -1013000 and 113, so a value read from the wrong index shows
  // in the result.
  LiquidModel() {
    for (int k = 1; k <= 15; ++k) {
      ws.ss.LiqG0(k) = -1.0e6 - 1000.0 * k;
      ws.ss.LiqS0(k) = 100.0 + k;
    }
  }
  void MarkOutputs() {
    ws.liq.MuLiq.Fill(kMarker);
    ws.liq.LiqS.Fill(kMarker);
    ws.liq.LiqH.Fill(kMarker);
  }
  // A which of 0 asks for all fifteen components, 1 to 15 for that one alone.
  void Evaluate(int which, const Array1<double>& x, double T, double P) {
    u_Liquid(ws, which, x, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, T, P);
  }
  // Not the opposite of Untouched: a component with only some of its three values written fails
  // both tests.
  bool Written(int k) const {
    return ws.liq.MuLiq(k) != kMarker && ws.liq.LiqS(k) != kMarker && ws.liq.LiqH(k) != kMarker;
  }
  bool Untouched(int k) const {
    return ws.liq.MuLiq(k) == kMarker && ws.liq.LiqS(k) == kMarker && ws.liq.LiqH(k) == kMarker;
  }
};

// A hydrous liquid with every component present.
const OxideList kAllFifteen = {0.40, 0.01, 0.08, 0.02,  0.005, 0.06, 0.004, 0.12,
                               0.10, 0.04, 0.01, 0.003, 0.12,  0.02, 0.008};
// Components 1..13 only: the regular solution with water.
const OxideList kHydrousBasalt = {0.42, 0.015, 0.09,  0.01,  0.002, 0.07, 0.003, 0.14,
                                  0.15, 0.03,  0.005, 0.002, 0.063, 0.0,  0.0};

TEST_F(LiquidModel, EnthalpyIsMuPlusTS) {
  MarkOutputs();
  Evaluate(0, Arr15(kAllFifteen), 1473.15, 5000.0);
  EXPECT_FALSE(ws.flags.ErrorFlag);
  for (int k = 1; k <= 15; ++k) {
    // Zeros in all three arrays would satisfy the identity below without testing it.
    EXPECT_NE(ws.liq.MuLiq(k), 0.0) << k;
    EXPECT_NEAR(ws.liq.LiqH(k) - 1473.15 * ws.liq.LiqS(k), ws.liq.MuLiq(k), 1e-8 * std::abs(ws.liq.LiqH(k)))
        << k;
  }
}

TEST_F(LiquidModel, PureComponentIsItsStandardState) {
  // Component 14 is left out because on its own it makes 1 - X13 - X14 zero, the condition that
  // fails in LiquidOfWaterAndCarbonDioxideOnly. Pure water makes it zero too, yet must succeed.
  for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15}) {
    SCOPED_TRACE(k);
    Array1<double> x(Bounds(1, 15));
    x(k) = 1.0;
    MarkOutputs();
    Evaluate(0, x, 1600.0, 1000.0);
    EXPECT_FALSE(ws.flags.ErrorFlag);
    EXPECT_EQ(Log(), "");
    EXPECT_DOUBLE_EQ(ws.liq.MuLiq(k), ws.ss.LiqG0(k));
    EXPECT_DOUBLE_EQ(ws.liq.LiqS(k), ws.ss.LiqS0(k));
    EXPECT_DOUBLE_EQ(ws.liq.LiqH(k), ws.ss.LiqG0(k) + 1600.0 * ws.ss.LiqS0(k));
    for (int j = 1; j <= 15; ++j)
      if (j != k) {
        // Absent components must be overwritten with exact zeros, neither keeping the marker nor
        // showing their nonzero standard states.
        EXPECT_EQ(ws.liq.MuLiq(j), 0.0) << j;
        EXPECT_EQ(ws.liq.LiqS(j), 0.0) << j;
        EXPECT_EQ(ws.liq.LiqH(j), 0.0) << j;
      }
  }
}

TEST_F(LiquidModel, BinaryRegularSolution) {
  // SiO2-TiO2, W = 26267 J/mol: mu1 = G0 + RT ln X1 + W X2^2.
  const double T = 1500.0;
  Array1<double> x(Bounds(1, 15));
  x(1) = 0.4;
  x(2) = 0.6;
  Evaluate(0, x, T, 1.0);
  // The interaction part is 26267 * 0.6^2 = 9456.12 J/mol. Potentials near -1e6 are spaced about
  // 1.2e-10 apart as doubles, so 1e-9 allows only a few rounding steps.
  EXPECT_NEAR(ws.liq.MuLiq(1) - ws.ss.LiqG0(1), kR * T * std::log(0.4) + 26267.0 * 0.36, 1e-9);
  EXPECT_NEAR(ws.liq.MuLiq(2) - ws.ss.LiqG0(2), kR * T * std::log(0.6) + 26267.0 * 0.16, 1e-9);
  // W does not vary with temperature, so it adds nothing to the entropy and only the mixing term
  // is left.
  EXPECT_NEAR(ws.liq.LiqS(1) - ws.ss.LiqS0(1), -kR * std::log(0.4), 1e-12);
}

// Values worked out by hand from the model's equations and the built-in
// interaction parameters (W(1,2), W(1,13), W(2,13), W(13,14), the CO2 and FeS
// coefficients of SiO2 and TiO2).
TEST_F(LiquidModel, WaterCarbonDioxideAndSulfideTerms) {
  const double T = 1400.0;
  Array1<double> co2(Bounds(1, 15));
  co2(1) = 0.3;
  co2(2) = 0.2;
  co2(13) = 0.2;
  co2(14) = 0.3;
  Evaluate(14, co2, T, 2000.0);
  EXPECT_NEAR(ws.liq.MuLiq(14) - ws.ss.LiqG0(14), -18508.75892703024, 1e-8);
  EXPECT_NEAR(ws.liq.LiqS(14) - ws.ss.LiqS0(14), 10.01019108700713, 1e-12);

  Array1<double> fes(Bounds(1, 15));
  fes(1) = 0.5;
  fes(2) = 0.2;
  fes(13) = 0.2;
  fes(15) = 0.1;
  Evaluate(0, fes, T, 2000.0);
  EXPECT_NEAR(ws.liq.MuLiq(15) - ws.ss.LiqG0(15), -5138.091934320973, 1e-8);
  EXPECT_NEAR(ws.liq.LiqS(15) - ws.ss.LiqS0(15), 20.999665667372124, 1e-12);
  EXPECT_NEAR(ws.liq.MuLiq(13) - ws.ss.LiqG0(13), -14607.038978982351, 1e-8);
  EXPECT_NEAR(ws.liq.LiqS(13) - ws.ss.LiqS0(13), 26.762699270701678, 1e-12);
  EXPECT_NEAR(ws.liq.MuLiq(1) - ws.ss.LiqG0(1), -8217.4024448298, 1e-8);
  EXPECT_FALSE(ws.flags.ErrorFlag);
}

// n G of the liquid as a function of the component moles, through u_Liquid
// and G_liquid as a caller uses them.
double TotalG(Workspace& ws, const Array1<double>& n, double T, double P) {
  double total = 0.0;
  for (int k = 1; k <= 15; ++k) total += n(k);
  Array1<double> x(Bounds(1, 15));
  for (int k = 1; k <= 15; ++k) x(k) = n(k) / total;
  // Must precede G_liquid, which sums the potentials left in ws.liq. This overwrites the caller's
  // earlier results there.
  u_Liquid(ws, 0, x, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, T, P);
  double G = 0.0;
  G_liquid(ws, x, G, T, P);
  return total * G;
}

TEST_F(LiquidModel, PotentialsAreDerivativesOfTheGibbsEnergy) {
  const double T = 1523.15, P = 3000.0;
  const Array1<double> n = Arr15(kHydrousBasalt);
  Array1<double> x = n;  // the fractions: the moles sum to 1
  Evaluate(0, x, T, P);
  // A copy, since the TotalG calls below replace ws.liq.MuLiq.
  const Array1<double> mu = ws.liq.MuLiq;
  // Stops at 13 because components 14 and 15 are zero here and the downward step would make them
  // negative. The smallest fraction stepped is 0.002, far above h.
  for (int k = 1; k <= 13; ++k) {
    const double h = 1e-6;
    Array1<double> up = n, down = n;
    up(k) += h;
    down(k) -= h;
    // One rounding step of about 1.2e-10 in G becomes about 6e-5 after division by 2e-6, well
    // inside the 0.05 allowed.
    const double slope = (TotalG(ws, up, T, P) - TotalG(ws, down, T, P)) / (2.0 * h);
    EXPECT_NEAR(slope, mu(k), 0.05) << k;
  }
  EXPECT_FALSE(ws.flags.ErrorFlag);
}

TEST_F(LiquidModel, GLiquidSumsTheLastPotentials) {
  const Array1<double> x = Arr15(kAllFifteen);
  Evaluate(0, x, 1473.15, 5000.0);
  double expected = 0.0;
  for (int k = 1; k <= 15; ++k) expected += x(k) * ws.liq.MuLiq(k);
  double G = 0.0;
  // The zero temperature and pressure show that the sum uses the stored potentials and does not
  // evaluate them again.
  G_liquid(ws, x, G, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(G, expected);
}

TEST_F(LiquidModel, OnlyTheComponentAskedForIsWritten) {
  const Array1<double> x = Arr15(kAllFifteen);
  for (int which : {7, 13, 14, 15}) {
    MarkOutputs();
    Evaluate(which, x, 1473.15, 5000.0);
    for (int k = 1; k <= 15; ++k) EXPECT_EQ(Written(k), k == which) << which << " " << k;
  }
  // All fifteen, zeros for the absent ones even with standard states defined.
  Array1<double> dry = Arr15(kHydrousBasalt);
  // Marking again removes the values of the previous call, so the zeros checked below must come
  // from this one.
  MarkOutputs();
  Evaluate(0, dry, 1473.15, 5000.0);
  for (int k = 14; k <= 15; ++k) {
    EXPECT_EQ(ws.liq.MuLiq(k), 0.0);
    EXPECT_EQ(ws.liq.LiqS(k), 0.0);
    EXPECT_EQ(ws.liq.LiqH(k), 0.0);
  }
  EXPECT_FALSE(ws.flags.ErrorFlag);
}

TEST_F(LiquidModel, LiquidOfWaterAndCarbonDioxideOnly) {
  Array1<double> x(Bounds(1, 15));
  x(13) = 0.75;
  x(14) = 0.25;  // 1 - X13 - X14 is exactly 0
  MarkOutputs();
  Evaluate(0, x, 1400.0, 2000.0);
  // Components run in ascending order and the fault comes at 14. Results already stored stay,
  // including the zeros of 1 to 12, and 15 is never reached.
  for (int k = 1; k <= 13; ++k) EXPECT_TRUE(Written(k)) << k;
  EXPECT_TRUE(Untouched(14));
  EXPECT_TRUE(Untouched(15));
  EXPECT_TRUE(ws.flags.ErrorFlag);
  EXPECT_EQ(Log(), "\r\nOverflow error in subroutine u_Liquid.");
}

struct Unevaluable {
  const char* what;
  // Assigned in order, so a case needing only two fractions repeats one of them without effect.
  std::array<std::pair<int, double>, 3> x;
  double P;
  int written;  // components written before the failure (1..written)
  const char* text;
};

TEST_F(LiquidModel, CompositionsThatCannotBeEvaluated) {
  const Unevaluable cases[] = {
      {"water fraction of 1 beside silica",
       {{{1, 0.2}, {13, 1.0}, {13, 1.0}}},
       1000.0,
       0,
       "Invalid procedure call or argument"},
      {"CO2 at zero pressure",
       {{{1, 0.5}, {13, 0.2}, {14, 0.3}}},
       0.0,
       13,
       "Invalid procedure call or argument"},
      {"a fraction that is not a number",
       {{{1, 0.5}, {2, std::numeric_limits<double>::quiet_NaN()}, {13, 0.2}}},
       1000.0,
       0,
       "Overflow"},
  };
  for (const Unevaluable& c : cases) {
    SCOPED_TRACE(c.what);
    Array1<double> x(Bounds(1, 15));
    for (auto [k, v] : c.x) x(k) = v;
    MarkOutputs();
    // The log is compared whole and the flag is expected to be set anew, so both are cleared of
    // the previous case.
    tm.host.eventLog.clear();
    ws.flags.ErrorFlag = false;
    Evaluate(0, x, 1400.0, c.P);
    for (int k = 1; k <= 15; ++k) EXPECT_EQ(Written(k), k <= c.written) << k;
    EXPECT_TRUE(ws.flags.ErrorFlag);
    EXPECT_EQ(Log(), std::string("\r\n") + c.text + " error in subroutine u_Liquid.");
  }
}

TEST_F(LiquidModel, ErrorsPassToTheCallerWithoutTrapping) {
  ws.flags.TrapErrors = false;
  Array1<double> x(Bounds(1, 15));
  x(13) = 0.75;
  x(14) = 0.25;  // 1 - X13 - X14 is exactly 0
  EXPECT_THROW(Evaluate(0, x, 1400.0, 2000.0), SysError);
  EXPECT_EQ(Log(), "");
}

TEST_F(LiquidModel, GLiquidFailure) {
  // Ends at 10, so the sum over fifteen components runs out of range.
  Array1<double> shortX(Bounds(1, 10));
  double G = 5.0;
  G_liquid(ws, shortX, G, 1400.0, 1.0);
  EXPECT_TRUE(ws.flags.ErrorFlag);
  // A failed sum leaves the caller's G as it was, with no partial total.
  EXPECT_EQ(G, 5.0);
  EXPECT_EQ(Log(), "");

  // The same fault sets the flag either way, but G_liquid logs it only with this option on.
  ws.flags.PauseOnError = true;
  G_liquid(ws, shortX, G, 1400.0, 1.0);
  EXPECT_EQ(Log(), "\r\nSubscript out of range error in subroutine G_liquid.");
}

}  // namespace
}  // namespace zelvane
