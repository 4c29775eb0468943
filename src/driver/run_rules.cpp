#include "driver/run_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "database/database.h"
#include "files/text_forms.h"
#include "state/compaction_scales.h"
#include "state/field_rules.h"
#include "state/model.h"
#include "state/run_labels.h"
#include "state/sys_error.h"
#include "transport/compaction.h"
#include "transport/thermal_diffusion.h"
#include "transport/tridiagonal.h"

namespace zelvane {

namespace {

constexpr double kLargestStepChange = 5.0;  // K per step (times the multiplier)

bool Infiltrating(const Model& m) { return m.fields.MainForm.optionInfiltrate; }

// The integer part (floor) of x as an index; a value no index can hold
// raises "Overflow".
int FloorIndex(double x) {
  const double f = std::floor(Finite(x));
  if (f < std::numeric_limits<int>::min() || f > std::numeric_limits<int>::max())
    ThrowSysError(SysErrorKind::Overflow);
  return static_cast<int>(f);
}

// A number as its caption shows it, read back: nullopt-free, 0 for a text
// that holds no number.
double AsShown(double v, const char* pattern) { return ParseNumber(FormatNumber(v, pattern)).value_or(0.0); }

// The compaction length (cm) from the values set at the run's start.
double CompactionLength(const Model& m) {
  CompactionParameters p;
  p.GrainRadius = m.run.GrainRadius;
  p.SolidViscosity = m.settings.boundary.SolidViscosity;
  p.LiquidViscosity = m.settings.boundary.LiqViscosityConst;
  p.K0 = m.run.PermeabilityK0;
  return CompactionLengthCm(p);
}

// The compaction time scale tau (s) as the dialog shows it.
double TimeScaleSeconds(const Model& m) {
  return ShownCompactionScales(m.fields.CompactForm).TimeScaleDays * 86400.0;
}

// The two ends of the temperature profile that the cooling rates drive:
// the farfield ends, or nodes 1 and NumNodes with the farfield skipped; an
// end of the column itself is driven only while it does not float.
struct ProfileEnds {
  int lo = 1, hi = 1;
  bool bottomDriven = false, topDriven = false;
};

ProfileEnds EndsOfProfile(const Model& m) {
  const auto& T = m.col.Temperature;
  const auto& main = m.fields.MainForm;
  ProfileEnds e{T.Lower(), T.Upper()};
  if (main.chkSkipFarfield == kChecked) {
    e.lo = 1;
    e.hi = m.col.NumNodes;
  }
  e.bottomDriven = main.chkTBottom == kUnchecked || e.lo < 1;
  e.topDriven = main.chkTTop == kUnchecked || e.hi > m.col.NumNodes;
  return e;
}

// The end limits in K: MaxTBottom, MinTBottom, MaxTTop, MinTTop.
struct EndLimits {
  double maxBottom, minBottom, maxTop, minTop;
};

EndLimits LimitsOfEnds(const Model& m) {
  const auto& box = m.fields.MiscForm.tbInput;
  return {TextValue(box(3).Text()) + 273.15, TextValue(box(5).Text()) + 273.15,
          TextValue(box(2).Text()) + 273.15, TextValue(box(4).Text()) + 273.15};
}

// The longest step (s) in which an end at temperature T, driven at `rate`
// K/s within [lower, upper], moves by at most m x 5 K: the step of the
// compaction rule's own fallback. An end not driven, not moving, or held at
// the limit it moves towards sets no bound (infinity).
double EndStepBound(bool driven, double rate, double T, double lower, double upper, double mult) {
  if (!driven || rate == 0.0 || (rate < 0.0 && T <= lower) || (rate > 0.0 && T >= upper))
    return std::numeric_limits<double>::infinity();
  return mult * kLargestStepChange / std::fabs(rate);
}

// The step dt shortened until heat conduction, from the present temperature
// profile, moves no node of the column by more than m x 5 K. A column in
// contact with a farfield hundreds of kelvin colder would otherwise lose
// hundreds of kelvin at its end nodes in one step, far more than the
// equilibration at fixed entropy follows. The change grows with the step
// but less than in proportion, so each trial aims a little below the limit;
// should that not settle, the step in which the explicit rate
// kappa |T(i - 1) - 2 T(i) + T(i + 1)| / dz^2 moves a node by the limit is
// taken, which bounds the implicit change from above.
double ConductionStep(const Model& m, double dt, double mult) {
  if (m.fields.MainForm.chkSkipTDiffusion != kUnchecked) return dt;
  const double limit = mult * kLargestStepChange;
  TridiagonalSystem rows;
  try {
    double change = LargestConductionChange(m, dt, rows);
    for (int trial = 0; trial < 100 && change > limit; ++trial) {
      dt *= 0.99 * limit / change;
      change = LargestConductionChange(m, dt, rows);
    }
    if (change <= limit) return dt;
  } catch (const SysError&) {
    return dt;  // the conduction step itself reports what fails
  }
  const auto& T = m.col.Temperature;
  const int from = std::max(1, T.Lower() + 1), to = std::min(m.col.NumNodes, T.Upper() - 1);
  double curvature = 0.0;  // K, the largest |T(i - 1) - 2 T(i) + T(i + 1)|
  for (int i = from; i <= to; ++i)
    curvature = std::max(curvature, std::fabs(T(i - 1) - 2.0 * T(i) + T(i + 1)));
  const double kappa = TextValue(m.fields.MiscForm.tbInput(1).Text());
  const double dz = m.col.NodeSpacing;
  return std::min(dt, limit * dz * dz / (kappa * curvature));
}

// The step shortened to what the chemical diffusion of the liquid oxides
// carries on the column as it stands (LongestDiffusionStep), while it runs.
void KeepDiffusionCarried(Model& m) {
  if (m.fields.MainForm.chkSkipMassDiffusion != kUnchecked) return;
  double& dt = m.settings.boundary.TimeStep;
  const double longest = LongestDiffusionStep(m);
  if (dt > longest) dt = longest;
}

void WriteGasLabel(Model& m, double threshold) {
  const double v = m.run.VGas;
  m.fields.MainForm.lblVwater = std::fabs(v) <= threshold ? FormatNumber(v * 86400.0, "scientific")
                                                          : FormatNumber(v * 86400.0, "###0.000000");
}

}  // namespace

CompactionScales ShownCompactionScales(const CompactFormFields& form) {
  CompactionScales s;
  const CompactionParameters p = ShownCompactionParameters(form);
  try {
    s.TimeScaleDays = AsShown(CompactionTimeS(p) / 86400.0, "0.00");
  } catch (const SysError&) {
    s.TimeScaleDays = 0.0;
  }
  try {
    s.Velocity = AsShown(CompactionVelocityCmS(p), "scientific");
  } catch (const SysError&) {
    s.Velocity = 0.0;
  }
  return s;
}

double TimeStepMultiplier(const Model& m) { return TextValue(m.fields.MiscForm.tbInput(9).Text()); }

double LargestDiffusionCoefficient(const Model& m) {
  const auto& D = m.settings.diffusion.MassD;
  double dmax = D(1, 1);
  for (int k = 2; k <= kNumOxides; ++k)
    if (D(k, k) > dmax) dmax = D(k, k);
  return dmax;
}

double StartNodeSpacing(const Model& m) {
  const ColumnState& c = m.col;
  const bool fresh = m.run.NeedInitial || m.run.InitNodeCount != c.NumNodes;
  const double length = fresh && ValueOf(c.ColumnLengthV) > 0.0 ? ValueOf(c.ColumnLengthV) : c.ColumnLength;
  return c.NumNodes > 0 ? length / c.NumNodes : 0.0;
}

double CompactionStepWithoutVelocities(const Model& m, double dz) {
  double delta = 0.0;
  try {
    delta = CompactionLengthCm(ReadCompactionParameters(m.fields.CompactForm));
  } catch (const SysError&) {
    return std::numeric_limits<double>::infinity();
  }
  return TimeStepMultiplier(m) * (dz / delta) *
         (ShownCompactionScales(m.fields.CompactForm).TimeScaleDays * 86400.0);
}

std::optional<RulesStep> RulesTimeStep(const Model& m, double dz) {
  const double mult = TimeStepMultiplier(m);
  RulesStep r;
  if (Infiltrating(m)) {
    const double flux = m.settings.infiltration.FluxRate;
    if (m.fields.MainForm.chkSkipAdvection == kUnchecked && flux > 0.0) {
      r.dt = mult * 0.9 * dz / flux;
      r.setBy = "the flux rate (Setup Infiltrant) and the time-step multiplier (Setup Misc)";
      r.raisedBy =
          "A larger flux rate, a smaller time-step multiplier or coarser nodes (Setup Bulk) raise the limit.";
    } else {
      const double dmax = LargestDiffusionCoefficient(m);
      if (!(dmax > 0.0)) return std::nullopt;
      r.dt = mult * dz * dz / dmax;
      r.setBy =
          "the largest diffusion coefficient (Setup Diffusion Coefs) and the time-step multiplier (Setup "
          "Misc)";
      r.raisedBy = "A smaller time-step multiplier raises the limit.";
    }
  } else {
    // A driven end cools by at most m x 5 K a step; without one, the step
    // of a pile without velocities.
    const ProfileEnds e = EndsOfProfile(m);
    const auto& b = m.settings.boundary;
    double ends = std::numeric_limits<double>::infinity();
    // The bound of an end as ChooseTimeStep sets it, before it reaches a limit.
    constexpr double kNoLimit = std::numeric_limits<double>::infinity();
    for (const auto& [driven, rate] : {std::pair{e.bottomDriven, ValueOf(b.BottomCoolRate)},
                                       std::pair{e.topDriven, ValueOf(b.TopCoolRate)}})
      ends = std::min(ends, EndStepBound(driven, rate, 0.0, -kNoLimit, kNoLimit, mult));
    if (std::isfinite(ends)) {
      r.dt = ends;
      r.setBy = "the cooling rates of the ends and the time-step multiplier (Setup Misc)";
      r.raisedBy =
          "Faster cooling of the ends, a smaller time-step multiplier or coarser nodes (Setup Bulk) raise "
          "the limit.";
    } else {
      r.dt = 0.9 * CompactionStepWithoutVelocities(m, dz);
      r.setBy = "the compaction parameters (Setup Compaction) and the time-step multiplier (Setup Misc)";
      r.raisedBy =
          "A shorter compaction time scale, a smaller time-step multiplier or coarser nodes (Setup Bulk) "
          "raise the limit.";
    }
  }
  if (!std::isfinite(r.dt) || !(r.dt > 0.0)) return std::nullopt;
  return r;
}

std::optional<std::string> DiffusionCoefficientProblem(const Model& m, int oxide, double D, double soret) {
  const std::string name = OxideText(m, oxide);
  const std::string coefficient = "Diffusion coefficient of " + name + " (Setup Diffusion Coefs) is " +
                                  FormatNumber(D, "scientific") + " cm2/s";
  if (D < 0.0) return coefficient + ", accepted 0 or more: no step diffuses backwards in time.";
  if (!(D > 0.0)) return std::nullopt;
  const double dz = StartNodeSpacing(m);
  const std::optional<RulesStep> rules = RulesTimeStep(m, dz);
  if (!rules) return std::nullopt;
  const double slowest = rules->dt / kSlowestDiffusionStep;
  const std::string spacing = " at the node spacing of " + FormatNumber(dz, "fixed") + " cm";
  const auto tail = [&](double step) {
    return " its step would be " + FormatNumber(step, "scientific") + " s, more than " +
           GeneralText(kSlowestDiffusionStep) + " times shorter than the " +
           FormatNumber(rules->dt, "scientific") + " s set by " + rules->setBy + ": the run would crawl. " +
           rules->raisedBy;
  };
  // A melt front, where the liquid fraction of a node's neighbours differs
  // most (contrast 1), bounds D dt / dz^2 the most.
  const double front = LongestOxideStep(D, 0.0, dz, 1.0, 0.0);
  if (front < slowest)
    return coefficient + ", accepted 0 to " +
           FormatNumber(kLargestContrastNumber * dz * dz / slowest, "scientific") +
           " cm2/s: at a melt front the chemical diffusion carries D x time step / node spacing^2 up to " +
           GeneralText(kLargestContrastNumber) + ", so" + spacing + tail(front);
  if (soret == 0.0) return std::nullopt;
  // The temperature profile the run starts from.
  const ColumnState& c = m.col;
  const bool fresh = m.run.NeedInitial || m.run.InitNodeCount != c.NumNodes;
  const Array1<double>& T = fresh ? c.InitialTemperature : c.Temperature;
  const int N = c.NumNodes;
  double spread = 0.0;
  if (N >= 3 && T.Lower() <= 1 && T.Upper() >= N)
    for (int i = 1; i <= N; ++i) spread = std::max(spread, SoretSpread(T, 1, N, i, 1.0));
  const double step = LongestOxideStep(D, soret, dz, 0.0, spread);
  if (!(step < slowest)) return std::nullopt;
  const double bound = kLargestSoretNumber * dz * dz / (D * spread * slowest);
  return "Soret coefficient of " + name + " (Setup Diffusion Coefs) is " + FormatNumber(soret, "scientific") +
         " 1/K, accepted " + FormatNumber(-bound, "scientific") + " to " + FormatNumber(bound, "scientific") +
         " 1/K with its diffusion coefficient of " + FormatNumber(D, "scientific") +
         " cm2/s: the chemical diffusion carries D x time step / node spacing^2 x Soret coefficient x the "
         "temperature spread of a node's neighbours up to " +
         GeneralText(kLargestSoretNumber) + ", so with a spread of " + FormatNumber(spread, "fixed") + " K" +
         spacing + tail(step);
}

std::optional<std::string> StoredDiffusionProblem(const Model& m) {
  const auto& d = m.settings.diffusion;
  const bool soret = m.fields.SetupDiffusionForm.chkUseSoret == kChecked;
  for (int k = 1; k <= kNumOxides; ++k) {
    if (k == d.MBOxide || d.MassD(k, k) == 0.0) continue;
    if (auto problem = DiffusionCoefficientProblem(m, k, d.MassD(k, k), soret ? d.SoretCoef(k) : 0.0))
      return problem;
  }
  return std::nullopt;
}

double VaporVelocity(const Model& m) { return TextValue(m.fields.MiscForm.tbInput(12).Text()); }

void WriteTimeLabels(Model& m) {
  WriteTimeStepLabel(m.fields.MainForm, m.settings.boundary.TimeStep);
  WriteTotalTimeLabel(m.fields.MainForm, m.run.TotalTime);
  m.host().RefreshRunLabels();
}

void SetUpTimeStep(Model& m) {
  auto& b = m.settings.boundary;
  const ColumnState& c = m.col;
  const double mult = TimeStepMultiplier(m);
  const double dz = c.NodeSpacing;
  const double flux = m.settings.infiltration.FluxRate;
  if (!Infiltrating(m)) {
    const CompactionParameters p = ReadCompactionParameters(m.fields.CompactForm);
    m.run.GrainRadius = p.GrainRadius;
    b.SolidViscosity = p.SolidViscosity;
    b.LiqViscosityConst = p.LiquidViscosity;
    m.run.PermeabilityK0 = p.K0;
    b.TimeStep = mult * Div(dz, CompactionLength(m)) * TimeScaleSeconds(m);
    KeepDiffusionCarried(m);
  } else {
    if (c.FLiq(1) > 0.0 && flux > 0.0) b.TimeStep = mult * 0.9 * Div(dz, Div(flux, c.FLiq(1)));
    KeepDiffusionCarried(m);
    WriteTimeLabels(m);
  }
}

void SetUpGasVelocity(Model& m) {
  const auto& b = m.settings.boundary;
  const double dz = m.col.NodeSpacing;
  const double flux = m.settings.infiltration.FluxRate;
  const double v = VaporVelocity(m);
  if (v >= 0.0) {
    m.run.VGas = v * (Infiltrating(m) ? flux : ShownCompactionScales(m.fields.CompactForm).Velocity);
  } else {
    m.run.VGas = b.TimeStep > 0.0 ? Div(std::fabs(v) * dz, b.TimeStep) : 0.0;
  }
  WriteGasLabel(m, 1e-8);
  m.host().RefreshRunLabels();
}

StepChoice ChooseTimeStep(Model& m) {
  auto& b = m.settings.boundary;
  ColumnState& c = m.col;
  const int N = c.NumNodes;
  const double dz = c.NodeSpacing;
  const auto& main = m.fields.MainForm;

  if (Infiltrating(m)) {
    const double flux = m.settings.infiltration.FluxRate;
    if (main.chkSkipAdvection == kUnchecked && flux > 0.0) {
      double vmax = 0.0;
      for (int i = 1; i <= N; ++i) {
        c.VLiquid(i) = Div(flux, c.FLiq(i));
        if (c.VLiquid(i) > vmax) vmax = c.VLiquid(i);
      }
      b.TimeStep = vmax <= 0.0 ? TimeStepMultiplier(m) * Div(dz * dz, 1e-07)
                               : TimeStepMultiplier(m) * 0.9 * Div(dz, vmax);
    } else {
      b.TimeStep = TimeStepMultiplier(m) * Div(dz * dz, LargestDiffusionCoefficient(m));
    }
  } else {
    double vmax = 0.0;
    const int bottom = m.run.BottomNode;
    if (c.TopNode - bottom <= 1) {
      c.VLiquid.Resize(Bounds(1, N));
      c.VSolid.Resize(Bounds(1, N));
      if (main.chkSkipFarfield == kChecked && ValueOf(b.BottomCoolRate) == 0.0 &&
          ValueOf(b.TopCoolRate) == 0.0) {
        m.host().ShowMessage(
            "Compacting top within 1 node of bottom and \r\n   cooling rates = 0.0... aborting the "
            "calculation!",
            MessageIcon::Exclamation);
        return StepChoice::CompactionEnd;
      }
    } else {
      CompactPile(m);
      for (int i = bottom; i <= c.TopNode; ++i) {
        if (std::fabs(c.VLiquid(i)) > vmax) vmax = std::fabs(c.VLiquid(i));
        if (std::fabs(c.VSolid(i)) > vmax) vmax = std::fabs(c.VSolid(i));
      }
    }
    if (vmax == 0.0) {
      const double delta = CompactionLength(m);
      b.TimeStep = TimeStepMultiplier(m) * 0.9 * TimeScaleSeconds(m) * Div(dz, delta);
    } else {
      b.TimeStep = TimeStepMultiplier(m) * 0.9 * Div(dz, vmax);
    }
    const double bottomRate = ValueOf(b.BottomCoolRate);
    if (b.TimeStep == 0.0 && bottomRate != 0.0) {
      b.TimeStep = TimeStepMultiplier(m) * 5.0 / std::fabs(bottomRate);
    } else if (b.TimeStep == 0.0) {
      m.sink.ErrorReport("Unable to set compaction time step, exiting...", true);
      return StepChoice::CompactionEnd;
    }
    // Neither end of the temperature profile moves by more than m x 5 K in
    // one step: a longer step cools an end by tens or hundreds of kelvin at
    // once, faster than conduction and the equilibration of the nodes follow.
    {
      const ProfileEnds e = EndsOfProfile(m);
      const EndLimits lim = LimitsOfEnds(m);
      const double mult = TimeStepMultiplier(m);
      const double bound = std::min(EndStepBound(e.bottomDriven, ValueOf(b.BottomCoolRate),
                                                 c.Temperature(e.lo), lim.minBottom, lim.maxBottom, mult),
                                    EndStepBound(e.topDriven, ValueOf(b.TopCoolRate), c.Temperature(e.hi),
                                                 lim.minTop, lim.maxTop, mult));
      if (b.TimeStep > bound) b.TimeStep = bound;
    }
  }

  // Under either constraint, conduction moves no node of the column by more
  // than m x 5 K in one step.
  b.TimeStep = ConductionStep(m, b.TimeStep, TimeStepMultiplier(m));

  // Column growth takes at most a tenth of the column's length per step.
  if (m.fields.InflationForm.chkInflate == kChecked) {
    const auto& infl = m.settings.inflation;
    const double rate = Div(infl.InflMaxHeight - ValueOf(c.ColumnLengthV), infl.InflTime);
    if (rate * b.TimeStep > 0.1 * c.ColumnLength) b.TimeStep = Div(0.1 * c.ColumnLength, rate);
  }

  // Last, on the step taken: the chemical diffusion carries it.
  KeepDiffusionCarried(m);
  Finite(b.TimeStep);
  return StepChoice::Chosen;
}

void MoveMarkersAndGas(Model& m) {
  ColumnState& c = m.col;
  const int N = c.NumNodes;
  const double dz = c.NodeSpacing;
  const double dt = m.settings.boundary.TimeStep;
  if (!Infiltrating(m)) {
    // VSolid(k) is the velocity of the top face of node k; the bottom face of
    // node 1 is fixed, and inside a node the velocity is linear.
    const int k = FloorIndex(Div(m.run.InitTop, dz));
    if (k >= 1) m.run.InitTop += dt * c.VSolid(k);
    for (int i = 1; i <= N; ++i) {
      const double g = c.GridPoint(i);
      int j = FloorIndex(Div(g, dz)) + 1;
      if (j == 0) j = 1;
      if (j > N) j = N;
      const double vlow = j == 1 ? 0.0 : c.VSolid(j - 1);
      if (g > 0.0) {
        const double f = (g - (j - 1) * dz) / dz;
        c.GridPoint(i) = g + dt * (vlow + f * (c.VSolid(j) - vlow));
      }
    }
  }
  const double v = VaporVelocity(m);
  if (v < 0.0) {
    m.run.VGas = Div(std::fabs(v) * dz, dt);
    WriteGasLabel(m, 1e-05);
    m.host().RefreshRunLabels();
  }
}

void CoolBoundaries(Model& m) {
  ColumnState& c = m.col;
  auto& T = c.Temperature;
  const auto& b = m.settings.boundary;
  const double dt = b.TimeStep;

  // A farfield end is always driven, even when its node end floats.
  const ProfileEnds e = EndsOfProfile(m);
  const int lo = e.lo, hi = e.hi;
  if (e.bottomDriven) T(lo) += ValueOf(b.BottomCoolRate) * dt;
  if (e.topDriven) T(hi) += ValueOf(b.TopCoolRate) * dt;

  const EndLimits lim = LimitsOfEnds(m);
  if (lim.maxBottom < T(lo)) T(lo) = lim.maxBottom;
  if (lim.minBottom > T(lo)) T(lo) = lim.minBottom;
  if (lim.maxTop < T(hi)) T(hi) = lim.maxTop;
  if (lim.minTop > T(hi)) T(hi) = lim.minTop;
}

void CorrectEntropies(Model& m, const Array1<double>& TempOld) {
  ColumnState& c = m.col;
  for (int i = 1; i <= c.NumNodes; ++i) {
    const double d = Log(Div(c.Temperature(i), TempOld(i)));
    const double dS = c.CpBulk(i) * d;
    c.STotal(i) += dS;
    c.SLiq(i) += dS;
    c.SSolid(i) += dS;
    c.SGas(i) += dS;
  }
}

}  // namespace zelvane
