#include "equilibrium/redox.h"

#include <cmath>
#include <limits>

#include "state/workspace.h"
#include "support/liquid_fixture.h"

namespace zelvane {
namespace {

using testing::Arr15;
using testing::OxideList;

// Standard states of the buffer minerals written by hand in place of the
// full evaluation: fayalite 6, hematite 4, silica polymorphs 26..28 (the
// lowest is the stable one), magnetite 40, and O2.
struct BufferStates {
  double fayalite = -1.7e6, hematite = -1.0e6, magnetite = -1.4e6;
  double quartz = -1.0e6, tridymite = -1.001e6, cristobalite = -0.999e6;
  double oxygen = -3.0e5;
  bool fail = false;  // the evaluation reports an error and sets the flag
};

class Redox : public testing::LiquidTest {
 protected:
  Redox() {
    ws.gibbs = [this](Workspace& w, double T, double P, double Ps) {
      ++gibbsCalls;
      lastT = T;
      lastP = P;
      EXPECT_EQ(P, Ps);
      if (states.fail) {
        w.flags.ErrorFlag = true;
        w.sink.ErrorReport("Overflow error in subroutine Gibbs.", false);
        return;
      }
      Array1<double>& G = w.ss.SpeciesG;
      G(4) = states.hematite;
      G(6) = states.fayalite;
      G(26) = states.quartz;
      G(27) = states.tridymite;
      G(28) = states.cristobalite;
      G(40) = states.magnetite;
      w.ss.GO2 = states.oxygen;
    };
  }

  double GetLogfO2(const OxideList& oxides, double T, double P) {
    Array1<double> ox = Arr15(oxides);
    double logfO2 = 99.0;
    FeRedox(ws, T, P, "Get LogfO2", ox, logfO2);
    EXPECT_TRUE(ox == Arr15(oxides));
    return logfO2;
  }

