// The liquidus search with scripted affinities: its outcomes, clamps, gauge,
// halt, pass and phase-change limits and the closing pause.
#include "equilibrium/liquidus_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "database/database.h"
#include "files/text_forms.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "support/scripted_host.h"

namespace zelvane {
namespace {

using testing::ScriptedHost;

// Records what the search shows; Halt can be pressed from the host.
struct RecordingWindow : LiquidusWindow {
  std::vector<std::string> events;
  std::vector<int> paints;
  int gaugeMax = -1;
  bool halt = false;
  void Show() override {
    events.push_back("show");
    halt = false;
  }
  void Hide() override { events.push_back("hide"); }
  void SetupGauge(int max) override { gaugeMax = max; }
  void PaintGauge(int value) override { paints.push_back(value); }
  void ClearStatus() override { events.push_back("clear"); }
  void PrintStatus(const std::string& text) override {
    if (events.empty() || events.back() != text) events.push_back(text);
  }
  bool HaltPressed() const override { return halt; }
};

// Presses the search window's Halt (ErrorFlag and the window's record) at a
// chosen yield.
struct HaltingHost : ScriptedHost {
  RecordingWindow* window = nullptr;
  long haltErrorAt = 0;
  void Yield() override {
    ScriptedHost::Yield();
    if (haltErrorAt > 0 && yields == haltErrorAt) {
      flags->ErrorFlag = true;
      window->halt = true;
    }
  }
};

struct FakeClock : PauseClock {
  double t = 100.0;
  int waits = 0;
  double Now() override { return t; }
  void Wait(double s) override {
    t += s;
    ++waits;
  }
};

// Affinities as functions of T, one per phase; phases without a function
// are not evaluated (1e6). Start values may be given apart.
struct ScriptedAffinities : LiquidusAffinities {
  explicit ScriptedAffinities(ErrorFlags& f) : flags(f) {}
  ErrorFlags& flags;
  std::map<int, std::function<double(double)>> curve;
  std::map<int, double> startValue;  // overrides the curve at the start evaluation
  std::map<int, double> stored;
  std::map<int, bool> excluded;
  bool silica = true;
  bool conversionFails = false;
  bool throwOnEvaluate = false;
  std::function<void(int, double)> afterEvaluate;
  std::vector<double> liquidT, evalT;

  bool SetLiquid(const Array1<double>&, double T, double) override {
    liquidT.push_back(T);
    if (!silica) return false;
    if (conversionFails) flags.ErrorFlag = true;
    return true;
  }
  void EvaluateAll(double T, double) override {
    for (auto& [p, f] : curve) stored[p] = startValue.count(p) ? startValue[p] : f(T);
  }
  void Evaluate(int phase, double T, double) override {
    if (throwOnEvaluate) ThrowSysError(SysErrorKind::DivisionByZero);
    evalT.push_back(T);
    stored[phase] = curve.at(phase)(T);
    if (afterEvaluate) afterEvaluate(phase, T);
  }
  double Affinity(int p) const override { return stored.count(p) ? stored.at(p) : 1e6; }
  bool Excluded(int p) const override { return excluded.count(p) && excluded.at(p); }
};

// A phase saturating at L (K): affinity k (T - L), positive above L.
std::function<double(double)> Line(double k, double L) {
  return [=](double T) { return k * (T - L); };
}

class LiquidusSearchTest : public ::testing::Test {
 protected:
  LiquidusSearchTest() : model(host), ws(model.ws), flags(model.flags), aff(flags) {
    host.flags = &flags;
    host.window = &window;
    flags.TrapErrors = true;
  }

  LiquidusResult Run(double T, double P = 1.0) { return FindLiquidus(ws, oxides, T, P, window, clock, aff); }

