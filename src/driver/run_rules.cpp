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

// Under infiltration, whether the liquid moves at the flux's velocity:
// advection not skipped and a flux above 0.
bool LiquidFlows(const Model& m) {
  return m.fields.MainForm.chkSkipAdvection == kUnchecked && m.settings.infiltration.FluxRate > 0.0;
}

// The liquid's velocity (cm/s) in node i under infiltration: the flux rate
// over the node's liquid fraction. The step's rule takes the fastest, and
// the pass writes each into VLiquid.
double LiquidVelocity(const Model& m, int i) { return Div(m.settings.infiltration.FluxRate, m.col.FLiq(i)); }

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

// The compaction parameters set at the run's start (the compaction length's
// four; the density difference is not kept).
CompactionParameters RunCompactionParameters(const Model& m) {
  CompactionParameters p;
  p.GrainRadius = m.run.GrainRadius;
  p.SolidViscosity = m.settings.boundary.SolidViscosity;
  p.LiquidViscosity = m.settings.boundary.LiqViscosityConst;
  p.K0 = m.run.PermeabilityK0;
  return p;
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

// The step dt kept within what the chemical diffusion of the liquid oxides
// carries on the column as it stands with the coefficients of s, while it
// runs; `binding` receives the oxide whose step is the shortest.
double CarriedStep(const Model& m, const StepSettings& s, double dt, DiffusionBinding& binding) {
  binding = DiffusionBinding{};
  if (m.fields.MainForm.chkSkipMassDiffusion != kUnchecked) return dt;
  const DiffusionSettings& d = s.diffusion;
  const double longest = LongestStepOf(m.col, s.bottom, d.MassD, d.SoretCoef, d.MBOxide, s.soret, &binding);
  return dt > longest ? longest : dt;
}

// Whether a compacting pass whose pile top is within one node of its bottom
// ends the run: with the farfield skipped neither end of the column cools.
bool StillPileEndsTheRun(const Model& m) {
  const auto& b = m.settings.boundary;
  return m.fields.MainForm.chkSkipFarfield == kChecked && ValueOf(b.BottomCoolRate) == 0.0 &&
         ValueOf(b.TopCoolRate) == 0.0;
}

// The largest of |VLiquid(i)| and |VSolid(i)| over lo..hi (0 when none).
double FastestPileVelocity(const Array1<double>& VLiquid, const Array1<double>& VSolid, int lo, int hi) {
  double vmax = 0.0;
  for (int i = lo; i <= hi; ++i) {
    if (std::fabs(VLiquid(i)) > vmax) vmax = std::fabs(VLiquid(i));
    if (std::fabs(VSolid(i)) > vmax) vmax = std::fabs(VSolid(i));
  }
  return vmax;
}

// A step (s) as a message shows it.
std::string Seconds(double dt) { return FormatNumber(dt, "scientific") + " s"; }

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

double LargestDiffusionCoefficient(const DiffusionSettings& d) {
  double dmax = d.MassD(1, 1);
  for (int k = 2; k <= kNumOxides; ++k)
    if (d.MassD(k, k) > dmax) dmax = d.MassD(k, k);
  return dmax;
}

bool NewInitialStateDue(const Model& m) { return m.run.NeedInitial || m.run.InitNodeCount != m.col.NumNodes; }

double StartNodeSpacing(const Model& m) {
  const ColumnState& c = m.col;
  const double length =
      NewInitialStateDue(m) && ValueOf(c.ColumnLengthV) > 0.0 ? ValueOf(c.ColumnLengthV) : c.ColumnLength;
  return c.NumNodes > 0 ? length / c.NumNodes : 0.0;
}

StepSettings RunStepSettings(const Model& m) {
  return {m.settings.diffusion, m.fields.SetupDiffusionForm.chkUseSoret == kChecked, m.run.BottomNode,
          RunCompactionParameters(m)};
}

StepSettings StartStepSettings(const Model& m) {
  return StartStepSettings(m, m.settings.diffusion, m.fields.SetupDiffusionForm.chkUseSoret == kChecked);
}

StepSettings StartStepSettings(const Model& m, const DiffusionSettings& d, bool soret) {
  return {d, soret, 1, ReadCompactionParameters(m.fields.CompactForm), PileVelocitySource::FirstPass};
}

std::string StepRuleText(StepRule rule) {
  switch (rule) {
    case StepRule::FastestLiquid:
      return "the fastest liquid";
    case StepRule::StillLiquid:
      return "a column whose liquid does not move";
    case StepRule::LargestDiffusion:
      return "the largest diffusion coefficient";
    case StepRule::PileVelocity:
      return "the fastest velocity of the compacting pile";
    case StepRule::CompactionTimeScale:
      return "the compaction time scale";
    case StepRule::BottomCooling:
      return "the cooling of the bottom";
    case StepRule::EndCooling:
      return "the cooling of the ends";
    case StepRule::Conduction:
      return "heat conduction";
    case StepRule::Growth:
      return "the growth of the column";
  }
  return {};
}

StepMeasure MeasureTimeStep(const Model& m, const StepSettings& s) {
  StepMeasure r;
  const ColumnState& c = m.col;
  const int N = c.NumNodes;
  const double dz = c.NodeSpacing;
  const auto& b = m.settings.boundary;
  double dt = 0.0;

  if (Infiltrating(m)) {
    if (LiquidFlows(m)) {
      double vmax = 0.0;
      for (int i = 1; i <= N; ++i) {
        const double v = LiquidVelocity(m, i);
        if (v > vmax) vmax = v;
      }
      r.base = vmax <= 0.0 ? StepRule::StillLiquid : StepRule::FastestLiquid;
      dt = vmax <= 0.0 ? TimeStepMultiplier(m) * Div(dz * dz, 1e-07)
                       : TimeStepMultiplier(m) * 0.9 * Div(dz, vmax);
    } else {
      r.base = StepRule::LargestDiffusion;
      dt = TimeStepMultiplier(m) * Div(dz * dz, LargestDiffusionCoefficient(s.diffusion));
    }
    r.rule = r.base;
  } else {
    // The velocities of the pile; a pile whose top is within one node of its
    // bottom has none.
    double vmax = 0.0;
    if (s.pile == PileVelocitySource::AsHeld) {
      // As CompactPile has just written them.
      if (c.TopNode - s.bottom > 1) vmax = FastestPileVelocity(c.VLiquid, c.VSolid, s.bottom, c.TopNode);
    } else if (c.TopNode - s.bottom <= 1) {
      // A first pass computes none, and may end the run instead.
      if (StillPileEndsTheRun(m)) {
        r.set = false;
        return r;
      }
    } else {
      // As a first pass computes them, with CompactPile's own solve.
      CompactionWork w;
      FindCompactingPile(m, w);
      if (SolvePileVelocities(m, s.compaction, w))
        vmax = FastestPileVelocity(w.VLiquid, w.VSolid, w.BottomNode, w.TopNode);
    }
    if (vmax == 0.0) {
      const double delta = CompactionLengthCm(s.compaction);
      r.base = StepRule::CompactionTimeScale;
      dt = TimeStepMultiplier(m) * 0.9 * TimeScaleSeconds(m) * Div(dz, delta);
    } else {
      r.base = StepRule::PileVelocity;
      dt = TimeStepMultiplier(m) * 0.9 * Div(dz, vmax);
    }
    const double bottomRate = ValueOf(b.BottomCoolRate);
    if (dt == 0.0 && bottomRate != 0.0) {
      r.base = StepRule::BottomCooling;
      dt = TimeStepMultiplier(m) * 5.0 / std::fabs(bottomRate);
    } else if (dt == 0.0) {
      r.set = false;
      return r;
    }
    r.rule = r.base;
    // Neither end of the temperature profile moves by more than m x 5 K in
    // one step: a longer step cools an end by tens or hundreds of kelvin at
    // once, faster than conduction and the equilibration of the nodes follow.
    const ProfileEnds e = EndsOfProfile(m);
    const EndLimits lim = LimitsOfEnds(m);
    const double mult = TimeStepMultiplier(m);
    const double bound = std::min(
        EndStepBound(e.bottomDriven, ValueOf(b.BottomCoolRate), c.Temperature(e.lo), lim.minBottom,
                     lim.maxBottom, mult),
        EndStepBound(e.topDriven, ValueOf(b.TopCoolRate), c.Temperature(e.hi), lim.minTop, lim.maxTop, mult));
    if (dt > bound) {
      dt = bound;
      r.rule = StepRule::EndCooling;
    }
  }

  // Under either constraint, conduction moves no node of the column by more
  // than m x 5 K in one step.
  const double conducted = ConductionStep(m, dt, TimeStepMultiplier(m));
  if (conducted < dt) r.rule = StepRule::Conduction;
  dt = conducted;

  // Column growth takes at most a tenth of the column's length per step.
  if (m.fields.InflationForm.chkInflate == kChecked) {
    const auto& infl = m.settings.inflation;
    const double rate = Div(infl.InflMaxHeight - ValueOf(c.ColumnLengthV), infl.InflTime);
    if (rate * dt > 0.1 * c.ColumnLength) {
      dt = Div(0.1 * c.ColumnLength, rate);
      r.rule = StepRule::Growth;
    }
  }
  r.rules = dt;

  // Last, on the step taken: the chemical diffusion carries it.
  r.capped = CarriedStep(m, s, dt, r.binding);
  return r;
}

std::optional<CoefficientProblem> DiffusionProblem(const Model& m, const StepSettings& s, bool measured) {
  const DiffusionSettings& d = s.diffusion;
  const auto named = [&](const char* what, int k, double value, const char* unit) {
    return std::string(what) + " of " + OxideText(m.db.species, k) + " (Setup Diffusion Coefs) is " +
           FormatNumber(value, "scientific") + " " + unit;
  };
  for (int k = 1; k <= kNumOxides; ++k) {
    if (k == d.MBOxide || !(d.MassD(k, k) < 0.0)) continue;
    return CoefficientProblem{k, named("Diffusion coefficient", k, d.MassD(k, k), "cm2/s") +
                                     ", accepted 0 or more: no step diffuses backwards in time."};
  }
  if (!measured) return std::nullopt;
  StepMeasure step;
  try {
    step = MeasureTimeStep(m, s);
  } catch (const SysError&) {
    return std::nullopt;
  }
  const double slowest = step.rules / kSlowestDiffusionStep;
  if (!step.set || !(step.capped < slowest) || step.binding.oxide == 0) return std::nullopt;

  // The oxide whose step is the shortest, and which of its coefficients to
  // name: the Soret coefficient where its term binds and lowering it alone
  // lifts the cap (the step its contrast allows does not crawl, or the
  // rules' step follows this very diffusion coefficient), else the
  // diffusion coefficient, by which its step shortens in proportion.
  const DiffusionBinding& bind = step.binding;
  const int k = bind.oxide;
  const double D = d.MassD(k, k);
  const double soret = s.soret ? d.SoretCoef(k) : 0.0;
  const double dz = m.col.NodeSpacing;
  const bool rulesFollowD = step.base == StepRule::LargestDiffusion && D == LargestDiffusionCoefficient(d);
  const bool bySoret =
      bind.bySoret && (!(LongestOxideStep(D, 0.0, dz, bind.contrast, 0.0) < slowest) || rulesFollowD);
  // How far the coefficient named may go: the step shortens in proportion
  // to it, so the capped step times slowest / capped.
  const double scale = slowest / step.capped;
  const std::string crawl =
      "on the column as it stands: the chemical diffusion would carry it in steps of at most " +
      Seconds(step.capped) + " at the node spacing of " + FormatNumber(dz, "fixed") + " cm, more than " +
      GeneralText(kSlowestDiffusionStep) + " times shorter than the step of " + Seconds(step.rules) +
      " the run's rules give (set by " + StepRuleText(step.rule) + "): the run would crawl. ";
  std::string text;
  if (bySoret) {
    const double bound = std::fabs(soret) / scale;
    text = named("Soret coefficient", k, soret, "1/K") + " with its diffusion coefficient of " +
           FormatNumber(D, "scientific") + " cm2/s, accepted " + FormatNumber(-bound, "scientific") + " to " +
           FormatNumber(bound, "scientific") + " 1/K " + crawl +
           "A smaller Soret coefficient, the Soret term off (Include Soret diffusion), a smaller diffusion "
           "coefficient or coarser nodes (Setup Bulk) make the run faster.";
  } else if (bind.bySoret) {
    text = named("Diffusion coefficient", k, D, "cm2/s") + " with its Soret coefficient of " +
           FormatNumber(soret, "scientific") + " 1/K, accepted 0 to " +
           FormatNumber(D / scale, "scientific") + " cm2/s " + crawl +
           "A smaller diffusion coefficient, a smaller Soret coefficient, the Soret term off (Include Soret "
           "diffusion) or coarser nodes (Setup Bulk) make the run faster.";
  } else {
    text = named("Diffusion coefficient", k, D, "cm2/s") + ", accepted 0 to " +
           FormatNumber(D / scale, "scientific") + " cm2/s " + crawl +
           "A smaller diffusion coefficient or coarser nodes (Setup Bulk) make the run faster.";
  }
  return CoefficientProblem{k, text};
}

double VaporVelocity(const Model& m) { return TextValue(m.fields.MiscForm.tbInput(12).Text()); }

void WriteTimeLabels(Model& m) {
  WriteTimeStepLabel(m.fields.MainForm, m.settings.boundary.TimeStep);
  WriteTotalTimeLabel(m.fields.MainForm, m.run.TotalTime);
  m.host().RefreshRunLabels();
}

std::optional<double> SetUpStep(const Model& m, const StepSettings& s, double dz) {
  if (!Infiltrating(m))
    return TimeStepMultiplier(m) * Div(dz, CompactionLengthCm(s.compaction)) * TimeScaleSeconds(m);
  if (m.col.FLiq(1) > 0.0 && m.settings.infiltration.FluxRate > 0.0)
    return TimeStepMultiplier(m) * 0.9 * Div(dz, LiquidVelocity(m, 1));
  return std::nullopt;
}

void SetUpTimeStep(Model& m) {
  auto& b = m.settings.boundary;
  if (!Infiltrating(m)) {
    const CompactionParameters p = ReadCompactionParameters(m.fields.CompactForm);
    m.run.GrainRadius = p.GrainRadius;
    b.SolidViscosity = p.SolidViscosity;
    b.LiqViscosityConst = p.LiquidViscosity;
    m.run.PermeabilityK0 = p.K0;
  }
  const StepSettings s = RunStepSettings(m);
  if (const std::optional<double> dt = SetUpStep(m, s, m.col.NodeSpacing)) b.TimeStep = *dt;
  DiffusionBinding binding;
  b.TimeStep = CarriedStep(m, s, b.TimeStep, binding);
  if (Infiltrating(m)) WriteTimeLabels(m);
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
  ColumnState& c = m.col;
  const int N = c.NumNodes;

  // What the rules write: the liquid velocities of the infiltration, the
  // velocities of the compacting pile.
  if (Infiltrating(m)) {
    if (LiquidFlows(m))
      for (int i = 1; i <= N; ++i) c.VLiquid(i) = LiquidVelocity(m, i);
  } else if (c.TopNode - m.run.BottomNode <= 1) {
    c.VLiquid.Resize(Bounds(1, N));
    c.VSolid.Resize(Bounds(1, N));
    if (StillPileEndsTheRun(m)) {
      m.host().ShowMessage(
          "Compacting top within 1 node of bottom and \r\n   cooling rates = 0.0... aborting the "
          "calculation!",
          MessageIcon::Exclamation);
      return StepChoice::CompactionEnd;
    }
  } else {
    CompactPile(m);
  }

  // The step those rules give on the column as it now stands.
  const StepMeasure step = MeasureTimeStep(m, RunStepSettings(m));
  if (!step.set) {
    m.sink.ErrorReport("Unable to set compaction time step, exiting...", true);
    return StepChoice::CompactionEnd;
  }
  m.settings.boundary.TimeStep = step.capped;
  Finite(m.settings.boundary.TimeStep);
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
