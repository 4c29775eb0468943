#include "transport/mass_diffusion.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <utility>

#include "database/database.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "state/active_phase_set.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/bulk_properties.h"
#include "transport/column_budget.h"
#include "transport/tridiagonal.h"

namespace zelvane {

void ChemicalRows(double q, const std::vector<double>& y, int lo, int hi, TridiagonalSystem& rows) {
  const int n = hi - lo + 1;
  rows.Resize(n);
  const double b = -2.0 - q;
  for (int k = 0; k < n; ++k) {
    rows.lower[k] = 1.0;
    rows.diag[k] = b;
    rows.upper[k] = 1.0;
    rows.rhs[k] = -q * y[static_cast<std::size_t>(lo + k)];
  }
  rows.lower[0] = 0.0;
  rows.diag[0] = b - Div(2.0, b);
  rows.rhs[0] = -q * y[static_cast<std::size_t>(lo)] - Div(-q * y[static_cast<std::size_t>(lo + 1)], b);
  rows.lower[n - 1] = 2.0;
  rows.upper[n - 1] = 0.0;
}

void WeightedDiffusionStep(double k, const std::vector<double>& w, std::vector<double>& y, int lo, int hi,
                           TridiagonalSystem& rows) {
  const int faces = hi - lo;
  if (faces < 1 || !(k > 0.0)) return;
  const auto at = [lo](const std::vector<double>& v, int r) { return v[static_cast<std::size_t>(lo + r)]; };
  const auto wet = [&](int r) { return at(w, r) > 0.0; };
  // Whether face r passes anything: both its nodes hold liquid and its
  // conductance k W is a number above 0.
  const auto open = [&](int r) {
    if (!wet(r) || !wet(r + 1)) return false;
    const double a = at(w, r), b = at(w, r + 1);
    const double kW = k * (2.0 * a * (b / (a + b)));
    return kW > 0.0 && std::isfinite(1.0 / kW);
  };
  rows.Resize(faces);
  for (int r = 0; r < faces; ++r) {
    if (!open(r)) {
      rows.lower[r] = rows.upper[r] = rows.rhs[r] = 0.0;
      rows.diag[r] = 1.0;
      continue;
    }
    const double a = at(w, r), b = at(w, r + 1);
    rows.lower[r] = r > 0 && open(r - 1) ? -1.0 / a : 0.0;
    rows.upper[r] = r + 1 < faces && open(r + 1) ? -1.0 / b : 0.0;
    rows.diag[r] = 1.0 / (k * (2.0 * a * (b / (a + b)))) + 1.0 / a + 1.0 / b;
    rows.rhs[r] = at(y, r) - at(y, r + 1);
  }
  SolveTridiagonal(rows);
  for (int r = 0; r <= faces; ++r) {
    if (!wet(r)) continue;
    const double in = r > 0 ? rows.x[static_cast<std::size_t>(r - 1)] : 0.0;
    const double out = r < faces ? rows.x[static_cast<std::size_t>(r)] : 0.0;
    auto& v = y[static_cast<std::size_t>(lo + r)];
    v = Finite(v + (in - out) / at(w, r));
  }
}

namespace {

// The working state of one call; every vector is 1-based over the nodes.
struct DiffusionWork {
  explicit DiffusionWork(int N)
      : y(static_cast<std::size_t>(N) + 1),
        cold(y.size()),
        liquidMass(y.size()),
        gasMass(y.size()),
        oxideBefore(y.size() * (kNumOxides + 1)) {}
  std::vector<double> y, cold;
  std::vector<double> liquidMass;   // g/cm2 of each node's liquid
  std::vector<double> gasMass;      // g/cm2 of each node's gas
  std::vector<double> oxideBefore;  // each node's liquid oxides before the step, node-major
  double& Before(int i, int k) { return oxideBefore[static_cast<std::size_t>(i * (kNumOxides + 1) + k)]; }
  TridiagonalSystem rows;
};

// What the step writes into the column, kept to put back when it fails.
struct KeptColumn {
  Array2<double> LiqOxide, TraceLiq, GasCompMass, TraceGas;
  Array1<double> LiqDensity, SLiq, RhoGas, SolidDensity, PendingThickness;
  void Take(const ColumnState& c) {
    LiqOxide = c.LiqOxide;
    TraceLiq = c.TraceLiq;
    GasCompMass = c.GasCompMass;
    TraceGas = c.TraceGas;
    LiqDensity = c.LiqDensity;
    SLiq = c.SLiq;
    RhoGas = c.RhoGas;
    SolidDensity = c.SolidDensity;
    PendingThickness = c.PendingThickness;
  }
  void PutBack(ColumnState& c) const {
    c.LiqOxide = LiqOxide;
    c.TraceLiq = TraceLiq;
    c.GasCompMass = GasCompMass;
    c.TraceGas = TraceGas;
    c.LiqDensity = LiqDensity;
    c.SLiq = SLiq;
    c.RhoGas = RhoGas;
    c.SolidDensity = SolidDensity;
    c.PendingThickness = PendingThickness;
  }
};

// Neighbours of node i in the row range lo..hi, mirrored at both ends.
struct Neighbours {
  int lo, hi;
  int Lower(int i) const { return i == lo ? i + 1 : i - 1; }
  int Upper(int i) const { return i == hi ? i - 1 : i + 1; }
};

// Steps the field held in w.y implicitly over lo..hi; x replaces y there.
void ImplicitStep(DiffusionWork& w, double q, int lo, int hi) {
  ChemicalRows(q, w.y, lo, hi, w.rows);
  SolveTridiagonal(w.rows);
  for (int i = lo; i <= hi; ++i)
    w.y[static_cast<std::size_t>(i)] = w.rows.x[static_cast<std::size_t>(i - lo)];
}

// Gradient and neighbour mean of a field at node i.
template <class F>
double Grad(const Neighbours& nb, int i, double dz, F f) {
  return (f(nb.Upper(i)) - f(nb.Lower(i))) / (2.0 * dz);
}
template <class F>
double Mean(const Neighbours& nb, int i, F f) {
  return (f(nb.Upper(i)) + f(nb.Lower(i))) / 2.0;
}

// A gradient term over a neighbour mean. The fields (liquid fraction, density,
// concentrations) are never negative, so a zero mean means both neighbours
// hold none and the gradient above it is zero too: the term vanishes (a pile
// node between two dry neighbours) instead of failing the step as 0/0.
double OverMean(double term, double mean) { return (mean == 0.0 && term == 0.0) ? 0.0 : Div(term, mean); }

}  // namespace

double NeighbourContrast(const ColumnState& c, int lo, int i) {
  const int N = c.NumNodes;
  const Neighbours nb{lo, N};
  const int u = nb.Upper(i), l = nb.Lower(i);
  const auto contrast = [](double up, double low) {
    const double sum = up + low;
    return sum > 0.0 ? std::fabs(up - low) / sum : 0.0;
  };
  return contrast(c.FLiq(u), c.FLiq(l)) + contrast(c.LiqDensity(u), c.LiqDensity(l));
}

double SoretSpread(const Array1<double>& T, int lo, int N, int i, double contrast) {
  const Neighbours nb{lo, N};
  const double up = T(nb.Upper(i)), low = T(nb.Lower(i));
  return std::fabs(up + low - 2.0 * T(i)) + std::fabs(up - low) * (contrast + 1.0) / 4.0;
}

double LongestOxideStep(double D, double soret, double dz, double contrast, double spread) {
  double k = std::numeric_limits<double>::infinity();  // the largest D dt / dz^2
  if (contrast > 0.0) k = kLargestContrastNumber / contrast;
  if (soret != 0.0 && spread > 0.0) k = std::min(k, kLargestSoretNumber / (std::fabs(soret) * spread));
  if (!(D > 0.0) || std::isinf(k)) return std::numeric_limits<double>::infinity();
  return k * dz * dz / D;
}

double LongestStepOf(const ColumnState& c, int lo, const Array2<double>& MassD,
                     const Array1<double>& SoretCoef, int MBOxide, bool soret, DiffusionBinding* binding) {
  const int N = c.NumNodes;
  double longest = std::numeric_limits<double>::infinity();
  if (binding) *binding = DiffusionBinding{};
  if (lo >= N - 1 || lo < 1) return longest;
  double contrast = 0.0, spread = 0.0;
  for (int i = lo; i <= N; ++i) {
    const double a = NeighbourContrast(c, lo, i);
    contrast = std::max(contrast, a);
    if (soret) spread = std::max(spread, SoretSpread(c.Temperature, lo, N, i, a));
  }
  int shortest = 0;
  for (int k = 1; k <= kNumOxides; ++k) {
    if (k == MBOxide || !(MassD(k, k) > 0.0)) continue;
    const double step =
        LongestOxideStep(MassD(k, k), soret ? SoretCoef(k) : 0.0, c.NodeSpacing, contrast, spread);
    if (step < longest) {
      longest = step;
      shortest = k;
    }
  }
  if (binding && shortest > 0) {
    binding->oxide = shortest;
    binding->bySoret =
        longest < LongestOxideStep(MassD(shortest, shortest), 0.0, c.NodeSpacing, contrast, spread);
    binding->contrast = contrast;
    binding->spread = spread;
  }
  return longest;
}

void MassDiffusion(Model& model, int& BottomNode, const Array2<double>& MassD,
                   const Array1<double>& SoretCoef, double& CurrentT, double& CurrentP) {
  ColumnState& col = model.col;
  Workspace& ws = model.ws;
  const int N = col.NumNodes;
  const double traceD = TextValue(model.fields.SetupDiffusionForm.txtbxOxide(31).Text());
  const double gasD = TextValue(model.fields.SetupDiffusionForm.txtbxOxide(32).Text());
  model.host().SetModuleText("Mass diffusion...");
  if (BottomNode >= N - 1) return;
  const double dz = col.NodeSpacing;
  const double dt = model.settings.boundary.TimeStep;
  // A negative coefficient is diffusion backwards in time, which no step
  // carries: the step fails before anything moves.
  for (int k = 1; k <= kNumOxides; ++k) {
    if (k == model.settings.diffusion.MBOxide || !(MassD(k, k) < 0.0)) continue;
    model.flags.ErrorFlag = true;
    model.sink.ErrorReport(
        "Mass diffusion not taken: the diffusion coefficient of " + OxideText(model.db.species, k) + " is " +
            FormatNumber(MassD(k, k), "scientific") + " cm2/s, below 0; the column is left as it was.",
        false);
    return;
  }
  KeptColumn kept;
  kept.Take(col);
  // A failure puts the column back as it was and is flagged for the run.
  const auto fail = [&](const std::string& report) {
    kept.PutBack(col);
    model.flags.ErrorFlag = true;
    model.sink.ErrorReport(report, false);
  };
  try {
    DiffusionWork w(N);
    const int lo = BottomNode;
    const Neighbours nb{lo, N};
    auto& ox = col.LiqOxide;
    auto phi = [&](int i) { return col.FLiq(i); };
    auto rho = [&](int i) { return col.LiqDensity(i); };
    auto cold = [&](int i) { return w.cold[static_cast<std::size_t>(i)]; };

    // Column totals of the liquid oxides, as the liquid-mass weighted mean
    // of each oxide: every node's liquid weighs with its mass per unit area.
    std::vector<double>& liquidMass = w.liquidMass;
    double SR = 0.0;
    for (int i = 1; i <= N; ++i) {
      liquidMass[static_cast<std::size_t>(i)] = col.MassLiq(i) * MassPerAreaPerGram(col, i);
      SR += liquidMass[static_cast<std::size_t>(i)];
    }
    auto columnMean = [&](int k) {
      double sum = 0.0;
      for (int i = 1; i <= N; ++i) sum += liquidMass[static_cast<std::size_t>(i)] * ox(i, k);
      return Div(sum, SR);
    };
    std::array<double, kNumOxides + 1> W0{};
    for (int k = 1; k <= kNumOxides; ++k) W0[k] = columnMean(k);
    for (int i = 1; i <= N; ++i)
      for (int k = 1; k <= kNumOxides; ++k) w.Before(i, k) = ox(i, k);

    const int MB = model.settings.diffusion.MBOxide;
    const bool soret = model.fields.SetupDiffusionForm.chkUseSoret == kChecked;
    // The run's step is chosen within what the oxides' step carries, but
    // the liquids may have moved since (a compacting pile can turn the
    // contrast at its top tenfold in one step): a step beyond it is taken
    // in equal parts that each stay within it.
    int subSteps = 1;
    const double longest = LongestStepOf(col, lo, MassD, SoretCoef, MB, soret);
    if (dt > longest) {
      const double parts = std::ceil(dt / longest);
      if (!(parts <= kMostDiffusionParts)) {
        fail("Mass diffusion not taken: the step of " + FormatNumber(dt, "scientific") +
             " s would take more than " + GeneralText(kMostDiffusionParts) + " parts of at most " +
             FormatNumber(longest, "scientific") +
             " s, what the chemical diffusion of the liquid oxides carries at a node spacing of " +
             FormatNumber(dz, "fixed") + " cm; the column is left as it was.");
        return;
      }
      subSteps = static_cast<int>(parts);
    }
    const double dts = dt / subSteps;
    std::array<bool, kNumOxides + 1> diffused{};
    for (int k = 1; k <= kNumOxides; ++k) {
      if (k == MB || MassD(k, k) == 0.0) continue;
      diffused[k] = true;
      const double D = MassD(k, k);
      for (int sub = 0; sub < subSteps; ++sub) {
        for (int i = 1; i <= N; ++i) w.cold[i] = ox(i, k);
        const double s = SoretCoef(k);
        if (soret && s != 0.0) {
          const auto& T = col.Temperature;
          const double a = D * s * dts / (dz * dz);
          for (int i = lo; i <= N; ++i)
            ox(i, k) = ox(i, k) + a * w.cold[i] * (T(nb.Upper(i)) + T(nb.Lower(i)) - 2.0 * T(i));
          auto temp = [&](int j) { return T(j); };
          for (int i = lo; i <= N; ++i) {
            if (!(ox(i, k) > 1e-5)) continue;
            const double term = OverMean(Grad(nb, i, dz, phi), Mean(nb, i, phi)) +
                                OverMean(Grad(nb, i, dz, rho), Mean(nb, i, rho)) +
                                OverMean(Grad(nb, i, dz, cold), Mean(nb, i, cold));
            ox(i, k) = Finite(ox(i, k) + 0.5 * D * s * dts * w.cold[i] * Grad(nb, i, dz, temp) * term);
            if (ox(i, k) < 1e-7) ox(i, k) = 0.0;
          }
        }
        for (int i = lo; i <= N; ++i) w.y[i] = ox(i, k);
        ImplicitStep(w, Div(dz * dz, dts * D), lo, N);
        for (int i = lo; i <= N; ++i) ox(i, k) = w.y[i];
        auto cur = [&](int j) { return ox(j, k); };
        for (int i = lo; i <= N; ++i) {
          if (!(ox(i, k) > 1e-5)) continue;
          const double g = OverMean(Grad(nb, i, dz, phi) * Grad(nb, i, dz, cold), Mean(nb, i, phi)) +
                           OverMean(Grad(nb, i, dz, rho) * Grad(nb, i, dz, cur), Mean(nb, i, rho));
          ox(i, k) = Finite(ox(i, k) + D * dts * g);
          if (ox(i, k) < 1e-7) ox(i, k) = 0.0;
        }
      }
    }

    // Column totals restored, every liquid closed by the mass-balance oxide.
    // Every diffused oxide is restored, a trace too: the closure gives the
    // mass-balance oxide whatever another oxide's total gains or loses, so
    // an oxide left unrestored (H2O entering a dry column at its ends, a
    // column mean far below 1e-4 wt%) would make or take up that oxide.
    // Each liquid takes up the step's miss in proportion to how much of the
    // oxide it holds, whatever the sign (|c| times its mass per unit area):
    // for an oxide of one sign that is a factor on every value, but a liquid
    // written in oxides may hold a negative one (Fe2O3, its iron bound to
    // sulfur), and then the column's total may lie below 0, or near 0 with
    // large values of both signs, where no factor restores it soundly.
    for (int k = 1; k <= kNumOxides; ++k) {
      if (!diffused[k]) continue;
      double magnitude = 0.0;
      for (int i = 1; i <= N; ++i) magnitude += liquidMass[static_cast<std::size_t>(i)] * std::abs(ox(i, k));
      if (!(magnitude > 0.0)) continue;
      const double share = (W0[k] - columnMean(k)) * SR / magnitude;
      for (int i = 1; i <= N; ++i) ox(i, k) += std::abs(ox(i, k)) * share;
    }
    for (int i = 1; i <= N; ++i) {
      double others = 0.0;
      for (int k = 1; k <= kNumOxides; ++k)
        if (k != MB) others += ox(i, k);
      ox(i, MB) = 100.0 - others;
      if (ox(i, MB) < 1e-7) ox(i, MB) = 0.0;
    }

    // Trace elements of the liquid, in flux form: the column's inventory of
    // every element is held and no value leaves the range of the old ones,
    // whatever D dt / dz^2. Each liquid weighs with its mass per unit area,
    // its node's pending thickness included (the weights' common unit drops
    // out of the step).
    if (traceD > 0.0) {
      const double k = Div(traceD * dt, dz * dz);
      auto& tr = col.TraceLiq;
      for (int e = 1; e <= kNumTrace; ++e) {
        for (int i = lo; i <= N; ++i) w.y[i] = tr(i, e);
        WeightedDiffusionStep(k, liquidMass, w.y, lo, N, w.rows);
        for (int i = lo; i <= N; ++i) tr(i, e) = w.y[i];
      }
    }

    // The gas, within runs of at least four consecutive gas-bearing nodes,
    // in flux form as the liquid's trace elements: each node weighs with its
    // gas mass per unit area (its pending thickness included), each end node
    // of a run is a whole cell exchanging through its one face in the run,
    // and the gradients of gas fraction and gas density enter through the
    // faces' weights. Each gas species' mass and each gas trace element's
    // inventory over the column is held to rounding and no value leaves the
    // range of the old ones, whatever D dt / dz^2; as explicit corrections
    // (the gas-fraction term over the node's own gas fraction) they drove
    // gas end-members far outside 0..100 and made or lost the column's gas.
    // Every species takes the same step, so a gas whose species sum to 100
    // keeps that sum but for rounding, which the renormalisation takes up.
    if (gasD > 0.0) {
      std::vector<std::pair<int, int>> runs;
      for (int i = 1; i <= N;) {
        if (col.MassGas(i) > 0.0) {
          int E = i;
          while (E < N && col.MassGas(E + 1) > 0.0) ++E;
          if (E - i > 2) {
            runs.emplace_back(i, E);
            i = E + 1;
            continue;
          }
        }
        ++i;
      }
      if (!runs.empty()) {
        for (int i = 1; i <= N; ++i) {
          if (col.RhoGas(i) <= 0.0001) col.RhoGas(i) = 1.0;
          if (col.SolidDensity(i) <= 0.0001) col.SolidDensity(i) = 1.0;
          if (col.LiqDensity(i) <= 0.0001) col.LiqDensity(i) = 1.0;
          w.gasMass[static_cast<std::size_t>(i)] =
              col.MassGas(i) > 0.0 ? col.MassGas(i) * MassPerAreaPerGram(col, i) : 0.0;
        }
        const int G = NumEndMembers(ws, 29);
        // A coefficient whose D dt overflows steps with k infinite, which
        // mixes each run to its mean.
        const double k = gasD * dt * Div(1.0, dz * dz);
        auto& gc = col.GasCompMass;
        auto& tg = col.TraceGas;
        for (const auto& [S, E] : runs) {
          for (int j = 1; j <= G; ++j) {
            for (int i = S; i <= E; ++i) w.y[i] = gc(i, j);
            WeightedDiffusionStep(k, w.gasMass, w.y, S, E, w.rows);
            for (int i = S; i <= E; ++i) gc(i, j) = w.y[i];
          }
          for (int i = S; i <= E; ++i) {
            double sum = 0.0;
            for (int j = 1; j <= G; ++j) sum += gc(i, j);
            if (sum > 0.0)
              for (int j = 1; j <= G; ++j) gc(i, j) *= 100.0 / sum;
          }
          for (int e = 1; e <= kNumTrace; ++e) {
            for (int i = S; i <= E; ++i) w.y[i] = tg(i, e);
            WeightedDiffusionStep(k, w.gasMass, w.y, S, E, w.rows);
            for (int i = S; i <= E; ++i) tg(i, e) = w.y[i];
          }
        }
      }
    }

    // Re-speciation of the liquid of every moving node. Its density is that
    // of its new composition at the node's temperature.
    // Its entropy follows the matter that moved: a liquid that matter moved
    // into or out of changes its entropy by what that matter carries at the
    // node's temperature, its entropy there after the step less its entropy
    // there before it; a liquid that nothing moved through keeps its
    // entropy. Why: between two solves a liquid's entropy need not be that
    // of its composition at its node's temperature (liquid carried in from a
    // warmer node, the magma's mix taken in at the pile top at the magma's
    // entropy). Set to that value, such a liquid would gain or lose the
    // difference from nothing, heat that no step books. The one exception is
    // a node at an end of the temperature profile (no farfield beyond it),
    // whose temperature the boundary cools and clamps: it takes its liquid's
    // entropy at that temperature, which is how the boundary's heat reaches
    // it.
    const bool skipFarfield = model.fields.MainForm.chkSkipFarfield == kChecked;
    const bool bottomEnd = skipFarfield || col.Temperature.Lower() >= 1;
    const bool topEnd = skipFarfield || col.Temperature.Upper() <= N;
    auto& liq = ws.liq;
    auto& eq = ws.eq;
    // Loads a liquid composition into the working set as components.
    const auto components = [&](auto oxide) {
      for (int k = 1; k <= kNumOxides; ++k) liq.OxideWt(k) = oxide(k);
      model.flags.ErrorFlag = false;
      NormalizeOxides(ws, liq.OxideWt);
      OxideMoles(ws, liq.OxideWt, liq.OxMoles);
      MolesComponents(ws, liq.OxMoles, liq.LiqMoles);
      return !model.flags.ErrorFlag;
    };
    // The liquid's entropy and volume (J/K, J/bar of its 100 g) at the
    // node's temperature; false for a negative running volume.
    const auto evaluate = [&]() {
      MoleFractions(ws, liq.LiqMoles, liq.XLiq, kNumOxides);
      u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, CurrentT, CurrentP);
      eq.SysG = eq.SysV = eq.SysH = eq.SysS = eq.LiqCp = 0.0;
      for (int j = 1; j <= kNumOxides; ++j) {
        const double n = liq.LiqMoles(j);
        eq.SysG += liq.MuLiq(j) * n;
        eq.SysV += ws.ss.LiqV(j) * n;
        if (eq.SysV < 0.0) return false;
        eq.SysS += liq.LiqS(j) * n;
        eq.SysH += liq.LiqH(j) * n;
        eq.LiqCp += ws.ss.LiqCp0(j) * n;
      }
      return true;
    };
    for (int i = lo; i <= N; ++i) {
      CurrentT = col.Temperature(i);
      CurrentP = col.Pressure(i);
      const bool boundaryEnd = (i == 1 && bottomEnd) || (i == N && topEnd);
      bool moved = boundaryEnd;
      for (int k = 1; k <= kNumOxides; ++k) moved = moved || ox(i, k) != w.Before(i, k);
      if (!ws.gibbs) ThrowSysError(SysErrorKind::InvalidCall);
      // The liquid before the step, where matter moved and the node holds
      // liquid; one that cannot be evaluated takes the entropy of its new
      // composition at the node's temperature.
      bool before = false;
      double sBefore = 0.0;
      if (moved && !boundaryEnd && col.MassLiq(i) > 0.0 &&
          components([&](int k) { return w.Before(i, k); })) {
        ws.gibbs(ws, CurrentT, CurrentP, CurrentP);
        // The standard states at the node's temperature serve the liquid
        // after the step too: without them neither liquid is evaluated.
        if (model.flags.ErrorFlag) {
          fail("Liquid of node " + std::to_string(i) + " not evaluated error in subroutine MassDiffusion.");
          return;
        }
        before = evaluate() && eq.SysV > 0.0;
        sBefore = eq.SysS;
      }
      if (!components([&](int k) { return ox(i, k); })) {
        fail("Liquid of node " + std::to_string(i) +
             " not made into components error in subroutine MassDiffusion.");
        const std::string q =
            "Problem making system components at step: " + std::to_string(i) + " - Continue?";
        if (model.host().AskYesNo(q, MessageIcon::Exclamation))
          model.host().RedrawGraphs();
        else
          model.flags.AbortRun = true;
        return;
      }
      if (!before) ws.gibbs(ws, CurrentT, CurrentP, CurrentP);
      if (!evaluate()) {
        fail("Negative liquid volume of node " + std::to_string(i) + " error in subroutine MassDiffusion.");
        return;
      }
      // A liquid the thermodynamics flagged fails the step at its own node
      // (the next node's conversion would clear the flag).
      if (model.flags.ErrorFlag) {
        fail("Liquid of node " + std::to_string(i) + " not evaluated error in subroutine MassDiffusion.");
        return;
      }
      const double newRho = Div(100.0, eq.SysV);
      // The node's volume follows its liquid's; its thickness will follow
      // at the next regridding. Its liquid keeps its mass, and so every
      // concentration per gram, the trace elements' too.
      const double volBefore = NodeVolume(col, i), volAfter = NodeVolume(col, i, newRho);
      if (volBefore > 0.0) col.PendingThickness(i) = ThicknessFactor(col, i) * volAfter / volBefore;
      if (!(col.FLiq(i) > 0.0))
        for (int e = 1; e <= kNumTrace; ++e) col.TraceLiq(i, e) = 0.0;
      col.LiqDensity(i) = newRho;
      if (before)
        col.SLiq(i) = Finite(col.SLiq(i) + (eq.SysS - sBefore) * 0.01);
      else if (moved || !(col.MassLiq(i) > 0.0))
        col.SLiq(i) = Finite(eq.SysS * 0.01);
    }
    // A halt that sets the error flag while the step yields leaves the
    // column as it was.
    model.host().Yield();
    if (model.flags.ErrorFlag) {
      kept.PutBack(col);
      return;
    }
    UpdateBulk(model, 1, N);
  } catch (const std::exception& e) {
    if (!model.flags.TrapErrors) throw;
    fail(SubroutineError(e, "MassDiffusion"));
  }
}

}  // namespace zelvane
