// The liquidus temperature of a liquid composition at a given pressure.
//
// The search minimises, over temperature, the absolute affinity of the most
// stable solid phase against the liquid (FindMinimum on the squared
// affinity, reverse communication, its state in ws.search.FindLiquidus). It
// starts with the solid phase of lowest affinity at the start temperature;
// when that phase's search has converged and another solid is now more
// stable (by the affinity stored at its last evaluation), that phase is
// searched in turn from the current temperature. The gas, the sulfide liquid
// and the second liquid are never followed (a wet liquid is gas-saturated at
// any temperature).
//
// Callers: the bulk composition dialog (the shown node), the infiltrant
// dialog (the infiltrating liquid) and the inflation dialog (the added
// magma). Each takes the temperature only when the outcome is Found:
//
//   LiquidusResult r = FindLiquidus(ws, oxides, 1473.15, P, window, clock);
//   if (r.Found()) use(r.T);
//
// The search does not lock anything itself: the windows hold the busy state
// while it runs (it yields once per pass and during the closing pause).
#pragma once

#include <string>

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

enum class LiquidusOutcome {
  Found,         // T is the liquidus temperature
  Refused,       // nothing searched: pressure outside 1..100000 bar, no SiO2,
                 // the liquid conversion failed (ErrorFlag set), every phase excluded
  Halted,        // Halt (ErrorFlag) or the run's stop (AbortRun) during the search
  NotConverged,  // more than 100 passes in one phase's search, more than
                 // kMaxLiquidusPhaseChanges changes of phase, or a converged
                 // search whose phase still has |affinity| of 1 J/mol or more
  Failed,        // an evaluation failed (reported through the event sink, ErrorFlag
                 // set) or an unexpected error (told in a message box)
};

const char* OutcomeName(LiquidusOutcome outcome);

struct LiquidusResult {
  LiquidusOutcome outcome = LiquidusOutcome::Refused;
  // K. Found: the liquidus. Otherwise the temperature the search last stood
  // at (the clamped start temperature when nothing was searched), for
  // diagnosis only.
  double T = 0.0;
  int phase = 0;          // the phase searched last (the saturating one when Found)
  double affinity = 0.0;  // J/mol: that phase's stored affinity where the search stood
  int passes = 0;         // minimiser passes over all phases
  int phaseChanges = 0;   // changes of phase after a converged search
  bool Found() const { return outcome == LiquidusOutcome::Found; }
};

// Changes of phase allowed in one search: one per phase of the database.
inline constexpr int kMaxLiquidusPhaseChanges = 38;
// Passes allowed in one phase's search.
inline constexpr int kMaxLiquidusPasses = 100;

// The limits of one search (the program always uses the defaults; tests
// lower them to reach them with few passes).
struct LiquidusLimits {
  int maxPasses = kMaxLiquidusPasses;
  int maxPhaseChanges = kMaxLiquidusPhaseChanges;
};

// What the search shows while it runs: the search window with its gauge and
// status line (T_LiquidusForm). The defaults show nothing.
class LiquidusWindow {
 public:
  virtual ~LiquidusWindow() = default;
  virtual void Show() {}
  virtual void Hide() {}
  // The gauge's range 0..max (HGauge Max, Min and Setup).
  virtual void SetupGauge(int max) { (void)max; }
  virtual void PaintGauge(int value) { (void)value; }
  // The status line: clearing empties the box (gauge included); printing
  // writes one line at its top left.
  virtual void ClearStatus() {}
  virtual void PrintStatus(const std::string& text) { (void)text; }
  // Whether the window's Halt was pressed during this search (Halt sets
  // ErrorFlag as well); tells a halt from a failed evaluation.
  virtual bool HaltPressed() const { return false; }
};

// The clock of the two-second pause after a successful search.
class PauseClock {
 public:
  virtual ~PauseClock() = default;
  virtual double Now() = 0;               // seconds
  virtual void Wait(double seconds) = 0;  // between two yields
};

// The wall clock (std::chrono::steady_clock, sleeping between yields).
class SteadyPauseClock : public PauseClock {
 public:
  double Now() override;
  void Wait(double seconds) override;
};

