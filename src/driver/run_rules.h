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
#include "transport/mass_diffusion.h"

namespace zelvane {

struct Model;
struct CompactFormFields;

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

// The largest diagonal liquid diffusion coefficient MassD(k, k) (cm2/s),
// which sets the step under infiltration when nothing advects.
double LargestDiffusionCoefficient(const Model& m);

// --- the liquid diffusion coefficients a run takes ----------------------------

// Every step is kept within what the chemical diffusion carries
// (LongestDiffusionStep of transport/mass_diffusion.h), so a run takes any
// coefficient. One is refused only where that would leave the run
// crawling: where its step at a melt front (or, for a Soret coefficient, at
// the temperature profile the run starts from) is more than
// kSlowestDiffusionStep times shorter than the step the run's rules choose.
// A run stops after 1000 x the save interval passes: at that factor a run
// with a save interval of 1 covers less than one of the rules' steps.
inline constexpr double kSlowestDiffusionStep = 1000.0;

// The node spacing (cm) a run started now steps with: that of the column as
// the setup describes it (the length as entered over the node count) when
// the run computes a new initial state, else that of the column in memory.
double StartNodeSpacing(const Model& m);

// The step m (dz / delta) tau of a compacting pile without velocities, from
// the compaction boxes (delta the compaction length, tau the time scale as
// the dialog shows it), at node spacing dz; not finite where it overflows
// or cannot be computed.
double CompactionStepWithoutVelocities(const Model& m, double dz);

// The step the run's rules choose before the chemical diffusion bounds it,
// and the settings that set it, as words for a message.
struct RulesStep {
  double dt = 0.0;       // s
  std::string setBy;     // "the flux rate (Setup Infiltrant) and ..."
  std::string raisedBy;  // what raises the coefficients' limit: "A larger flux rate, ... raise the limit."
};

// That step at node spacing dz, as far as the settings tell it: under
// infiltration with advection m 0.9 dz / FluxRate (the step of a node all
// liquid, the longest); under infiltration without advection m dz^2 / Dmax;
// under compaction m 5 K / |cooling rate| of the faster-cooling driven end,
// or, with no end driven, the step of a pile without velocities,
// 0.9 m tau dz / delta. None where it is not a finite number above 0.
std::optional<RulesStep> RulesTimeStep(const Model& m, double dz);

// Why a run cannot take the liquid diffusion coefficient D (cm2/s) of oxide
// `oxide` (1..15) with the Soret coefficient `soret` (1/K; 0 when the Soret
// term is off): a D below 0, or a step that crawls (see
// kSlowestDiffusionStep), told with the coefficient, its dialog, the limit
// and the settings that set it; empty when the run can take them.
std::optional<std::string> DiffusionCoefficientProblem(const Model& m, int oxide, double D, double soret);

// The first coefficient MassD(k, k) that the chemical diffusion would step
// with (k not MBOxide, not 0), with its Soret coefficient while the Soret
// term is on, that a run cannot take, told as above.
std::optional<std::string> StoredDiffusionProblem(const Model& m);

// --- once per run ---------------------------------------------------------------

// Under compaction: GrainRadius, SolidViscosity, LiqViscosityConst and
// PermeabilityK0 from the compaction boxes, and the provisional step
// m (dz / delta) tau with the compaction length delta and the time scale tau.
// Under infiltration: a provisional step m 0.9 dz FLiq(1) / FluxRate when
// node 1 holds liquid and the flux is positive (else 0), and the time-step
// labels. Either step is kept within what the chemical diffusion carries on
// the column as it stands (while it runs).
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

// The step of one pass: under infiltration from the fastest liquid (or the
// largest diffusion coefficient when advection is skipped or there is no
// flux), under compaction from the fastest velocity of the pile (or the time
// scale, or the bottom cooling rate, cut so that no driven end moves by more
// than m x 5 K), then cut so that conduction moves no node of the column by
// more than m x 5 K, then limited by column growth, and last kept within
// what the chemical diffusion carries on the column as it stands
// (LongestDiffusionStep), while it runs.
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