  HaltingHost host;
  Model model;
  Workspace& ws;
  ErrorFlags& flags;
  RecordingWindow window;
  FakeClock clock;
  ScriptedAffinities aff;
  Array1<double> oxides{Bounds(1, 15)};
};

TEST_F(LiquidusSearchTest, OnePhaseIsFoundWhereItsAffinityCrossesZero) {
  aff.curve[1] = Line(100, 1500);
  aff.curve[2] = Line(20, 1300);
  flags.ErrorFlag = true;  // cleared at the start
  LiquidusResult r = Run(1473.15);
  ASSERT_EQ(r.outcome, LiquidusOutcome::Found);
  EXPECT_EQ(r.phase, 1);
  EXPECT_LT(std::abs(100 * (r.T - 1500)), 1.0);
  EXPECT_FALSE(flags.ErrorFlag);
  EXPECT_EQ(r.phaseChanges, 0);
  // ln 2685 + 3 = 10.9: the gauge runs to 11; it never goes back and ends
  // at most at its maximum.
  EXPECT_EQ(window.gaugeMax, 11);
  ASSERT_FALSE(window.paints.empty());
  for (size_t i = 1; i < window.paints.size(); ++i) EXPECT_GE(window.paints[i], window.paints[i - 1]);
  EXPECT_LE(window.paints.back(), 11);
  EXPECT_GT(window.paints.back(), 0);
  // Searching, then Done! for two seconds of the clock (yielding), then hidden.
  const std::vector<std::string> tail = {" Finding liquidus temperature...", "clear",
                                         " Finding liquidus temperature... Done!", "hide"};
  ASSERT_GE(window.events.size(), 5u);
  EXPECT_EQ(window.events.front(), "show");
  EXPECT_EQ(std::vector<std::string>(window.events.end() - 4, window.events.end()), tail);
  EXPECT_GE(clock.t - 100.0, 2.0);
  EXPECT_LT(clock.t - 100.0, 2.1);
  EXPECT_GE(clock.waits, 100);
  EXPECT_GE(host.yields, r.passes + clock.waits);
}

TEST_F(LiquidusSearchTest, RefusalsTellTheUserAndSearchNothing) {
  struct Case {
    const char* name;
    double T, P;
    std::function<void(ScriptedAffinities&)> setup;
    std::string message;
    bool errorFlag;
    double T_after;
  };
  const std::vector<Case> cases = {
      {"pressure below 1 bar", 200, 0.5, [](ScriptedAffinities&) {}, "No valid pressure specified!", false,
       200},
      {"pressure above 100000 bar", 1500, 100000.5, [](ScriptedAffinities&) {},
       "No valid pressure specified!", false, 1500},
      {"no silica", 3000, 1, [](ScriptedAffinities& a) { a.silica = false; },
       "No silica entered...\r\n            Check all oxide input values!", false, 2500},
      {"liquid conversion fails", 200, 1, [](ScriptedAffinities& a) { a.conversionFails = true; },
       "Oxide concentration too low to make system components.\r\n            Check all oxide input values!",
       true, 300},
      {"every phase excluded", 1473.15, 1,
       [](ScriptedAffinities& a) {
         a.excluded[1] = true;
         a.excluded[2] = true;
       },
       "All phases are excluded!", false, 1473.15},
      {"only the gas and the liquids left", 1473.15, 1,
       [](ScriptedAffinities& a) {
         a.excluded[1] = true;
         a.excluded[2] = true;
         for (int p : {29, 33, 38}) a.curve[p] = Line(1, 3000);
       },
       "All phases are excluded!", false, 1473.15},
      // With "Show All Errors" checked the conversion's report reaches only
      // the event log and the main window's status box: the search tells
      // it all the same (last: the flag stays set for the rows after it).
      {"liquid conversion fails, Show All Errors", 200, 1,
       [](ScriptedAffinities& a) {
         a.conversionFails = true;
         a.flags.PauseOnError = true;
       },
       "Oxide concentration too low to make system components.\r\n            Check all oxide input values!",
       true, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedAffinities a(flags);
    a.curve[1] = Line(100, 1500);
    a.curve[2] = Line(20, 1300);
    c.setup(a);
    host.messages.clear();
    window.events.clear();
    LiquidusResult r = FindLiquidus(ws, oxides, c.T, c.P, window, clock, a);
    EXPECT_EQ(r.outcome, LiquidusOutcome::Refused);
    EXPECT_FALSE(r.Found());
    EXPECT_EQ(r.T, c.T_after);
    EXPECT_EQ(flags.ErrorFlag, c.errorFlag);
    EXPECT_TRUE(a.evalT.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, c.message);
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(window.events.back(), "hide");
  }
}

TEST_F(LiquidusSearchTest, ThePressureLimitsThemselvesAreAccepted) {
  for (double P : {1.0, 100000.0}) {
    aff.curve[1] = Line(100, 1500);
    EXPECT_EQ(Run(1473.15, P).outcome, LiquidusOutcome::Found) << P;
  }
}

TEST_F(LiquidusSearchTest, StartTemperatureIsClamped) {
  // Raised to 300 K for the liquid, to 500 K before the first minimiser call.
  aff.curve[1] = Line(100, 600);
  LiquidusResult r = Run(200);
  ASSERT_FALSE(aff.liquidT.empty());
  EXPECT_EQ(aff.liquidT[0], 300.0);
  ASSERT_FALSE(aff.evalT.empty());
  EXPECT_EQ(aff.evalT[0], 510.0);  // 500 K plus the first step of +10 K
  EXPECT_EQ(r.outcome, LiquidusOutcome::Found);
  EXPECT_NEAR(r.T, 600, 0.01);
  // Lowered to 2500 K.
  ScriptedAffinities hot(flags);
  hot.curve[1] = Line(100, 2000);
  r = FindLiquidus(ws, oxides, 3000, 1, window, clock, hot);
  EXPECT_EQ(hot.liquidT[0], 2500.0);
  EXPECT_EQ(hot.evalT[0], 2490.0);  // undersaturated: the first step is -10 K
  EXPECT_EQ(r.outcome, LiquidusOutcome::Found);
}

TEST_F(LiquidusSearchTest, StartAtTheLiquidusMakesNoPass) {
  aff.curve[1] = Line(100, 1473.155);  // |A| = 0.5 at the start
  LiquidusResult r = Run(1473.15);
  EXPECT_EQ(r.outcome, LiquidusOutcome::Found);
  EXPECT_EQ(r.T, 1473.15);
  EXPECT_EQ(r.passes, 0);
  EXPECT_TRUE(aff.evalT.empty());
  EXPECT_EQ(window.gaugeMax, 3);  // ln 1 + 3
  EXPECT_EQ(window.paints, std::vector<int>{2});
  EXPECT_EQ(clock.waits, 0);
}

TEST_F(LiquidusSearchTest, HaltEndsTheSearchAtItsNextPass) {
  aff.curve[1] = Line(100, 1500);
  host.haltErrorAt = 4;  // one yield after the liquid, then passes 1, 2, 3
  LiquidusResult r = FindLiquidus(ws, oxides, 1473.15, 1, window, clock, aff);
  EXPECT_EQ(r.outcome, LiquidusOutcome::Halted);
  EXPECT_TRUE(flags.ErrorFlag);
  EXPECT_EQ(aff.evalT.size(), 2u);
  EXPECT_EQ(r.T, aff.evalT.back());
  EXPECT_EQ(r.passes, 3);
  const std::vector<std::string> tail = {"clear", " Calculation Aborted", "hide"};
  EXPECT_EQ(std::vector<std::string>(window.events.end() - 3, window.events.end()), tail);
}

TEST_F(LiquidusSearchTest, TheRunsStopEndsTheSearchToo) {
  aff.curve[1] = Line(100, 1500);
  host.haltAtYield = 3;  // AbortRun
  LiquidusResult r = FindLiquidus(ws, oxides, 1473.15, 1, window, clock, aff);
  EXPECT_EQ(r.outcome, LiquidusOutcome::Halted);
  EXPECT_EQ(aff.evalT.size(), 1u);
}

TEST_F(LiquidusSearchTest, HaltDuringAnEvaluationIsAHaltAndAFailureIsAFailure) {
  aff.curve[1] = Line(100, 1500);
  // Halt pressed during a yield inside the evaluation (a fit yields).
  aff.afterEvaluate = [&](int, double) {
    flags.ErrorFlag = true;
    window.halt = true;
  };
  EXPECT_EQ(Run(1473.15).outcome, LiquidusOutcome::Halted);
  EXPECT_TRUE(host.messages.empty());  // a halt is the user's own
  // The evaluation's own failure: its report through the event sink is told
  // again in the search's message, once the window is hidden.
  aff.afterEvaluate = [&](int, double T) {
    flags.ErrorFlag = true;
    model.sink.ErrorReport("Overflow error in subroutine Gibbs at " + std::to_string(T));
  };
  LiquidusResult r = Run(1473.15);
  EXPECT_EQ(r.outcome, LiquidusOutcome::Failed);
  EXPECT_TRUE(flags.ErrorFlag);
  EXPECT_EQ(window.events[window.events.size() - 2], " Calculation Aborted");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text,
            "No liquidus found: the evaluation at 1210.00 \u00B0C failed.\r\n"
            "Overflow error in subroutine Gibbs at " +
                std::to_string(r.T));
  EXPECT_EQ(r.T, 1483.15);  // the first step, +10 K from the start
}

TEST_F(LiquidusSearchTest, UnexpectedErrorIsToldAndEndsTheSearch) {
  aff.curve[1] = Line(100, 1500);
  aff.throwOnEvaluate = true;
  LiquidusResult r = Run(1473.15);
  EXPECT_EQ(r.outcome, LiquidusOutcome::Failed);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Division by zero error finding liquidus.");
  EXPECT_EQ(host.beeps, 1);
  EXPECT_EQ(window.events.back(), "hide");
}

TEST_F(LiquidusSearchTest, PassLimitEndsAsNotConverged) {
  LoadDatabase(model);  // the phase's name in the message
  EXPECT_EQ(LiquidusLimits{}.maxPasses, 100);
  // A crossing with a cusp (|A| grows as the fourth root of the distance):
  // the search creeps towards it, more slowly than a limit of 8 passes allows.
  aff.curve[1] = [](double T) { return std::copysign(100 * std::pow(std::abs(T - 1500), 0.25), T - 1500); };
  LiquidusLimits limits;
  limits.maxPasses = 8;
  LiquidusResult r = FindLiquidus(ws, oxides, 1473.15, 1, window, clock, aff, limits);
  EXPECT_EQ(r.outcome, LiquidusOutcome::NotConverged);
  EXPECT_EQ(r.passes, 9);
  EXPECT_EQ(aff.evalT.size(), 8u);
  EXPECT_EQ(r.T, aff.evalT.back());
  EXPECT_FALSE(flags.ErrorFlag);
  EXPECT_EQ(window.events.back(), "hide");
  EXPECT_EQ(window.events[window.events.size() - 2], " Calculation Aborted");
  // Told once the window is hidden: where the search stood, and how far
  // from saturation.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "No liquidus found: the search gave up at " +
                                       FormatNumber(r.T - 273.15, "fixed") + " \u00B0C, where Olivine is " +
                                       FormatNumber(r.affinity, "0.0") + " J/mol from saturation.");
  EXPECT_EQ(r.affinity, aff.curve[1](r.T));
}

TEST_F(LiquidusSearchTest, MinimumThatIsNoCrossingIsNotALiquidus) {
  LoadDatabase(model);  // the phase's name in the message
  // |A| has its least value, 50 J/mol, at 1500 K: the phase never saturates.
  aff.curve[1] = [](double T) { return 50 + 0.5 * (T - 1500) * (T - 1500); };
  aff.startValue[1] = -10;  // but looked saturated at the start
  LiquidusResult r = Run(1473.15);
  EXPECT_EQ(r.outcome, LiquidusOutcome::NotConverged);
  EXPECT_EQ(r.phaseChanges, 0);
  // The search came back to its start, where |A| had looked least (10
  // J/mol), and is told there: 1473.15 K (1200.00 C), where the phase is
  // 50 + 0.5 x 26.85^2 = 410.45 J/mol from saturation.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text,
            "No liquidus found: the search gave up at 1200.00 \u00B0C, where Olivine is 410.5 J/mol from "
            "saturation.");
  EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
}

