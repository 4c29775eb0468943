#include "transport/advection.h"

#include <array>
#include <cmath>
#include <exception>
#include <vector>

#include "files/text_forms.h"
#include "state/active_phase_set.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/bulk_properties.h"
#include "transport/column_budget.h"
#include "transport/trace_update.h"

namespace zelvane {

long SubStepCount(double v, double dt, double dz) {
  const double reach = std::fabs(v * dt);
  if (reach > dz) return CLng(Div(reach, dz) + 1.0);
  return 1;
}

double GasVelocityRule(double VGas, double VaporVelocity, int TopNode, int N, int i, double dz, double dt) {
  const bool ventMode = VaporVelocity == -10.0;
  if (VGas > 0.0 && !ventMode) return VGas;
  if (ventMode && TopNode < N - 2) {
    if (i >= TopNode) return Div(dz, dt);
    return Finite(Div(Div((TopNode - i + 1) * dz, dt) * (TopNode + 1), TopNode - i));
  }
  return Div(dz, dt);
}

namespace {

// Int of a real as a node number (rounded down); a value no int can hold
// raises "Overflow".
int FloorIndex(double x) {
  const double f = std::floor(Finite(x));
  if (f < -2147483648.0 || f > 2147483647.0) ThrowSysError(SysErrorKind::Overflow);
  return static_cast<int>(f);
}

// The settings of the main window and the dialogs that the step reads.
struct AdvectSettings {
  explicit AdvectSettings(const Model& m)
      : infiltrate(m.fields.MainForm.optionInfiltrate),
        compact(m.fields.MainForm.optionCompact),
        listedInfiltrant(!m.fields.InfiltrantForm.optionUseFirstLiq),
        skipGas(m.fields.MainForm.chkSkipGas != kUnchecked),
        skipTrace(m.fields.MainForm.chkSkipTrace != kUnchecked),
        skipCompaction(m.fields.MainForm.chkSkipCompaction != kUnchecked),
        floatTop(m.fields.MainForm.chkTTop == kChecked),
        floatBottom(m.fields.MainForm.chkTBottom == kChecked),
        vaporVelocity(TextValue(m.fields.MiscForm.tbInput(12).Text())),
        minLiquidFraction(TextValue(m.fields.CompactForm.txtbxInput(1).Text())) {}
  bool infiltrate, compact, listedInfiltrant, skipGas, skipTrace, skipCompaction, floatTop, floatBottom;
  double vaporVelocity, minLiquidFraction;
};

// Working state of one call; the vectors are 1-based over the nodes.
struct AdvectWork {
  explicit AdvectWork(int N)
      : GasFraction(static_cast<std::size_t>(N) + 2),
        SolidFraction(GasFraction.size()),
        SolidTemperature(GasFraction.size()),
        LiquidTemperature(GasFraction.size()),
        GasTemperature(GasFraction.size()),
        GasVelocity(GasFraction.size()),
        NetLiquidVelocity(GasFraction.size()),
        LiqComp(Bounds(1, kNumOxides)) {}
  std::vector<double> GasFraction, SolidFraction;
  std::vector<double> SolidTemperature, LiquidTemperature, GasTemperature;
  std::vector<double> GasVelocity, NetLiquidVelocity;
  Array1<double> LiqComp;
  std::array<double, kNumSlots + 1> PrevPhaseMass{};
  double ts = 0.0, c = 0.0;
};

// The state of the pass: model, settings, arguments and working arrays.
struct Advection {
  Model& m;
  ColumnState& col;
  const AdvectSettings set;
  Array1<double>& VLiquid;
  Array1<double>& VSolid;
  Array2<double>& PhaseComp;
  int& TopNode;
  const int N;
  const double dz, dt;
  AdvectWork w;

  double& GF(int i) { return w.GasFraction[static_cast<std::size_t>(i)]; }
  double& SF(int i) { return w.SolidFraction[static_cast<std::size_t>(i)]; }
  double& Net(int i) { return w.NetLiquidVelocity[static_cast<std::size_t>(i)]; }

  void Prepare(double VGas);
  void RecordLiquidFlows();
  void Infiltrate();
  void LiquidPass();
  void SolidPass();
  void GasPass();
  void EndOfSubStep();
  void WriteBack();

