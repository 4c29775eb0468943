#include "equilibrium/liquidus_search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "database/database.h"
#include "equilibrium/phase_compositions.h"
#include "files/text_forms.h"
#include "numerics/searches.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "state/active_phase_set.h"
#include "state/limits.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

namespace {

constexpr double kPauseSeconds = 2.0;
constexpr double kPauseTick = 0.02;  // seconds between two yields of the pause
constexpr const char* kSearching = " Finding liquidus temperature...";
constexpr const char* kDone = " Finding liquidus temperature... Done!";
constexpr const char* kAborted = " Calculation Aborted";
constexpr int kSulfideLiquidPhase = 33;
constexpr int kSecondLiquidPhase = 38;

double Squared(double a) { return Finite(a * a); }

// The first step of a phase's search: up while the liquid is undersaturated
// in it (affinity 0 or below means saturated or oversaturated: heat up).
double FirstStep(double affinity) { return affinity <= 0.0 ? 10.0 : -10.0; }

// The liquidus is where the first solid saturates. The gas, the sulfide
// liquid and the second silicate liquid are no solids: a wet liquid is
// gas-saturated at any temperature, and following the gas's affinity led the
// search to a zero of some other phase far below the liquidus.
bool IsSolid(int p) { return p != kGasPhase && p != kSulfideLiquidPhase && p != kSecondLiquidPhase; }

// The not excluded solid phase of lowest stored affinity strictly below
// `limit` (the lowest number among equals); 0 when none.
int MostStable(const LiquidusAffinities& a, double limit, double& lowest) {
  int phase = 0;
  lowest = limit;
  for (int p = 1; p <= kNumPhases; ++p) {
    if (a.Excluded(p) || !IsSolid(p)) continue;
    const double A = a.Affinity(p);
    if (A < lowest) {
      lowest = A;
      phase = p;
    }
  }
  return phase;
}

}  // namespace

const char* OutcomeName(LiquidusOutcome outcome) {
  switch (outcome) {
    case LiquidusOutcome::Found:
      return "found";
    case LiquidusOutcome::Refused:
      return "refused";
    case LiquidusOutcome::Halted:
      return "halted";
    case LiquidusOutcome::NotConverged:
      return "not converged";
    case LiquidusOutcome::Failed:
      return "failed";
  }
  return "";
}