TEST_F(LiquidusSearchTest, ChangeOfPhaseFindsTheHigherLiquidus) {
  // Olivine looks most stable at the start, but plagioclase saturates at a
  // higher temperature: its stored affinity stays below olivine's at 1500 K.
  aff.curve[1] = Line(100, 1500);  // -2685 J/mol at the start
  aff.curve[2] = Line(10, 1550);   // -768 J/mol at the start
  LiquidusResult r = Run(1473.15);
  ASSERT_EQ(r.outcome, LiquidusOutcome::Found);
  EXPECT_EQ(r.phase, 2);
  EXPECT_EQ(r.phaseChanges, 1);
  EXPECT_LT(std::abs(10 * (r.T - 1550)), 1.0);
}

TEST_F(LiquidusSearchTest, TheGasAndTheLiquidsAreNotFollowed) {
  // A wet liquid is gas-saturated at every temperature (and may be saturated
  // in a sulfide or a second liquid): the liquidus is the first solid's.
  for (int p : {29, 33, 38}) aff.curve[p] = Line(1, 3000);  // about -1500 J/mol
  aff.curve[7] = Line(50, 1500);
  aff.curve[16] = Line(5, 1300);
  LiquidusResult r = Run(1473.15);
  ASSERT_EQ(r.outcome, LiquidusOutcome::Found);
  EXPECT_EQ(r.phase, 7);
  EXPECT_EQ(r.phaseChanges, 0);
  EXPECT_LT(std::abs(50 * (r.T - 1500)), 1.0);
  EXPECT_EQ(window.gaugeMax, 10);  // ln 1343 + 3, spinel's start affinity
}