  BufferStates states;
  int gibbsCalls = 0;
  double lastT = 0.0, lastP = 0.0;
};

// Worked by hand from the redox equation with the oxide mole fractions.
TEST_F(Redox, FugacityOfALiquid) {
  EXPECT_NEAR(GetLogfO2(testing::kBasalt, 1473.15, 1.0), -9.117134915413496, 1e-11);
  EXPECT_NEAR(GetLogfO2(testing::kBasalt, 1473.15, 5000.0), -8.627754447896772, 1e-11);
  EXPECT_NEAR(GetLogfO2(testing::kSulfideMelt, 1373.15, 2000.0), -10.375015153268324, 1e-11);
  EXPECT_NEAR(ws.liq.OxMoles(kS), 0.15 / ws.db.species.OxideMW(kS), 1e-15);  // the shared moles
  EXPECT_EQ(gibbsCalls, 0);
  EXPECT_FALSE(ws.flags.ErrorFlag);
}

TEST_F(Redox, WithoutBothIronStatesTheLogRatioIsTakenAsOne) {
  OxideList noFerric = testing::kBasalt;
  noFerric[kFe2O3 - 1] = 0.0;
  const double expected = -0.835490581506839;  // (1 - Q) / 0.451388
  EXPECT_NEAR(GetLogfO2(noFerric, 1473.15, 1.0), expected, 1e-11);

  // No FeO, or all of it bound to sulfur: the same 1, with Q of those compositions.
  OxideList noFerrous = testing::kBasalt;
  noFerrous[kFeO - 1] = 0.0;
  EXPECT_NEAR(GetLogfO2(noFerrous, 1473.15, 1.0), -1.154879892039531, 1e-11);
  OxideList sulfurBound = testing::kBasalt;
  sulfurBound[kS - 1] =
      1.01 * sulfurBound[kFeO - 1] * ws.db.species.OxideMW(kS) / ws.db.species.OxideMW(kFeO);
  EXPECT_NEAR(GetLogfO2(sulfurBound, 1473.15, 1.0), -1.045168379975232, 1e-11);
  EXPECT_FALSE(ws.flags.ErrorFlag);
}

TEST_F(Redox, BufferSplitsTheIron) {
  Array1<double> ox = Arr15(testing::kBasalt);
  double logfO2 = 0.0;
  FeRedox(ws, 1473.15, 1.0, "Ni-NiO", ox, logfO2);
  EXPECT_NEAR(logfO2, -24930.0 / 1473.15 + 9.36, 1e-12);
  EXPECT_NEAR(ox(kFe2O3), 2.1697302769742115, 1e-10);
  EXPECT_NEAR(ox(kFeO), 7.627427324938501, 1e-10);
  for (int i = 1; i <= 15; ++i)
    if (i != kFe2O3 && i != kFeO) {
      EXPECT_EQ(ox(i), testing::kBasalt[i - 1]) << i;
    }
  EXPECT_EQ(gibbsCalls, 1);
  EXPECT_EQ(lastT, 1473.15);
  EXPECT_EQ(lastP, 1.0);

  // Sulfur-bound iron stays in the FeO weight.
  Array1<double> sulfide = Arr15(testing::kSulfideMelt);
  FeRedox(ws, 1373.15, 1000.0, "Ni-NiO", sulfide, logfO2);
  EXPECT_NEAR(sulfide(kFe2O3), 2.8662682312723087, 1e-10);
  EXPECT_NEAR(sulfide(kFeO), 10.770618433779884, 1e-10);
  EXPECT_FALSE(ws.flags.ErrorFlag);
}

TEST_F(Redox, BufferTable) {
  const double T = 1473.15;
  const double lnQFM = -32.90276420935071;  // from the hand-set standard states
  const struct {
    const char* buffer;
    double lnfO2;
  } cases[] = {
      {"QFM+3", lnQFM + 6.909},
      {"QFM+2", lnQFM + 4.606},
      {"QFM+1", lnQFM + 2.303},
      {"Q-Fa-Mt", lnQFM},
      {"QFM-1", lnQFM - 2.303},
      {"QFM-2", lnQFM - 4.606},
      {"QFM-3", lnQFM - 6.909},
      {"Hm-Mt", -3.5451400869241336 * 2.303},
      {"Ni-NiO", 2.303 * (-24930.0 / T + 9.36)},
      {"Fe-FeO", 2.303 * (-26834.7 / T + 6.471)},
      {"qfm+1", lnQFM},  // names are case-sensitive: unknown, taken as Q-Fa-Mt
      {"", lnQFM},
  };
  for (const auto& c : cases) {
    Array1<double> ox = Arr15(testing::kBasalt);
    double logfO2 = 0.0;
    FeRedox(ws, T, 1.0, c.buffer, ox, logfO2);
    EXPECT_NEAR(logfO2, c.lnfO2 / 2.303, 1e-11) << c.buffer;
  }
  EXPECT_TRUE(tm.host.messages.empty());
}

// The fugacity from the ferric/ferrous ratio, then the ratio back from that
// fugacity (a buffer set to it): the two directions agree to the small
// difference of the mole-fraction basis (all iron as FeO on the way back).
TEST_F(Redox, RatioAndFugacityAgree) {
  for (const OxideList& rock : {testing::kBasalt, testing::kRhyolite}) {
    for (double T : {1100.0, 1300.0, 1500.0}) {
      SCOPED_TRACE(T);
      const double logfO2 = GetLogfO2(rock, T, 1.0);
      states = BufferStates{0, 0, 0, 0, 0, 0, -kR * T * 2.303 * logfO2};  // lnQFM = -GO2 / RT
      Array1<double> ox = Arr15(rock);
      double back = 0.0;
      FeRedox(ws, T, 1.0, "Q-Fa-Mt", ox, back);
      EXPECT_NEAR(back, logfO2, 1e-12);
      const double ratio = rock[kFe2O3 - 1] / rock[kFeO - 1];
      EXPECT_NEAR(ox(kFe2O3) / ox(kFeO) / ratio, 1.0, 2e-3);
      // Iron is conserved.
      EXPECT_NEAR(ox(kFeO) + 0.8998121 * ox(kFe2O3), rock[kFeO - 1] + 0.8998121 * rock[kFe2O3 - 1], 1e-5);
      OxideList split = rock;
      split[kFe2O3 - 1] = ox(kFe2O3);
      split[kFeO - 1] = ox(kFeO);
      EXPECT_NEAR(GetLogfO2(split, T, 1.0), logfO2, 5e-3);
    }
  }
  EXPECT_FALSE(ws.flags.ErrorFlag);
}

TEST_F(Redox, VeryReducingBufferLeavesNoFerricIron) {
  states = BufferStates{0, 0, 0, 0, 0, 0, 100.0 * kR * 1473.15};  // ln fO2 = -100
  Array1<double> ox = Arr15(testing::kRhyolite);
  double logfO2 = 0.0;
  FeRedox(ws, 1473.15, 1.0, "Q-Fa-Mt", ox, logfO2);
  EXPECT_NEAR(logfO2, -100.0 / 2.303, 1e-12);
  EXPECT_EQ(ox(kFe2O3), 0.0);  // below 0.01 wt%
  EXPECT_NEAR(ox(kFeO), 1.1 + 0.8998121 * 0.4, 0.01);
}

struct Refusal {
  const char* what;
  const char* buffer;
  double T, P;
  double silica, ferric, ferrous;
  const char* message;
};

TEST_F(Redox, BufferModeRefusals) {
  const char* kAbsent = "No oxygen buffer specified....\r\n     Select a buffer from the drop-down list";
  const char* kRange = "No valid T and/or P specified!";
  const char* kOxides =
      "Redox module: apparent error in oxide amounts...\r\n            Check all oxide input values!";
  const Refusal cases[] = {
      {"no buffer, before the range check", "Absent", 100.0, 0.0, 50, 1, 8, kAbsent},
      {"too cold", "Ni-NiO", 573.14, 1.0, 50, 1, 8, kRange},
      {"too hot", "Ni-NiO", 3273.16, 1.0, 50, 1, 8, kRange},
      {"below 1 bar", "Ni-NiO", 1473.15, 0.99, 50, 1, 8, kRange},
      {"above 100 kbar", "Ni-NiO", 1473.15, 100000.01, 50, 1, 8, kRange},
      {"temperature not a number", "Ni-NiO", std::numeric_limits<double>::quiet_NaN(), 1.0, 50, 1, 8, kRange},
      {"no silica", "Ni-NiO", 1473.15, 1.0, 0.01, 1, 8, kOxides},
      {"no iron", "Ni-NiO", 1473.15, 1.0, 50, 0.01, 0.01, kOxides},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    OxideList rock = testing::kBasalt;
    rock[kSiO2 - 1] = c.silica;
    rock[kFe2O3 - 1] = c.ferric;
    rock[kFeO - 1] = c.ferrous;
    Array1<double> ox = Arr15(rock);
    double logfO2 = 99.0;
    tm.host.messages.clear();
    FeRedox(ws, c.T, c.P, c.buffer, ox, logfO2);
    ASSERT_EQ(tm.host.messages.size(), 1u);
    EXPECT_EQ(tm.host.messages[0].text, c.message);
    EXPECT_EQ(tm.host.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(logfO2, 99.0);
    EXPECT_TRUE(ox == Arr15(rock));
  }
  EXPECT_EQ(gibbsCalls, 0);
  EXPECT_FALSE(ws.flags.ErrorFlag);
  EXPECT_EQ(Log(), "");

  // The limits themselves are accepted.
  for (auto [T, P] : {std::pair{573.15, 1.0}, std::pair{3273.15, 100000.0}}) {
    Array1<double> ox = Arr15(testing::kBasalt);
    double logfO2 = 99.0;
    FeRedox(ws, T, P, "Ni-NiO", ox, logfO2);
    EXPECT_NE(logfO2, 99.0);
  }
  EXPECT_EQ(tm.host.messages.size(), 1u);
}

TEST_F(Redox, RunTimeErrors) {
  // A temperature of 0 in the fugacity mode.
  Array1<double> ox = Arr15(testing::kBasalt);
  double logfO2 = 99.0;
  FeRedox(ws, 0.0, 1.0, "Get LogfO2", ox, logfO2);
  EXPECT_EQ(logfO2, 99.0);
  EXPECT_TRUE(ws.flags.ErrorFlag);
  EXPECT_EQ(Log(), "\r\nDivision by zeroError in subroutine FeRedox.");

  // A failed evaluation of the standard states: reported there, nothing changed.
  tm.host.eventLog.clear();
  ws.flags.ErrorFlag = false;
  states.fail = true;
  FeRedox(ws, 1473.15, 1.0, "Q-Fa-Mt", ox, logfO2);
  EXPECT_EQ(logfO2, 99.0);
  EXPECT_TRUE(ox == Arr15(testing::kBasalt));
  EXPECT_TRUE(ws.flags.ErrorFlag);
  EXPECT_EQ(Log(), "\r\nOverflow error in subroutine Gibbs.");

  // No evaluator of the standard states installed.
  tm.host.eventLog.clear();
  ws.gibbs = nullptr;
  FeRedox(ws, 1473.15, 1.0, "Q-Fa-Mt", ox, logfO2);
  EXPECT_EQ(Log(), "\r\nInvalid procedure call or argumentError in subroutine FeRedox.");
  EXPECT_EQ(logfO2, 99.0);

  // Without error trapping the error reaches the caller.
  ws.flags.TrapErrors = false;
  EXPECT_THROW(FeRedox(ws, -5.0, 1.0, "Get LogfO2", ox, logfO2), SysError);
}

// A sulfide-bearing liquid written in oxides: its FeS (3 FeO - Fe2O3 + S)
// leaves a negative Fe2O3 where its iron is bound to sulfur. The ratio term
// is 1 (X(4) is not above 0) and Q takes the fractions over all 15 oxides,
// the negative Fe2O3 among them; nothing is flagged.
TEST_F(Redox, ANegativeFerricIronIsAStateOfTheLiquid) {
  OxideList melt = testing::kSulfideMelt;
  melt[kFe2O3 - 1] = -0.0493;
  const double T = 1323.15, P = 1000.0;
  double n[16] = {}, sum = 0.0;
  for (int i = 1; i <= 15; ++i) sum += n[i] = melt[i - 1] / ws.db.species.OxideMW(i);
  auto X = [&](int i) { return n[i] / sum; };
  const double Q = 11492.0 / T - 6.675 - 2.243 * X(3) - 1.828 * (2.0 * X(4) + X(6) - X(15)) + 3.201 * X(9) +
                   5.854 * X(10) + 6.215 * X(11) - 3.36 * (1.0 - 1673.0 / T - std::log(T / 1673.0)) -
                   0.0701 * P / T - 1.54e-5 * (T - 1673.0) * P / T + 3.85e-7 * P * P / T;
  ws.flags.ErrorFlag = false;
  EXPECT_NEAR(GetLogfO2(melt, T, P), (1.0 - Q) / 0.451388, 1e-11);
  EXPECT_FALSE(ws.flags.ErrorFlag);
  EXPECT_EQ(Log(), "");
}

TEST_F(Redox, NegativeOxideIsRefused) {
  for (const char* buffer : {"Get LogfO2", "Ni-NiO"}) {
    OxideList rock = testing::kBasalt;
    rock[kMgO - 1] = -1.0;
    Array1<double> ox = Arr15(rock);
    double logfO2 = 99.0;
    ws.flags.ErrorFlag = false;
    FeRedox(ws, 1473.15, 1.0, buffer, ox, logfO2);
    EXPECT_TRUE(ws.flags.ErrorFlag) << buffer;
    EXPECT_EQ(logfO2, 99.0) << buffer;
    EXPECT_TRUE(ox == Arr15(rock)) << buffer;
  }
  // The fugacity of a liquid says why it was refused.
  EXPECT_EQ(Log(), "\r\nNegative MgO in the liquid.\r\nError in subroutine FeRedox.");
}

}  // namespace
}  // namespace zelvane
