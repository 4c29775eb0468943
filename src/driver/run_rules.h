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
#include "state/setting_ranges.h"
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

// --- the range of the liquid diffusion coefficients -------------------------------

// kLargestDiffusionNumber (transport/mass_diffusion.h) is the largest
// D dt / dz^2 the chemical diffusion carries.

// The node spacing (cm) a run started now steps with: that of the column as
// the setup describes it (the length as entered over the node count) when
// the run computes a new initial state, else that of the column in memory.
double StartNodeSpacing(const Model& m);

// The step m (dz / delta) tau of a compacting pile without velocities, from
// the compaction boxes (delta the compaction length, tau the time scale as
// the dialog shows it), at node spacing dz; not finite where it overflows.
double CompactionStepWithoutVelocities(const Model& m, double dz);

// The longest time step (s) the run's rules can choose at node spacing dz:
// under infiltration with advection m 0.9 dz / FluxRate (no liquid fraction
// exceeds 1); under compaction the step of a pile without velocities,
// m 0.9 tau dz / delta, from the compaction boxes. None where the step
// follows the largest diffusion coefficient itself (its k is then m at most),
// or where it cannot be computed.
std::optional<double> LongestTimeStep(const Model& m, double dz);

// The liquid diffusion coefficients (cm2/s) a run can carry: 0 up to
// kLargestDiffusionNumber dz^2 / dt at the start spacing and the longest
// time step (no upper end without a longest step). A negative coefficient
// is diffusion backwards in time, which no step carries.
ValueRange DiffusionCoefficientRange(const Model& m);

// Why the liquid diffusion coefficient `value` of oxide `oxide` (1..15) lies
// outside DiffusionCoefficientRange, naming the oxide, the setting and the
// bound with its spacing and time step; empty when it lies inside.
std::optional<std::string> DiffusionCoefficientProblem(const Model& m, int oxide, double value);

// The first coefficient MassD(k, k) that the chemical diffusion would step
// with (k not MBOxide, not 0) outside the range, told as above.
std::optional<std::string> StoredDiffusionProblem(const Model& m);

// --- once per run ---------------------------------------------------------------

// Under compaction: GrainRadius, SolidViscosity, LiqViscosityConst and
// PermeabilityK0 from the compaction boxes, and the provisional step
// m (dz / delta) tau with the compaction length delta and the time scale tau.
// Under infiltration: a provisional step m 0.9 dz FLiq(1) / FluxRate when
// node 1 holds liquid and the flux is positive (else 0), and the time-step
// labels.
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
// more than m x 5 K, then limited by column growth.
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
