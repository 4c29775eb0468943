// The rules the run applies around its transport steps: the length of the
// time step, the compaction parameters, the gas velocity, the markers that
// follow the compacting solid, the cooling and clamping of the two ends of
// the temperature profile and the entropy correction after heat conduction.
//
// Every setting is read from the field store at the moment the rule uses it.
// Divisions and indexes are checked: a zero liquid fraction, a compaction
// length of 0, a marker above the column and the like raise SysError, which
// the run's handler reports.
#pragma once

#include <optional>
#include <string>

#include "state/bounded_array.h"
#include "state/compaction_scales.h"
#include "transport/mass_diffusion.h"

namespace zelvane {

struct Model;
struct CompactFormFields;
struct DiffusionSettings;

// The compaction time scale (days) and characteristic velocity (cm/s)
// computed from the compaction dialog's boxes 2 to 6 and rounded as the
// dialog shows them: two decimals of days, three significant digits of
// cm/s. A scale that cannot be computed is 0.
struct CompactionScales {
  double TimeScaleDays = 0.0;
  double Velocity = 0.0;
};
CompactionScales ShownCompactionScales(const CompactFormFields& form);

// The multiplier of every computed step (MiscForm.tbInput(9)).
double TimeStepMultiplier(const Model& m);

// The gas-velocity parameter (MiscForm.tbInput(12)); -10 selects venting.
double VaporVelocity(const Model& m);

// The largest diagonal liquid diffusion coefficient MassD(k, k) (cm2/s) of
// d, which sets the step under infiltration when nothing advects.
double LargestDiffusionCoefficient(const DiffusionSettings& d);

// Whether a new initial state is due (NeedInitial, or InitNodeCount differs
// from NumNodes): the column in memory then holds no state computed for the
// column the setup describes, and no step can be measured on it.
bool NewInitialStateDue(const Model& m);

// The node spacing (cm) a run started now steps with: that of the column as
// the setup describes it (the length as entered over the node count) when
// the run computes a new initial state, else that of the column in memory.
double StartNodeSpacing(const Model& m);

// --- the step of the run's rules ------------------------------------------------

// Where the step of a compacting pass takes the pile's velocities from.
enum class PileVelocitySource {
  AsHeld,    // as the column holds them: CompactPile has just written them (the run's own pass)
  FirstPass  // as the first pass of a run started now computes them, through CompactPile's own
             // solve, writing nothing (the checks of Start and of the dialogs)
};

// What the step of a pass is measured with besides the column: the liquid
// diffusion coefficients (MassD's diagonal, SoretCoef, MBOxide: the stored
// ones, or those being typed in their place), the Soret switch, the first
// moving node, the compaction parameters (whose compaction length the rules
// use, and with which a first pass solves the pile's velocities) and where
// the pile's velocities come from.
struct StepSettings {
  const DiffusionSettings& diffusion;
  bool soret = false;
  int bottom = 1;
  CompactionParameters compaction;
  PileVelocitySource pile = PileVelocitySource::AsHeld;
};

// Those of the run going on: the stored coefficients and Soret switch,
// BottomNode, the compaction parameters set at the run's start, the pile's
// velocities as CompactPile has just written them.
StepSettings RunStepSettings(const Model& m);
// Those a run started now steps with: the coefficients d (the stored ones
// when not given) and the Soret switch `soret`, node 1, the compaction
// parameters the start takes from the compaction boxes, the pile's
// velocities as its first pass computes them.
StepSettings StartStepSettings(const Model& m);
StepSettings StartStepSettings(const Model& m, const DiffusionSettings& d, bool soret);

// The rules that set a step; StepRuleText names them in words.
enum class StepRule {
  FastestLiquid,        // under infiltration, m 0.9 dz / the fastest liquid
  StillLiquid,          // under infiltration, m dz^2 / 1e-7 while no liquid moves
  LargestDiffusion,     // under infiltration without advection, m dz^2 / Dmax
  PileVelocity,         // under compaction, m 0.9 dz / the pile's fastest velocity
  CompactionTimeScale,  // under compaction without velocities, m 0.9 tau dz / delta
  BottomCooling,        // under compaction, m 5 K / the bottom's cooling rate
  EndCooling,           // under compaction, no driven end moves by more than m 5 K
  Conduction,           // conduction moves no node by more than m 5 K
  Growth                // the column grows by at most a tenth of its length
};
std::string StepRuleText(StepRule rule);

// The step of a pass measured on the column as it stands.
struct StepMeasure {
  // False under compaction where no rule gives a step (no velocity, a time
  // scale of 0 and a bottom that does not cool): the run ends.
  bool set = true;
  // s, the step of the rules, before the chemical diffusion caps it
  double rules = 0.0;
  StepRule base = StepRule::FastestLiquid;  // the constraint's own rule
  StepRule rule = StepRule::FastestLiquid;  // the last rule that cut the step
  // s, that step kept within what the chemical diffusion of the liquid
  // oxides carries (LongestStepOf, while it runs; else the rules' step)
  double capped = 0.0;
  DiffusionBinding binding;  // the oxide whose step is the shortest
};

// The step of a pass on the column as it stands, without writing anything:
// under infiltration from the fastest liquid, FluxRate / FLiq (or the
// largest diffusion coefficient of s when advection is skipped or there is
// no flux); under compaction from the fastest velocity of the pile, or the
// time scale, or the bottom cooling rate, cut so that no driven end moves by
// more than m x 5 K; then cut so that conduction moves no node of the column
// by more than m x 5 K; then limited by column growth. Last, while the
// chemical diffusion runs, that step kept within what it carries with the
// coefficients of s (LongestStepOf over s.bottom..NumNodes).
//
// The pile's velocities: as the column holds them over s.bottom..TopNode
// (s.pile AsHeld: CompactPile has just written them), or as a first pass
// computes them (FirstPass): none where the pile top is within one node of
// s.bottom (and no step where the pass then ends the run, the farfield
// skipped and neither end cooling), else those of CompactPile's solve with
// s.compaction on the column as it stands.
//
// A rule that fails (a zero liquid fraction, a compaction length of 0, a
// solve of the pile's velocities that fails) raises SysError.
StepMeasure MeasureTimeStep(const Model& m, const StepSettings& s);

// --- the liquid diffusion coefficients a run takes ----------------------------

// Every step is kept within what the chemical diffusion carries, so a run
// takes any coefficient. One is refused only where that would leave the run
// crawling: where, on the column as it stands, the capped step is more than
// kSlowestDiffusionStep times shorter than the step of the rules. A run
// stops after 1000 x the save interval passes: at that factor a run with a
// save interval of 1 covers less than one of the rules' steps.
inline constexpr double kSlowestDiffusionStep = 1000.0;

// A coefficient a run cannot take: the oxide whose coefficients are refused,
// and why, told with the coefficient, its limit on the column as it stands
// and the settings that make the run faster.
struct CoefficientProblem {
  int oxide = 0;
  std::string text;
};

// Why a run cannot take the liquid diffusion coefficients of s: a diffusion
// coefficient below 0 of an oxide the chemical diffusion steps (k not
// MBOxide), whatever the column; and, where `measured` (a column with a
// computed state), a capped step more than kSlowestDiffusionStep times
// shorter than the step of the rules, on the column as it stands
// (MeasureTimeStep), named by the coefficient that binds: its diffusion
// coefficient, or its Soret coefficient where that binds and can lift the
// cap alone. Empty where the run can take them, and where the step cannot
// be measured (a rule that fails, a solve of the pile's velocities that
// fails: the run reports that itself; a compacting pass that ends the run).
std::optional<CoefficientProblem> DiffusionProblem(const Model& m, const StepSettings& s, bool measured);

// --- once per run ---------------------------------------------------------------

// The provisional step of the set-up at node spacing dz, before the chemical
// diffusion caps it: under compaction m (dz / delta) tau, with the
// compaction length delta of s.compaction and the time scale tau as the
// dialog shows it; under infiltration m 0.9 dz FLiq(1) / FluxRate when node
// 1 holds liquid and the flux is positive, else none. A compaction length
// of 0 raises SysError.
std::optional<double> SetUpStep(const Model& m, const StepSettings& s, double dz);

// Under compaction: GrainRadius, SolidViscosity, LiqViscosityConst and
// PermeabilityK0 from the compaction boxes. Then the provisional step
// (SetUpStep; TimeStep stays as it was where there is none), kept within
// what the chemical diffusion carries on the column as it stands (while it
// runs), and under infiltration the time-step labels.
void SetUpTimeStep(Model& m);

// The gas velocity of the run and its label: v FluxRate under infiltration,
// v CompactionVelocity under compaction for v >= 0; |v| dz / TimeStep for a
// negative v (0 while there is no step).
void SetUpGasVelocity(Model& m);

// --- every pass ---------------------------------------------------------------

// What choosing the step asks of the run.
enum class StepChoice {
  Chosen,        // TimeStep holds the step of this pass
  CompactionEnd  // a compaction message was shown: the run ends
};

// The step of one pass: under infiltration the liquid velocities
// FluxRate / FLiq are written (while advection runs and the flux is
// positive); under compaction CompactPile writes the pile's velocities (its
// top more than one node above its bottom; else they are set to 0, and with
// the farfield skipped and neither end cooling the run ends with a
// message). Then TimeStep is the step MeasureTimeStep gives with the stored
// coefficients (RunStepSettings); where under compaction none can be set,
// the report "Unable to set compaction time step, exiting..." ends the run.
StepChoice ChooseTimeStep(Model& m);

// The time-step and total-time labels: in days up to 365 days, in years
// above.
void WriteTimeLabels(Model& m);

// Under compaction the initial pile top and the grid points move with the
// solid; then, for a negative gas-velocity parameter, the gas velocity is
// renewed as |v| dz / TimeStep with its label.
void MoveMarkersAndGas(Model& m);

// Cools the two ends of the temperature profile by their rates over the
// step and clamps them to their limits (the lower limit wins).
void CoolBoundaries(Model& m);

// Adds CpBulk ln(T / TOld) to the four entropies of every node 1..NumNodes.
void CorrectEntropies(Model& m, const Array1<double>& TempOld);

}  // namespace zelvane
