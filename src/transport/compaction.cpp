/*
 * Computes how fast the solids and liquid of the crystal pile move, by solving one tridiagonal
 * system over the pile's nodes. CompactPile finds the pile, gathers the parameters, solves, and
 * then copies the velocities into the column. A CompactionWork carries porosities, density
 * differences and rows from step to step, so FindCompactingPile must run before the rows are
 * built. BuildCompactionRows alters the porosities in place, and the liquid velocities are derived
 * from those altered values.
 */
#include "transport/compaction.h"

#include <exception>
#include <vector>

#include "files/text_forms.h"
#include "state/compaction_scales.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/tridiagonal.h"

namespace zelvane {

namespace {

bool Checked(int state) { return state == kChecked; }

// The liquid viscosity (poise) of node i as the step uses it.
double Viscosity(const Model& m, const CompactionParameters& p, int i) {
  if (Checked(m.fields.CompactForm.chkConstantVis)) return p.LiquidViscosity;
  return m.col.LiqViscosity(i);
}

// The clamps, the pile-top node's porosity and the rows of the pile w holds
// (steps 5 to 9). False when the pile is too short to be solved.
bool BuildCompactionRows(const Model& m, const CompactionParameters& p, CompactionWork& w) {
  const ColumnState& col = m.col;
  const double dz = col.NodeSpacing;
  std::vector<double>& phi = w.phi;
  const int B = w.BottomNode;
  const int T = w.TopNode;
  // At least four nodes are needed: with B = 1, T = 4 is solved and T = 3 is not.
  if (T - B <= 2) return false;

  const bool constRho = Checked(m.fields.CompactForm.chkConstantRho);
  for (int i = B; i <= T; ++i) {
    // The clamps keep both the permeability and its divisor (1 - phi)^2 away from zero.
    if (phi[i] <= 0.0001) phi[i] = 0.0001;
    if (phi[i] >= 0.9999) phi[i] = 0.9999;
    w.drho[i] = constRho ? p.DensityDifference : 0.1 * (col.SolidDensity(i) - col.LiqDensity(i));
  }

  // The share of node T that lies below the pile top. All its solid is packed into that share:
  // with dz = 100, T = 5 and PileTop = 450 the share is 0.5, and FLiq = 0.7 gives a porosity of 1
  // - 0.3 / 0.5 = 0.4.
  double topFill = Div(col.PileTop - (T - 1) * dz, dz);
  if (topFill < 1e-5) topFill = 1e-5;
  phi[T] = 1.0 - (1.0 - col.FLiq(T)) / topFill;
  if (phi[T] > 0.9999) phi[T] = 0.9999;

  const double a = p.GrainRadius;
  const double K0 = p.K0;
  const double eta = p.SolidViscosity;
  const double dz2 = dz * dz;
  TridiagonalSystem& r = w.rows;
  r.Resize(T - B + 1);
  for (int i = B; i <= T; ++i) {
    const int k = i - B;
    const double mu = Viscosity(m, p, i);
    const double perm = Div(a * a * K0 * Pow(phi[i], 3.0), Pow(1.0 - phi[i], 2.0));
    const double s = 1.0 - phi[i];
    r.rhs[k] = Div(s * kGravity * w.drho[i], eta);
    // Each row is d/dz((1 - phi) dw/dz) - mu w / (eta perm) = (1 - phi) g drho / eta in central
    // differences, w being the solid velocity, positive upward. Denser solids thus give negative
    // velocities.
    r.diag[k] = Finite(Div(-2.0 * s, dz2) - Div(mu, eta * perm));
    // The velocity below the base is zero, so its coefficient drops out; the porosity gradient is
    // one-sided for want of a node below.
    if (i == B) {
      const double g = (phi[B + 1] - phi[B]) / dz;
      r.lower[k] = 0.0;
      r.upper[k] = s / dz2 - g / (2.0 * dz);
    } else if (i < T) {
      const double g = (phi[i + 1] - phi[i - 1]) / (2.0 * dz);
      r.lower[k] = s / dz2 + g / (2.0 * dz);
      r.upper[k] = s / dz2 - g / (2.0 * dz);
    } else {
      // The mirror sets the velocity above T equal to that at T - 1, which doubles this
      // coefficient and cancels the gradient term.
      r.lower[k] = 2.0 * s / dz2;
      r.upper[k] = 0.0;
    }
  }
  return true;
}

}  // namespace

CompactionParameters PassCompactionParameters(const Model& m) {
  CompactionParameters p = ReadCompactionParameters(m.fields.CompactForm);
  p.GrainRadius = m.run.GrainRadius;
  p.SolidViscosity = m.settings.boundary.SolidViscosity;
  p.K0 = m.run.PermeabilityK0;
  return p;
}

void FindCompactingPile(const Model& m, CompactionWork& w) {
  const ColumnState& col = m.col;
  const int N = col.NumNodes;
  w.phi.assign(static_cast<std::size_t>(N) + 1, 0.0);
  w.drho.assign(static_cast<std::size_t>(N) + 1, 0.0);
  std::vector<double>& phi = w.phi;

  for (int i = 1; i <= N; ++i) {
    const double vs = Div(col.MassSolid(i), col.SolidDensity(i));
    const double V = vs + Div(col.MassGas(i), col.RhoGas(i)) + Div(col.MassLiq(i), col.LiqDensity(i));
    // Gas counts as pore space: a solid volume of 3 in a total of 10 gives 0.7. A node without
    // liquid is given 1.
    phi[i] = col.MassLiq(i) > 0.0 ? 1.0 - Div(vs, V) : 1.0;
  }

  w.TopNode = col.TopNode;
  if (m.fields.MiscForm.OptionDrip) {
    // With dripping on, the scan climbs from the base and stops at the first node nearly free of
    // solids, so crystals higher up in the magma do not raise the pile top.
    for (int i = 1; i <= N; ++i) {
      if (col.MassSolid(i) > 1e-5) w.TopNode = i;
      if (col.MassSolid(i) < 0.001) break;
    }
  } else {
    // Otherwise the highest node holding solids is the top, even if clear nodes lie beneath it.
    for (int i = N; i >= 1; --i)
      if (col.MassSolid(i) > 1e-5) {
        w.TopNode = i;
        break;
      }
  }
  w.BottomNode = 1;
}

bool SolvePileVelocities(const Model& m, const CompactionParameters& p, CompactionWork& w) {
  const int N = m.col.NumNodes;
  w.VSolid.Resize(Bounds(1, N));
  w.VLiquid.Resize(Bounds(1, N));
  if (!BuildCompactionRows(m, p, w)) return false;
  const int B = w.BottomNode;
  const int T = w.TopNode;
  SolveTridiagonal(w.rows);
  for (int i = B; i <= T; ++i) w.VSolid(i) = w.rows.x[static_cast<std::size_t>(i - B)];
  // Zero net flux means phi vl + (1 - phi) vs = 0: at phi = 0.25, solids sinking at 1 drive liquid
  // up at 3.
  for (int i = B; i <= T; ++i) w.VLiquid(i) = -Div(1.0 - w.phi[i], w.phi[i]) * w.VSolid(i);
  if (w.VSolid(1) > 0.0) {
    w.VSolid(1) = 0.0;
    w.VLiquid(1) = 0.0;
  }
  return true;
}

bool CompactionRows(const Model& model, TridiagonalSystem& rows) {
  CompactionWork w;
  FindCompactingPile(model, w);
  if (!BuildCompactionRows(model, PassCompactionParameters(model), w)) return false;
  rows = w.rows;
  return true;
}

void CompactPile(Model& model) {
  model.host().SetModuleText("Compacting crystal pile...");
  try {
    ColumnState& col = model.col;
    const int N = col.NumNodes;
    col.VSolid.Resize(Bounds(1, N));
    col.VLiquid.Resize(Bounds(1, N));
    CompactionWork w;
    FindCompactingPile(model, w);
    // Written before the solve, so the new pile top stands even if the pile proves too short or
    // the solve fails.
    col.TopNode = w.TopNode;
    model.run.BottomNode = w.BottomNode;
    const CompactionParameters p = PassCompactionParameters(model);
    if (!SolvePileVelocities(model, p, w)) return;
    const int B = w.BottomNode;
    const int T = w.TopNode;
    for (int i = B; i <= T; ++i) {
      col.VSolid(i) = w.VSolid(i);
      col.VLiquid(i) = w.VLiquid(i);
    }
    const double K = TextValue(model.fields.CompactForm.txtbxInput(5).Text());
    const double radius = TextValue(model.fields.CompactForm.txtbxInput(2).Text()) * kCmPerMm;
    for (int i = 1; i <= N; ++i) {
      col.FluidizationRatio(i) = 0.0;
      const double f = col.FLiq(i);
      // Nodes outside the pile, and those all liquid or without liquid, keep a ratio of 0; the
      // last two would make a divisor below zero.
      if (i < B || i > T || f == 0.0 || f == 1.0) continue;
      const double vf = Div(K * radius * radius * kGravity * w.drho[i], Viscosity(model, p, i));
      // The sinking speed over vf, divided by f^3 / (1 - f): a speed of 0.1 vf at f = 0.5 gives
      // 0.1 / 0.25 = 0.4.
      col.FluidizationRatio(i) = Div(Div(-col.VSolid(i), vf), Div(f * f * f, 1.0 - f));
    }
  } catch (const std::exception& e) {
    if (!model.flags.TrapErrors) throw;
    model.sink.ErrorReport(SubroutineError(e, "Compact Pile"), false);
  }
}

}  // namespace zelvane