// The affinity evaluation of the search. A failed evaluation sets
// ws.flags.ErrorFlag (and reports through the event sink), as the liquid and
// phase routines do.
class LiquidusAffinities {
 public:
  virtual ~LiquidusAffinities() = default;
  // Takes the liquid of the oxide composition (wt%, 1..15) at T and P:
  // oxide moles, component moles, mole fractions, standard states. False
  // (and nothing else done) when the composition holds no SiO2.
  virtual bool SetLiquid(const Array1<double>& oxides, double T, double P) = 0;
  // The liquid is the bulk; its potentials at T and P; every phase evaluated.
  virtual void EvaluateAll(double T, double P) = 0;
  // Standard states, liquid and phase `phase` at the new T; only that
  // phase's affinity is renewed.
  virtual void Evaluate(int phase, double T, double P) = 0;
  // The stored affinity of phase p (J/mol; 1e6 when it was not evaluated).
  virtual double Affinity(int p) const = 0;
  virtual bool Excluded(int p) const = 0;
  // After SetLiquid flagged a failed conversion: the liquid component that
  // came out below zero (1..15), 0 when none did (or unknown).
  virtual int RefusedComponent() const { return 0; }
};

// The model's evaluation: the composition routines, Gibbs (ws.gibbs),
// G_liquid, u_Liquid and PhaseCompositions over the workspace.
class ModelAffinities : public LiquidusAffinities {
 public:
  explicit ModelAffinities(Workspace& ws) : ws_(ws) {}
  bool SetLiquid(const Array1<double>& oxides, double T, double P) override;
  void EvaluateAll(double T, double P) override;
  void Evaluate(int phase, double T, double P) override;
  double Affinity(int p) const override;
  bool Excluded(int p) const override;
  int RefusedComponent() const override { return refused_; }

 private:
  Workspace& ws_;
  int refused_ = 0;
};

// The search (T_LiquidusForm.Find_Liquidus). `oxides` (1..15, wt%) is read
// only; T is the start temperature (K), P the pressure (bar).
//
// Messages (exclamation icon, through the host, each shown once the window
// is hidden, so that it stands over the window the search was started
// from): "No valid pressure specified!" (P outside 1..100000), "No silica
// entered..." with "Check all oxide input values!" on a second line, "All
// phases are excluded!" (no solid phase is left to follow), a refused
// conversion naming the component (LiquidusConversionMessage, whatever "Show
// All Errors" says: the conversion's own report, given while it is checked,
// only reaches the event log and the main window's status box), a search
// that gave up or whose evaluation failed (LiquidusFailureMessage), and an
// unexpected error (" error finding liquidus.", after a beep).
// A halt is told only in the window. The window shows " Finding liquidus
// temperature..." with the gauge during the passes, " Finding liquidus
// temperature... Done!" for two seconds (clock, yielding) after success, and
// " Calculation Aborted" after a halt or when the search does not converge.
//
// ErrorFlag is cleared at the start; it stays set after a halt or a failed
// evaluation. The search leaves the liquid and phase working sets of the
// workspace as its last evaluation wrote them.
LiquidusResult FindLiquidus(Workspace& ws, const Array1<double>& oxides, double T, double P,
                            LiquidusWindow& window, PauseClock& clock, LiquidusAffinities& affinities,
                            const LiquidusLimits& limits = {});

// The message of a refused liquid conversion: "Oxide concentration too low
// to make system components: <species>, (<formula>)." (without the name when
// `component` is 0), then "Check all oxide input values!".
std::string LiquidusConversionMessage(const Workspace& ws, int component);

// The message of a search that ended NotConverged or Failed: "No liquidus
// found: the search gave up at <T> °C, where <phase> is <A> J/mol from
// saturation." or "No liquidus found: the evaluation at <T> °C failed.",
// followed by `cause` (the failed evaluation's report) on a line of its own
// when there is one. Empty for the other outcomes.
std::string LiquidusFailureMessage(const Workspace& ws, const LiquidusResult& r,
                                   const std::string& cause = {});

// The same with the model's evaluation.
LiquidusResult FindLiquidus(Workspace& ws, const Array1<double>& oxides, double T, double P,
                            LiquidusWindow& window, PauseClock& clock);

}  // namespace zelvane