double SteadyPauseClock::Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyPauseClock::Wait(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool ModelAffinities::SetLiquid(const Array1<double>& oxides, double T, double P) {
  Workspace& ws = ws_;
  refused_ = 0;
  OxideMoles(ws, oxides, ws.liq.OxMoles);
  if (ws.liq.OxMoles(1) == 0.0) return false;
  ws.liq.LiqMoles.Fill(0.0);  // no component of an earlier conversion is named
  // The oxides as typed: a component below zero only by their rounding is
  // taken at zero (an end-member typed to five decimals).
  TypedComponents(ws, oxides, ws.liq.OxMoles, ws.liq.LiqMoles);
  if (ws.flags.ErrorFlag) {
    // The first of the components the conversion tests (0 when it failed
    // on a value that is not a number).
    for (int k : {liq::SiO2, liq::Fe2SiO4, liq::CaSiO3})
      if (refused_ == 0 && ws.liq.LiqMoles(k) < 0.0) refused_ = k;
    return true;
  }
  // The conversion checks SiO2, Fe2SiO4 and CaSiO3; a liquid with more K2O
  // than Al2O3 (or more Cr2O3 than MgO) has a negative component too, which
  // the mole fractions refuse without a word. It is refused here and told
  // as the conversion tells its own refusals.
  for (int k = 1; k <= 15; ++k) {
    if (!(ws.liq.LiqMoles(k) < 0.0)) continue;
    ws.flags.ErrorFlag = true;
    refused_ = k;
    if (ws.flags.PauseOnError) ws.sink.ErrorReport(ComponentTooLowReport(ws, k), false);
    return true;
  }
  MoleFractions(ws, ws.liq.LiqMoles, ws.liq.XLiq, 15);
  if (ws.flags.ErrorFlag) return true;
  if (!ws.gibbs) ThrowSysError(SysErrorKind::InvalidCall);
  ws.gibbs(ws, T, P, P);
  return true;
}

void ModelAffinities::EvaluateAll(double T, double P) {
  Workspace& ws = ws_;
  for (int k = 1; k <= 15; ++k) ws.eq.BulkMoles(k) = ws.liq.LiqMoles(k);
  u_Liquid(ws, 0, ws.liq.XLiq, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, T, P);
  if (ws.flags.ErrorFlag) return;
  PhaseCompositions(ws, 0, T, P, false);
}

void ModelAffinities::Evaluate(int phase, double T, double P) {
  Workspace& ws = ws_;
  if (!ws.gibbs) ThrowSysError(SysErrorKind::InvalidCall);
  ws.gibbs(ws, T, P, P);
  if (ws.flags.ErrorFlag) return;
  G_liquid(ws, ws.liq.XLiq, ws.eq.SysG, T, P);
  u_Liquid(ws, 0, ws.liq.XLiq, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, T, P);
  if (ws.flags.ErrorFlag) return;
  PhaseCompositions(ws, phase, T, P, false);
}

double ModelAffinities::Affinity(int p) const { return ws_.phase.PhaseAffinity(p); }

std::string LiquidusConversionMessage(const Workspace& ws, int component) {
  std::string text = "Oxide concentration too low to make system components";
  if (component >= 1 && component <= 15) {
    const SpeciesTable& sp = ws.db.species;
    text += ": " + sp.SpeciesName(component) + ", (" + sp.SpeciesFormula(component) + ")";
  }
  return text + ".\r\n            Check all oxide input values!";
}

std::string LiquidusFailureMessage(const Workspace& ws, const LiquidusResult& r, const std::string& cause) {
  const std::string at = FormatNumber(r.T - kKelvin, "fixed") + " \u00B0C";
  std::string text;
  if (r.outcome == LiquidusOutcome::NotConverged) {
    const std::string name =
        r.phase >= 1 && r.phase <= kNumPhases ? UnpaddedText(ws.db.phases.PhaseName(r.phase)) : "no phase";
    text = "No liquidus found: the search gave up at " + at + ", where " + name + " is " +
           FormatNumber(r.affinity, "0.0") + " J/mol from saturation.";
  } else if (r.outcome == LiquidusOutcome::Failed) {
    text = "No liquidus found: the evaluation at " + at + " failed.";
  } else {
    return {};
  }
  if (!cause.empty()) text += "\r\n" + cause;
  return text;
}

bool ModelAffinities::Excluded(int p) const { return ws_.options.Excluded(p); }

LiquidusResult FindLiquidus(Workspace& ws, const Array1<double>& oxides, double T, double P,
                            LiquidusWindow& window, PauseClock& clock, LiquidusAffinities& affinities,
                            const LiquidusLimits& limits) {
  LiquidusResult r;
  r.T = T;
  ErrorFlags& flags = ws.flags;
  Host& host = ws.host();
  window.Show();
  flags.ErrorFlag = false;

  // A set ErrorFlag after an evaluation is the window's Halt (pressed during
  // a yield inside the evaluation) or the evaluation's own failure.
  auto stopped = [&] { return window.HaltPressed() || flags.AbortRun; };
  const std::uint64_t reportsBefore = ws.sink.MarkReports();
  // Every message of the search is shown once its window is hidden, over the
  // window the search was started from: `refusal` when one is given, else
  // the message of a search that gave up, or whose evaluation failed (with
  // the evaluation's own report).
  auto end = [&](LiquidusOutcome outcome, const std::string& refusal = {}) {
    r.outcome = outcome;
    if (r.phase != 0) r.affinity = affinities.Affinity(r.phase);
    window.Hide();
    const std::string cause =
        outcome == LiquidusOutcome::Failed ? ws.sink.FirstReportSince(reportsBefore) : std::string();
    const std::string message = refusal.empty() ? LiquidusFailureMessage(ws, r, cause) : refusal;
    if (!message.empty()) host.ShowMessage(message, MessageIcon::Exclamation);
    return r;
  };
  auto abort = [&](LiquidusOutcome outcome) {
    window.ClearStatus();
    window.PrintStatus(kAborted);
    return end(outcome);
  };

  try {
    if (!(P >= 1.0 && P <= 100000.0)) return end(LiquidusOutcome::Refused, "No valid pressure specified!");
    T = std::clamp(T, 300.0, 2500.0);
    r.T = T;
    if (!affinities.SetLiquid(oxides, T, P))
      return end(LiquidusOutcome::Refused,
                 "No silica entered...\r\n            Check all oxide input values!");
    if (flags.ErrorFlag) {
      // The conversion reports its refusal through the event sink only while
      // "Show All Errors" is checked, and then only to the event log and the
      // main window's status box, behind the dialog: the search tells it in
      // every state, in one box. (A formula typed to five decimals can leave
      // its SiO2 component at -7e-8 mol, which the components cannot hold.)
      return end(LiquidusOutcome::Refused, LiquidusConversionMessage(ws, affinities.RefusedComponent()));
    }
    host.Yield();
    if (flags.ErrorFlag || flags.AbortRun) return end(LiquidusOutcome::Halted);

    affinities.EvaluateAll(T, P);
    if (flags.ErrorFlag) return abort(stopped() ? LiquidusOutcome::Halted : LiquidusOutcome::Failed);
    double A0 = 0.0;
    int phase = MostStable(affinities, kFarFromSaturation, A0);
    if (phase == 0 || A0 == kFarFromSaturation)
      return end(LiquidusOutcome::Refused, "All phases are excluded!");
    r.phase = phase;
    const int firstPhase = phase;

    // The gauge runs from 0 to ln |A| + 3 of the start (|A| taken as 1 below 1);
    // each pass paints how far ln |A| has fallen, never going back.
    const int gaugeMax = CInt(std::log(std::max(std::abs(A0), 1.0)) + 3.0);
    window.SetupGauge(gaugeMax);
    int progress = 0;
    if (std::abs(A0) < 1.0) {  // the start temperature is the liquidus
      window.PaintGauge(gaugeMax - 1);
      return end(LiquidusOutcome::Found);
    }

    FindMinimumState& st = ws.search.FindLiquidus;
    int mode = 0;
    double step = FirstStep(A0);
    int passCount = 0;
    for (;;) {
      while (mode != -1) {
        ++passCount;
        ++r.passes;
        host.Yield();
        if (flags.ErrorFlag || flags.AbortRun) return abort(LiquidusOutcome::Halted);
        if (passCount > limits.maxPasses) return abort(LiquidusOutcome::NotConverged);
        // The square of the affinity, smooth through its zero, so that the
        // minimiser's parabolas close in on the crossing (on |A| a parabola
        // through a V can put its vertex on the best point and stop short).
        double F = Squared(affinities.Affinity(phase));
        const double TBefore = T;
        T = std::clamp(T, 500.0, 2500.0);
        FindMinimum(st, T, F, mode, 500.0, 3500.0, step, 30000.0);
        r.T = T;
        affinities.Evaluate(phase, T, P);
        if (flags.ErrorFlag) return abort(stopped() ? LiquidusOutcome::Halted : LiquidusOutcome::Failed);

        const double A = std::abs(affinities.Affinity(phase));
        const double g = A > 0.0 ? gaugeMax - (std::log(A) + 3.0) : gaugeMax;
        if (g > progress) progress = std::min(CInt(std::min(g, 30000.0)), gaugeMax);
        window.PaintGauge(progress);
        window.PrintStatus(kSearching);
        if (std::abs(TBefore - T) < 0.0001) mode = -1;
      }

      // Converged for this phase: is another phase now more stable?
      const int searched = phase;
      double lowest = affinities.Affinity(phase);
      const int next = MostStable(affinities, lowest, lowest);
      if (next != 0) phase = next;
      r.phase = phase;
      const double A = std::abs(affinities.Affinity(phase));
      if (A < 1.0) break;
      // The minimum of |A| of the first phase that is not a zero crossing:
      // no liquidus in reach of the search. A search that gives up names the
      // phase it evaluated last, whose affinity is that of the temperature
      // it gave up at.
      const bool givesUp = phase == firstPhase || ++r.phaseChanges > limits.maxPhaseChanges;
      if (givesUp) {
        r.phase = searched;
        return abort(LiquidusOutcome::NotConverged);
      }
      mode = 0;
      passCount = 0;
      step = FirstStep(affinities.Affinity(phase));
    }

    window.ClearStatus();
    window.PrintStatus(kDone);
    const double start = clock.Now();
    while (clock.Now() - start < kPauseSeconds) {
      host.Yield();
      clock.Wait(kPauseTick);
    }
    return end(LiquidusOutcome::Found);
  } catch (const std::exception& e) {
    host.Beep();
    return end(LiquidusOutcome::Failed, ErrorText(e) + " error finding liquidus.");
  }
}

LiquidusResult FindLiquidus(Workspace& ws, const Array1<double>& oxides, double T, double P,
                            LiquidusWindow& window, PauseClock& clock) {
  ModelAffinities affinities(ws);
  return FindLiquidus(ws, oxides, T, P, window, clock, affinities);
}

}  // namespace zelvane