TEST_F(LiquidusSearchTest, ChangesOfPhaseAreBounded) {
  // Phases 2 and 3 never saturate, and each search leaves the other looking
  // one J/mol more stable: without a bound the search would go round forever.
  // The search that gives up names the phase it evaluated last, with that
  // phase's affinity at the temperature it gave up at.
  LoadDatabase(model);
  int last = 0;
  aff.startValue = {{1, -100}, {2, -50}, {3, -40}};
  aff.curve[1] = [](double T) { return 1000 + 0.01 * (T - 1500) * (T - 1500); };
  aff.curve[2] = [](double T) { return 5 + 0.01 * (T - 1600) * (T - 1600); };
  aff.curve[3] = [](double T) { return 5 + 0.01 * (T - 1400) * (T - 1400); };
  aff.afterEvaluate = [&](int p, double) {
    last = p;
    if (p == 2) aff.stored[3] = aff.stored[2] - 1;
    if (p == 3) aff.stored[2] = aff.stored[3] - 1;
  };
  LiquidusResult r = Run(1473.15);
  EXPECT_EQ(LiquidusLimits{}.maxPhaseChanges, 38);
  EXPECT_EQ(r.outcome, LiquidusOutcome::NotConverged);
  EXPECT_EQ(r.phaseChanges, kMaxLiquidusPhaseChanges + 1) << r.passes << " " << r.phase << " " << r.T;
  EXPECT_FALSE(flags.ErrorFlag);
  ASSERT_EQ(host.messages.size(), 1u);
  ASSERT_EQ(aff.evalT.back(), r.T);
  const double centre = last == 2 ? 1600 : 1400;
  const double A = 5 + 0.01 * (r.T - centre) * (r.T - centre);
  const std::string told = "No liquidus found: the search gave up at " + FormatNumber(r.T - 273.15, "0.00") +
                           " \u00B0C, where " + UnpaddedText(model.db.phases.PhaseName(last)) + " is " +
                           FormatNumber(A, "0.0") + " J/mol from saturation.";
  EXPECT_EQ(host.messages[0].text, told);
}

TEST(LiquidusOutcomeTest, Names) {
  EXPECT_STREQ(OutcomeName(LiquidusOutcome::NotConverged), "not converged");
  EXPECT_STREQ(OutcomeName(LiquidusOutcome::Found), "found");
}

}  // namespace
}  // namespace zelvane