  // Solid mass of a node from its fractions (100 g per node).
  double SolidMass(int i, double denominator) {
    return Div(SF(i) * col.SolidDensity(i) * 100.0, denominator);
  }
  bool BaseNode(int i) { return i == 1 || (col.FLiq(i - 1) < 0.01 && col.FLiq(i) > 0.01); }
  bool PoreNode(int i) {
    return i > 1 && col.FLiq(i - 1) > 0.01 && col.FLiq(i) > 0.01 && SF(i) > 0.0 && SF(i + 1) > 0.0;
  }
  void RenormaliseSolidOxides(int i) {
    double sum = 0.0;
    for (int k = 1; k <= kNumOxides; ++k) sum += col.SolidOxide(i, k);
    if (std::fabs(sum - 100.0) > 1e-5 && sum != 0.0)
      for (int k = 1; k <= kNumOxides; ++k) col.SolidOxide(i, k) *= 100.0 / sum;
  }
};

void Advection::Prepare(double VGas) {
  for (int i = 1; i <= N; ++i) {
    if (col.RhoGas(i) <= 0.0) col.RhoGas(i) = 1.0;
    if (col.SolidDensity(i) <= 0.0) col.SolidDensity(i) = 1.0;
    if (col.LiqDensity(i) <= 0.0) col.LiqDensity(i) = 1.0;
    const double vg = col.MassGas(i) / col.RhoGas(i);
    const double vs = col.MassSolid(i) / col.SolidDensity(i);
    const double vl = col.MassLiq(i) / col.LiqDensity(i);
    const double V = vg + vs + vl;
    if (V == 0.0) ThrowSysError(SysErrorKind::DivisionByZero);
    GF(i) = col.MassGas(i) > 0.0 ? Div(vg, V) : 0.0;
    SF(i) = col.MassSolid(i) > 0.0 ? Div(vs, V) : 0.0;
    col.FLiq(i) = col.MassLiq(i) > 0.0 ? Div(vl, V) : 0.0;
    const double T = col.Temperature(i);
    w.SolidTemperature[i] = w.LiquidTemperature[i] = w.GasTemperature[i] = T;
    w.GasVelocity[i] = GasVelocityRule(VGas, set.vaporVelocity, TopNode, N, i, dz, dt);
    if (!set.skipGas && col.MassGas(i) > 0.0) {
      const double S = GF(i) + col.FLiq(i);
      Net(i) = Finite(VLiquid(i) - Div(Div(GF(i), S), Div(col.FLiq(i), S)) * w.GasVelocity[i]);
    } else {
      Net(i) = VLiquid(i);
    }
  }
}

// What the liquid pass of one sub-step moves across the ends under
// infiltration: the liquid that enters node 1 (the listed infiltrant, or
// else node 1's own liquid, which the pass does not change) and the liquid
// that leaves the top node, each at the node's liquid flux FLiq x net
// velocity. Under compaction no liquid crosses the ends (the base is rigid,
// the magma above the pile holds still).
void Advection::RecordLiquidFlows() {
  if (!set.infiltrate) return;
  BoundaryFlows& b = m.budget.advection;
  const double in = w.ts * Net(1) * col.FLiq(1) / 10.0;
  if (set.listedInfiltrant) {
    const InfiltrationSettings& inf = m.settings.infiltration;
    AddParcel(
        b.entered, in * inf.RhoInfiltrant, [&](int k) { return inf.InfiltrantOxide(k); },
        [&](int e) { return inf.InfiltrantTrace(e); }, inf.InfilEntropy);
  } else {
    AddParcel(
        b.entered, in * col.LiqDensity(1), [&](int k) { return col.LiqOxide(1, k); },
        [&](int e) { return col.TraceLiq(1, e); }, col.SLiq(1));
  }
  AddParcel(
      b.left, w.ts * Net(N) * col.FLiq(N) * col.LiqDensity(N) / 10.0,
      [&](int k) { return col.LiqOxide(N, k); }, [&](int e) { return col.TraceLiq(N, e); }, col.SLiq(N));
}

void Advection::Infiltrate() {
  const InfiltrationSettings& inf = m.settings.infiltration;
  const double wgt = w.c * Net(1);
  const double rhoI = inf.RhoInfiltrant;
  col.LiqDensity(1) = (1.0 - wgt) * col.LiqDensity(1) + wgt * rhoI;
  col.SLiq(1) = (1.0 - wgt) * col.SLiq(1) + wgt * inf.InfilEntropy;
  w.LiquidTemperature[1] = (1.0 - wgt) * w.LiquidTemperature[1] + wgt * inf.TInfiltrant;
  const double R = col.LiqDensity(1);
  for (int k = 1; k <= kNumOxides; ++k)
    col.LiqOxide(1, k) = Div((1.0 - wgt) * R * col.LiqOxide(1, k) + wgt * rhoI * inf.InfiltrantOxide(k),
                             (1.0 - wgt) * R + wgt * rhoI);
  for (int k = 1; k <= kNumTrace; ++k) {
    double& x = col.TraceLiq(1, k);
    x = (1.0 - wgt) * x + wgt * inf.InfiltrantTrace(k);
    if (x < 1e-7) x = 0.0;
  }
}

void Advection::LiquidPass() {
  const double c = w.c, ts = w.ts;
  for (int i = N; i >= 2; --i) {
    const bool fromAbove = VLiquid(i) < 0.0 && i < N;
    const int a = fromAbove ? i + 1 : i;  // D(X) = X(a) - X(b)
    const int b = fromAbove ? i : i - 1;
    const double v = Net(i), F0 = col.FLiq(i), R0 = col.LiqDensity(i);
    const double dF = col.FLiq(a) - col.FLiq(b);
    const double dR = col.LiqDensity(a) - col.LiqDensity(b);
    // X - c v D(X) + (dF/dz)(D(X)/dz) v ts / F0 [+ (dG/dz)(D(X)/dz) v ts / R0]
    auto step = [&](double X, double dX, bool densityTerm, double dG) {
      double r = X - c * v * dX + Div((dF / dz) * (dX / dz) * v * ts, F0);
      if (densityTerm) r += Div((dG / dz) * (dX / dz) * v * ts, R0);
      return Finite(r);
    };
    double sum = 0.0;
    for (int k = 1; k <= kNumOxides; ++k) {
      double& x = col.LiqOxide(i, k);
      x = step(x, col.LiqOxide(a, k) - col.LiqOxide(b, k), true, dR);
      if (x < 1e-6) x = 0.0;
      sum += x;
    }
    if (std::fabs(100.0 - sum) > 1e-5) {
      const double f = Div(100.0, sum);
      for (int k = 1; k <= kNumOxides; ++k) col.LiqOxide(i, k) *= f;
    }
    for (int k = 1; k <= kNumTrace; ++k) {
      double& x = col.TraceLiq(i, k);
      x = step(x, col.TraceLiq(a, k) - col.TraceLiq(b, k), true, dR);
      if (x < 1e-7) x = 0.0;
    }
    {
      const double dX = col.LiqDensity(a) - col.LiqDensity(b);
      col.LiqDensity(i) = step(col.LiqDensity(i), dX, true, dF);
    }
    col.SLiq(i) = step(col.SLiq(i), col.SLiq(a) - col.SLiq(b), false, 0.0);
    auto& LT = w.LiquidTemperature;
    LT[i] = step(LT[i], LT[a] - LT[b], false, 0.0);
    col.LiqViscosity(i) = Finite(col.LiqViscosity(i) - c * v * (col.LiqViscosity(a) - col.LiqViscosity(b)));
  }
}

void Advection::SolidPass() {
  const double c = w.c, ts = w.ts;
  auto& PM = col.PhaseMass;
  // 1. The pile-top node.
  int P = TopNode;
  const int NewTopNode = FloorIndex((ts * VSolid(TopNode) + col.PileTop) / dz + 1.0);
  double TopFill = Div(col.PileTop - (P - 1) * dz, dz);
  if (TopFill < 1e-5) {
    VSolid(TopNode) = 0.0;
    VLiquid(TopNode) = 0.0;
    P = TopNode - 1;
    TopFill = 1.0;
  }
  const double TopVelocity = VSolid(P);
  SF(P) = Div(SF(P), TopFill);
  col.FLiq(P) = 1.0 - SF(P) - TopFill * GF(P);
  {
    const double rho =
        TopFill * GF(P) * col.RhoGas(P) + col.SolidDensity(P) * SF(P) + col.LiqDensity(P) * col.FLiq(P);
    const double mass = Div(col.SolidDensity(P) * SF(P), rho) * 100.0;
    const double ratio = Div(mass, PM(P, 10));
    for (int s = 1; s <= kNumSlots; ++s) PM(P, s) = ratio * PM(P, s);
    col.MassSolid(P) = std::min(ratio * col.MassSolid(P), 99.9);
    col.MassLiq(P) = 100.0 - col.MassSolid(P) - TopFill * col.MassGas(P);
  }

  // 2. Composition of the solids below the pile top.
  for (int i = 1; i <= P - 1; ++i) {
    const double s0 = SF(i), r0 = col.SolidDensity(i);
    const double v = VSolid(i);
    if (BaseNode(i) && SF(i + 1) > 0.0 && col.FLiq(i) > 0.01) {
      const double f = -c * v * col.SolidDensity(i + 1) * SF(i + 1);
      const double mm = SF(i) * col.SolidDensity(i);
      for (int k = 1; k <= kNumOxides; ++k) {
        double& x = col.SolidOxide(i, k);
        x = Div(f * col.SolidOxide(i + 1, k) + mm * x, f + mm);
        if (x < 0.0001) x = 0.0;
      }
      RenormaliseSolidOxides(i);
      for (int k = 1; k <= kNumTrace; ++k) {
        double& x = col.TraceSolid(i, k);
        x = Div(f * col.TraceSolid(i + 1, k) + mm * x, f + mm);
        if (x < 1e-7) x = 0.0;
      }
      const double q = c * v * SF(i + 1);
      col.SolidDensity(i) = Div(s0 * r0 - q * col.SolidDensity(i + 1), s0 - q);
      if (col.SolidDensity(i) <= 0.0) col.SolidDensity(i) = 1.0;
      col.SSolid(i) = Div(s0 * col.SSolid(i) - q * col.SSolid(i + 1), s0 - q);
      auto& ST = w.SolidTemperature;
      ST[i] = Div(s0 * ST[i] - q * ST[i + 1], s0 - q);
      for (int k = 1; k <= kNumCompIndex; ++k) {
        double& x = PhaseComp(i, k);
        x = Div(f * PhaseComp(i + 1, k) + mm * x, f + mm);
        if (x < 0.0001) x = 0.0;
      }
    } else if (PoreNode(i)) {
      const double dS = s0 - SF(i + 1);
      const double dD = r0 - col.SolidDensity(i + 1);
      for (int k = 1; k <= kNumOxides; ++k) {
        double& x = col.SolidOxide(i, k);
        x = x + c * v * (x - col.SolidOxide(i + 1, k));
        if (x < 0.0001) x = 0.0;
      }
      RenormaliseSolidOxides(i);
      for (int k = 1; k <= kNumTrace; ++k) {
        double& x = col.TraceSolid(i, k);
        const double dX = x - col.TraceSolid(i + 1, k);
        x = Finite(x + c * v * dX + Div((dS / dz) * (dX / dz) * v * ts, s0) +
                   Div((dD / dz) * (dX / dz) * v * ts, r0));
        if (x < 1e-7) x = 0.0;
      }
      auto upwind = [&](double& x, double above) {
        const double dX = x - above;
        x = Finite(x + c * v * dX + Div((dS / dz) * (dX / dz) * v * ts, s0));
      };
      upwind(col.SolidDensity(i), col.SolidDensity(i + 1));
      if (col.SolidDensity(i) <= 0.0) col.SolidDensity(i) = 1.0;
      upwind(col.SSolid(i), col.SSolid(i + 1));
      upwind(w.SolidTemperature[i], w.SolidTemperature[i + 1]);
      for (int k = 1; k <= kNumCompIndex; ++k) {
        double& x = PhaseComp(i, k);
        x = x + c * v * (x - PhaseComp(i + 1, k));
        if (x < 0.0001) x = 0.0;
      }
    }
  }

  // 3. Phase-slot masses.
  auto& prev = w.PrevPhaseMass;
  for (int i = 1; i <= P - 2; ++i) {
    const bool base = BaseNode(i);
    if (!base && !PoreNode(i)) continue;
    if (col.MassGas(i) + PM(i, 10) >= 99.9) {
      Net(i) = 0.0;
      VSolid(i) = 0.0;
    }
    const double v = VSolid(i);
    if (base) {
      for (int s = 1; s <= kNumSlots; ++s) {
        prev[s] = PM(i, s);
        if (PM(i, s) > 0.0) {
          PM(i, s) = PM(i, s) - c * v * PM(i + 1, s);
          if (PM(i, s) <= 0.001) PM(i, s) = 0.0;
        }
      }
      PM(i, 10) = std::min(PM(i, 10), 99.9);
      for (int k = 1; k <= kNumCompIndex; ++k)
        if (PhaseComp(i, k) > 0.0) {
          PhaseComp(i, k) = PhaseComp(i, k) - c * v * PhaseComp(i + 1, k);
          if (PhaseComp(i, k) <= 0.001) PhaseComp(i, k) = 0.0;
        }
    } else {
      for (int s = 1; s <= kNumSlots; ++s) {
        const double M0 = PM(i, s);
        const double M1 = M0 - c * v * (PM(i + 1, s) - prev[s]) / 2.0;
        PM(i, s) = M1 - (c / 2.0) * M1 * (VSolid(i + 1) - VSolid(i - 1));
        if (PM(i, s) <= 0.0001) PM(i, s) = 0.0;
        prev[s] = M0;
      }
      PM(i, 10) = std::min(PM(i, 10), 99.9);
    }
  }

  // 4. The pile top sinks into the node below.
  if (NewTopNode == P - 1) {
    col.MassSolid(P - 1) = col.MassSolid(P - 1) + c * VSolid(P - 1) * col.MassSolid(P - 1) + col.MassSolid(P);
    P = P - 1;
    TopNode = P;
  }

  // 5. Liquid fractions of the pile.
  for (int i = 1; i <= P - 1; ++i) {
    const double v = VSolid(i);
    if (BaseNode(i)) {
      col.FLiq(i) = col.FLiq(i) + c * v * SF(i + 1);
      if (col.FLiq(i) < 0.01) col.FLiq(i) = 0.0099;
      SF(i) = 1.0 - col.FLiq(i) - GF(i);
      if (SF(i) < 0.001) {
        SF(i) = 0.0;
        col.MassSolid(i) = 0.0;
      }
      if (SF(i) > 0.999) SF(i) = 0.999;
    } else if (i > 1 && set.minLiquidFraction < col.FLiq(i) && set.minLiquidFraction < col.FLiq(i - 1) &&
               SF(i) > 0.0 && SF(i + 1) > 0.0) {
      const double F0 = col.FLiq(i);
      col.FLiq(i) = F0 + c * (SF(i + 1) - SF(i)) * v + c * (VSolid(i + 1) - VSolid(i)) * SF(i);
      if (col.FLiq(i) >= 1.0 - GF(i)) col.FLiq(i) = 1.0 - GF(i);
      if (col.FLiq(i) < 0.01) col.FLiq(i) = 0.0099;
      SF(i) = F0 + SF(i) - col.FLiq(i);
      if (SF(i) < 0.001) {
        SF(i) = 0.0;
        col.MassSolid(i) = 0.0;
      }
    } else {
      continue;
    }
    const double f = col.FLiq(i);
    col.MassSolid(i) = std::min(
        SolidMass(i, col.LiqDensity(i) * f + col.RhoGas(i) * GF(i) + (1.0 - f - GF(i)) * col.SolidDensity(i)),
        99.9);
    col.MassLiq(i) = 100.0 - col.MassSolid(i) - col.MassGas(i);
    if (col.MassLiq(i) < 0.1) col.MassLiq(i) = 0.1;
  }

  // 6. The new pile top.
  col.PileTop = Finite(col.PileTop + ts * TopVelocity);
  TopNode = std::min(FloorIndex(col.PileTop / dz), N - 1) + 1;
  P = TopNode;
  VSolid(P) = TopVelocity;
  TopFill = Div(col.PileTop - (P - 1) * dz, dz);
  col.FLiq(P) = TopFill * col.FLiq(P) + 1.0 - TopFill - GF(P);
  SF(P) = 1.0 - col.FLiq(P) - GF(P);
  col.MassSolid(P) =
      SolidMass(P, GF(P) * col.RhoGas(P) + col.LiqDensity(P) * col.FLiq(P) + SF(P) * col.SolidDensity(P));
  if (col.MassSolid(P) < 0.1) {
    col.MassSolid(P) = 0.0;
    TopNode = P - 1;
    col.FLiq(P) = 1.0 - GF(P);
    col.PileTop = TopNode * dz;
  }
  col.MassLiq(P) = 100.0 - col.MassSolid(P) - col.MassGas(P);
  if (TopNode < N) {
    const int j = TopNode + 1;
    Net(j) = 0.0;
    VSolid(j) = 0.0;
    col.SSolid(j) = 0.0;
    col.FLiq(j) = 1.0 - GF(j);
    if (col.FLiq(j) < 0.01) col.FLiq(j) = 0.0099;
    col.SolidDensity(j) = 1.0;
    SF(j) = 0.0;
    col.MassSolid(j) = 0.0;
    col.MassLiq(j) = 100.0 - col.MassGas(j);
    for (int k = 1; k <= kNumOxides; ++k) col.SolidOxide(j, k) = 0.0;
    for (int k = 1; k <= kNumTrace; ++k) col.TraceSolid(j, k) = 0.0;
    for (int s = 1; s <= kNumSlots; ++s) PM(j, s) = 0.0;
  }
}

void Advection::EndOfSubStep() {
  UpdateBulk(m, 1, N);
  if (set.skipTrace) return;
  for (int i = 1; i <= N; ++i) {
    for (int k = 1; k <= kNumOxides; ++k) w.LiqComp(k) = col.LiqOxide(i, k);
    UpdateTrace(m, i, w.LiqComp);
  }
}

void Advection::GasPass() {
  double vg = 0.0;
  for (int i = 1; i <= N; ++i) vg = std::max(vg, std::fabs(w.GasVelocity[static_cast<std::size_t>(i)]));
  const long count = SubStepCount(vg, dt, dz);
  w.ts = dt / static_cast<double>(count);
  w.c = w.ts / dz;
  const double c = w.c;
  const int G = NumEndMembers(m.ws, 29);
  auto& GT = w.GasTemperature;
  for (long step = 1; step <= count; ++step) {
    // The gas that leaves the top node.
    if (col.MassGas(N) > 0.0) {
      const OxideWeights gas = GasAsOxides(m.ws, col, N);
      AddParcel(
          m.budget.advection.left,
          c * w.GasVelocity[static_cast<std::size_t>(N)] * col.MassGas(N) * MassPerAreaPerGram(col, N),
          [&](int k) { return gas[static_cast<std::size_t>(k)]; }, [&](int e) { return col.TraceGas(N, e); },
          col.SGas(N));
    }
    for (int i = N; i >= 2; --i) {
      const double cv = c * w.GasVelocity[static_cast<std::size_t>(i)];
      col.MassGas(i) = col.MassGas(i) - cv * (col.MassGas(i) - col.MassGas(i - 1));
      if (col.MassGas(i) <= 1e-5) {
        col.MassGas(i) = 0.0;
        col.RhoGas(i) = 1.0;
        GT[i] = 0.0;
        col.SGas(i) = 0.0;
      }
      if (col.MassGas(i - 1) > 0.0) col.RhoGas(i) = col.RhoGas(i) - cv * (col.RhoGas(i) - col.RhoGas(i - 1));
      if (col.RhoGas(i) <= 1e-5) col.RhoGas(i) = 1.0;
      const double vgas = col.MassGas(i) / col.RhoGas(i);
      const double V =
          vgas + Div(col.MassSolid(i), col.SolidDensity(i)) + Div(col.MassLiq(i), col.LiqDensity(i));
      GF(i) = Div(vgas, V);
      col.FLiq(i) = 1.0 - GF(i) - SF(i);
      if (col.FLiq(i) < 0.01) col.FLiq(i) = 0.0099;
      const double f = col.FLiq(i);
      col.MassSolid(i) = SolidMass(
          i, col.LiqDensity(i) * f + col.RhoGas(i) * GF(i) + (1.0 - f - GF(i)) * col.SolidDensity(i));
      col.MassLiq(i) = 100.0 - col.MassSolid(i) - col.MassGas(i);
      if (col.MassLiq(i) < 0.001) col.MassLiq(i) = 0.001;
      if (col.MassGas(i) > 0.0) {
        if (col.SGas(i) != 0.0 && col.SGas(i - 1) != 0.0) {
          col.SGas(i) = col.SGas(i) - cv * (col.SGas(i) - col.SGas(i - 1));
          GT[i] = GT[i] - cv * (GT[i] - GT[i - 1]);
        } else if (col.SGas(i) == 0.0) {
          col.SGas(i) = col.SGas(i - 1);
          GT[i] = GT[i - 1];
        }
      }
      double sum = 0.0;
      for (int k = 1; k <= G; ++k) {
        double& x = col.GasCompMass(i, k);
        if (col.MassGas(i) > 0.0) {
          x = x - cv * (x - col.GasCompMass(i - 1, k));
          if (x < 1e-5) x = 0.0;
          sum += x;
        } else {
          x = 0.0;
        }
      }
      if (col.MassGas(i) > 0.0 && sum > 0.0)
        for (int k = 1; k <= G; ++k) col.GasCompMass(i, k) *= 100.0 / sum;
      for (int k = 1; k <= kNumTrace; ++k) {
        double& x = col.TraceGas(i, k);
        if (col.MassGas(i) > 0.0) {
          if (col.MassGas(i - 1) > 0.0) x = x - cv * (x - col.TraceGas(i - 1, k));
          if (x < 1e-7) x = 0.0;
        } else {
          x = 0.0;
        }
      }
    }
    // Node 1: nothing flows in from below.
    const double cv1 = c * w.GasVelocity[1];
    if (col.MassGas(1) > 0.0) {
      const double vgas = col.MassGas(1) / col.RhoGas(1);
      const double V =
          vgas + Div(col.MassSolid(1), col.SolidDensity(1)) + Div(col.MassLiq(1), col.LiqDensity(1));
      GF(1) = Div(vgas, V);
      col.MassGas(1) = col.MassGas(1) - cv1 * col.MassGas(1);
      GF(1) = GF(1) * (1.0 - cv1);  // scaled like the gas mass
      if (col.MassGas(1) < 1e-8) {
        col.MassGas(1) = 0.0;
        GF(1) = 0.0;
        for (int k = 1; k <= G; ++k) col.GasCompMass(1, k) = 0.0;
      }
    }
    if (col.MassGas(1) == 0.0) {
      col.SGas(1) = 0.0;
      col.RhoGas(1) = 1.0;
      for (int k = 1; k <= kNumTrace; ++k) col.TraceGas(1, k) = 0.0;
    }
    const double f1 = col.FLiq(1);
    col.MassSolid(1) = SolidMass(
        1, col.RhoGas(1) * GF(1) + col.LiqDensity(1) * f1 + (1.0 - f1 - GF(1)) * col.SolidDensity(1));
    col.MassLiq(1) = 100.0 - col.MassSolid(1) - col.MassGas(1);
    EndOfSubStep();
  }
}

void Advection::WriteBack() {
  for (int i = 1; i <= N; ++i) {
    VLiquid(i) = Net(i);
    const bool mixed = (i > 1 && i < N) || (i == N && set.floatTop) || (i == 1 && set.floatBottom);
    if (!mixed) continue;
    const double f = col.FLiq(i), g = GF(i);
    col.Temperature(i) =
        (1.0 - f - g) * w.SolidTemperature[i] + f * w.LiquidTemperature[i] + g * w.GasTemperature[i];
  }
}

}  // namespace

void Advect(Model& model, Array1<double>& VLiquid, Array1<double>& VSolid, const double& VGas,
            Array2<double>& PhaseComp, const int& BottomNode, int& TopNode) {
  (void)BottomNode;
  model.host().SetModuleText("Advecting liquid and solid...");
  try {
    const int N = model.col.NumNodes;
    Advection a{model,
                model.col,
                AdvectSettings(model),
                VLiquid,
                VSolid,
                PhaseComp,
                TopNode,
                N,
                model.col.NodeSpacing,
                model.settings.boundary.TimeStep,
                AdvectWork(N)};
    ColumnState& col = model.col;
    col.FLiq(0) = 0.0;
    double vmax = 0.0;
    for (int i = 1; i <= N; ++i) vmax = std::max({vmax, std::fabs(VLiquid(i)), std::fabs(VSolid(i))});
    const long subSteps = SubStepCount(vmax, a.dt, a.dz);
    a.w.ts = a.dt / static_cast<double>(subSteps);
    a.w.c = Div(a.w.ts, a.dz);
    for (long s = 1; s <= subSteps; ++s) {
      a.Prepare(VGas);
      a.RecordLiquidFlows();
      if (a.set.infiltrate && a.set.listedInfiltrant) a.Infiltrate();
      a.LiquidPass();
      if (TopNode > 1 && !a.set.skipCompaction && a.set.compact && col.PileTop > 0.0) a.SolidPass();
      a.EndOfSubStep();
    }
    if (!a.set.skipGas) a.GasPass();
    a.WriteBack();
    model.host().RedrawGraphs();
  } catch (const std::exception& e) {
    if (!model.flags.TrapErrors) throw;
    model.flags.ErrorFlag = true;
    if (model.flags.PauseOnError) model.sink.ErrorReport(SubroutineError(e, "Advect"), false);
  }
}

}  // namespace zelvane
