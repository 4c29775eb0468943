#include "transport/advection.h"

#include <algorithm>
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

// What a node of the pile holds per unit area, in units of NodeSpacing,
// while the solids and the liquid are exchanged across its faces: the
// volumes (fraction x thickness factor), the masses (volume x density) and,
// for each quantity per gram (oxides, trace elements, entropy, temperature,
// composition indices; viscosity of the liquid), its mass-weighted sum.
constexpr int kSolidSums = kNumOxides + kNumTrace + 2 + kNumCompIndex;
constexpr int kLiquidSums = kNumOxides + kNumTrace + 3;
struct PileNodeSums {
  double t = 1.0;  // the node's thickness factor: the volumes are in NodeSpacing per unit area
  double sf = 0.0, fl = 0.0, ms = 0.0, ml = 0.0;
  std::array<double, kSolidSums> xs{};
  std::array<double, kLiquidSums> xl{};
  bool changed = false;
};

// A node's liquid per unit area in the liquid pass, or a parcel of it that
// crosses a face: its mass (g/cm2) and volume (cm), the mass-weighted sums
// of what it holds per gram (oxides, trace elements, entropy) and the
// volume-weighted sums of its temperature and viscosity.
constexpr int kLiquidPerGram = kNumOxides + kNumTrace + 1;
struct LiquidParcel {
  double mass = 0.0, volume = 0.0;
  std::array<double, kLiquidPerGram + 2> x{};
};

// The parcel a node's liquid passes on in a sub-step, and where to: +1 up,
// -1 down, 0 nowhere; `whole` when it is all of the node's liquid.
struct LiquidOutflow {
  LiquidParcel q;
  int dir = 0;
  bool whole = false;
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
  // The listed infiltrant's oxides scaled to 100 wt% (index 1..15): what
  // enters node 1 and is booked as entered.
  std::array<double, kNumOxides + 1> Infiltrant{};
  std::array<double, kNumSlots + 1> PrevPhaseMass{};
  double ts = 0.0, c = 0.0;
  // The pile's exchange of one sub-step (see Advection::PileExchange).
  std::vector<PileNodeSums> pile = std::vector<PileNodeSums>(GasFraction.size());
  // The liquid pass, node by node upward: the liquid of the node and of
  // the node above it, the parcels that leave the node below, the node and
  // the node above, what enters node 1 and the node's change.
  LiquidParcel own, next, entering, change;
  LiquidOutflow below, here, above;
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

  void ScaleInfiltrant();
  void Prepare(double VGas);
  void LoadLiquid(int i, LiquidParcel& p);
  LiquidParcel InfiltrantParcel(double volume);
  void StoreLiquid(int i, const LiquidParcel& p);
  void BookLeaving(const LiquidParcel& q);
  int LiquidPassStart();
  bool OpenOutflow(int i, int first);
  double LiquidRate(int first);
  void Outflow(int i, int first, const LiquidParcel& L, LiquidOutflow& f);
  void LiquidPass(int first);
  void SolidPass();
  void PhaseSlots(int P);
  void LoadPile(int first, int last);
  double SolidQuantity(int i, int q);
  double LiquidQuantity(int i, int q);
  double Exchange(int from, int to, double q);
  void StorePile(int first, int last);
  void MergeSolids(int from, int to);
  double GasPerArea(int j);
  double GasOutflow(int j);
  void MixGas(int to, double kept, double in, int from);
  void ClearGas(int i);
  void SetPerArea(int i, double solid, double liquid, double gas);
  void VentGas(double mass);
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
    // A node without liquid (drained within the step) passes none on, so
    // its gas does not drive any down.
    if (!set.skipGas && col.MassGas(i) > 0.0 && col.FLiq(i) > 0.0) {
      const double S = GF(i) + col.FLiq(i);
      Net(i) = Finite(VLiquid(i) - Div(Div(GF(i), S), Div(col.FLiq(i), S)) * w.GasVelocity[i]);
    } else {
      Net(i) = VLiquid(i);
    }
  }
}

// The infiltrant as typed may sum to more or less than 100 wt%, while node
// 1's liquid is held at 100 (the chemical diffusion closes every liquid to
// 100 through its mass-balance oxide): what enters is the same liquid
// scaled to 100. A composition of no positive sum is taken as it is.
void Advection::ScaleInfiltrant() {
  const InfiltrationSettings& inf = m.settings.infiltration;
  double sum = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) sum += inf.InfiltrantOxide(k);
  const double f = sum > 0.0 ? Finite(Div(100.0, sum)) : 1.0;
  for (int k = 1; k <= kNumOxides; ++k)
    w.Infiltrant[static_cast<std::size_t>(k)] = inf.InfiltrantOxide(k) * f;
}

// Books a parcel of liquid that leaves through the top of the column: its
// mass with node N's oxides, trace elements and entropy per gram.
void Advection::BookLeaving(const LiquidParcel& q) {
  AddParcel(
      m.budget.advection.left, q.mass, [&](int k) { return col.LiqOxide(N, k); },
      [&](int e) { return col.TraceLiq(N, e); }, col.SLiq(N));
}

// Node i's liquid per unit area, as the liquid pass moves it.
void Advection::LoadLiquid(int i, LiquidParcel& p) {
  p.mass = col.MassLiq(i) > 0.0 ? col.MassLiq(i) * MassPerAreaPerGram(col, i) : 0.0;
  p.volume = 10.0 * p.mass / CountedDensity(col.LiqDensity(i));
  for (int k = 1; k <= kNumOxides; ++k) p.x[static_cast<std::size_t>(k - 1)] = p.mass * col.LiqOxide(i, k);
  for (int e = 1; e <= kNumTrace; ++e)
    p.x[static_cast<std::size_t>(kNumOxides + e - 1)] = p.mass * col.TraceLiq(i, e);
  p.x[kLiquidPerGram - 1] = p.mass * col.SLiq(i);
  p.x[kLiquidPerGram] = p.volume * w.LiquidTemperature[static_cast<std::size_t>(i)];
  p.x[kLiquidPerGram + 1] = p.volume * col.LiqViscosity(i);
}

// The listed infiltrant (scaled to 100 wt%) that enters node 1 through its
// bottom face in `volume` cm of liquid per unit area; its viscosity is
// taken as node 1's.
LiquidParcel Advection::InfiltrantParcel(double volume) {
  const InfiltrationSettings& inf = m.settings.infiltration;
  LiquidParcel q;
  q.volume = volume;
  q.mass = volume * inf.RhoInfiltrant / 10.0;
  for (int k = 1; k <= kNumOxides; ++k)
    q.x[static_cast<std::size_t>(k - 1)] = q.mass * w.Infiltrant[static_cast<std::size_t>(k)];
  for (int e = 1; e <= kNumTrace; ++e)
    q.x[static_cast<std::size_t>(kNumOxides + e - 1)] = q.mass * inf.InfiltrantTrace(e);
  q.x[kLiquidPerGram - 1] = q.mass * inf.InfilEntropy;
  q.x[kLiquidPerGram] = volume * inf.TInfiltrant;
  q.x[kLiquidPerGram + 1] = volume * col.LiqViscosity(1);
  return q;
}

// Node i now holds the liquid `p` per unit area; its solids and gas keep
// theirs. Its density is the liquid's mass over its volume, what it holds
// per gram (oxides, trace elements, entropy) the mass-weighted mean, its
// temperature and viscosity the volume-weighted mean; its masses of 100 g,
// thickness and volume fractions follow. Every oxide and trace element is
// kept however little of it there is: where a liquid without CO2 or S meets
// one with them, the front holds a trace, which is matter the books count.
void Advection::StoreLiquid(int i, const LiquidParcel& p) {
  const double per = MassPerAreaPerGram(col, i);
  const double solid = col.MassSolid(i) > 0.0 ? col.MassSolid(i) * per : 0.0;
  const double gas = col.MassGas(i) > 0.0 ? col.MassGas(i) * per : 0.0;
  double liquid = 0.0;
  if (p.mass > 0.0 && p.volume > 0.0) {
    liquid = p.mass;
    col.LiqDensity(i) = 10.0 * p.mass / p.volume;
    for (int k = 1; k <= kNumOxides; ++k) col.LiqOxide(i, k) = p.x[static_cast<std::size_t>(k - 1)] / p.mass;
    for (int e = 1; e <= kNumTrace; ++e)
      col.TraceLiq(i, e) = p.x[static_cast<std::size_t>(kNumOxides + e - 1)] / p.mass;
    col.SLiq(i) = p.x[kLiquidPerGram - 1] / p.mass;
    w.LiquidTemperature[static_cast<std::size_t>(i)] = p.x[kLiquidPerGram] / p.volume;
    col.LiqViscosity(i) = p.x[kLiquidPerGram + 1] / p.volume;
  }
  SetPerArea(i, solid, liquid, gas);
}

// The lowest node the liquid pass moves: under compaction the pile's
// liquid moves with the exchange of the solid pass, and the liquid pass
// takes the nodes above the pile.
int Advection::LiquidPassStart() {
  const bool pile = TopNode > 1 && !set.skipCompaction && set.compact && col.PileTop > 0.0;
  return pile ? TopNode + 1 : 1;
}

// Whether node i's liquid, moving at its net velocity, leaves through a
// face the pass keeps open: the top only under infiltration, the bottom
// face of the lowest node the pass moves never.
bool Advection::OpenOutflow(int i, int first) {
  const double v = Net(i);
  return v > 0.0 ? i < N || set.infiltrate : v < 0.0 && i > first;
}

// The largest share of its liquid per unit of c that a node of the pass
// passes on, |v| over its thickness factor (cm/s): a sub-step of ts moves
// at most ts x rate / dz of a node's liquid.
double Advection::LiquidRate(int first) {
  double rate = 0.0;
  for (int i = first; i <= N; ++i)
    if (col.MassLiq(i) > 0.0 && OpenOutflow(i, first))
      rate = std::max(rate, std::fabs(Net(i)) / ThicknessFactor(col, i));
  return rate;
}

// What node i, holding the liquid L, passes on in a sub-step.
void Advection::Outflow(int i, int first, const LiquidParcel& L, LiquidOutflow& f) {
  const double v = Net(i);
  f.dir = v > 0.0 ? 1 : v < 0.0 ? -1 : 0;
  const bool open = OpenOutflow(i, first);
  const double share = open ? std::min(w.c * std::fabs(v) / ThicknessFactor(col, i), 1.0) : 0.0;
  if (!open || !(L.volume > 0.0) || !(share > 0.0)) {
    f.dir = 0;
    f.whole = false;
    return;
  }
  f.whole = share == 1.0;
  if (f.whole) {
    f.q = L;
  } else {
    f.q.mass = share * L.mass;
    f.q.volume = share * L.volume;
    for (std::size_t k = 0; k < f.q.x.size(); ++k) f.q.x[k] = share * L.x[k];
  }
}

// The liquid moves upwind in flux form over nodes first..N. Each node's
// liquid leaves at its net velocity v through the face it moves towards,
// the volume ts |v| FLiq per unit area (the share c |v| over the node's
// thickness factor of its liquid, at most all of it), with its density and
// composition of the start of the sub-step; the neighbour gains exactly
// that parcel. Under infiltration the listed infiltrant, or else node 1's
// own liquid, enters node 1 in the volume node 1 passes on, and the top
// node's liquid leaves through the top of the column; both are booked.
// Every other end is closed: under compaction nothing crosses the ends of
// the column, and the magma above the pile does not exchange liquid with
// the pile-top node (the pile's exchange moves the pile's liquid).
void Advection::LiquidPass(int first) {
  if (first > N) return;
  LiquidParcel &own = w.own, &next = w.next, &in = w.entering, &d = w.change;
  LiquidOutflow &below = w.below, &here = w.here, &above = w.above;
  below = LiquidOutflow{};
  LoadLiquid(first, own);
  Outflow(first, first, own, here);

  // What enters node 1 from below: the listed infiltrant, or node 1's own
  // liquid, in the volume node 1 passes on.
  const bool enters = set.infiltrate && first == 1 && here.dir > 0;
  const bool ownLiquid = !set.listedInfiltrant;
  if (enters) {
    in = ownLiquid ? here.q : InfiltrantParcel(here.q.volume);
    if (ownLiquid) {
      AddParcel(
          m.budget.advection.entered, in.mass, [&](int k) { return col.LiqOxide(1, k); },
          [&](int e) { return col.TraceLiq(1, e); }, col.SLiq(1));
    } else {
      const InfiltrationSettings& inf = m.settings.infiltration;
      AddParcel(
          m.budget.advection.entered, in.mass,
          [&](int k) { return w.Infiltrant[static_cast<std::size_t>(k)]; },
          [&](int e) { return inf.InfiltrantTrace(e); }, inf.InfilEntropy);
    }
  }

  // Upward, node by node: each parcel is taken from its node before the
  // node changes, so what a node gains is what its neighbour lost.
  for (int i = first; i <= N; ++i) {
    if (i < N) {
      LoadLiquid(i + 1, next);
      Outflow(i + 1, first, next, above);
    } else {
      above = LiquidOutflow{};
      if (here.dir > 0) BookLeaving(here.q);
    }
    d = LiquidParcel{};
    bool touched = false;
    auto add = [&](const LiquidParcel& q, double sign) {
      touched = true;
      d.mass += sign * q.mass;
      d.volume += sign * q.volume;
      for (std::size_t k = 0; k < d.x.size(); ++k) d.x[k] += sign * q.x[k];
    };
    // Node 1's own liquid entering for the same liquid leaving changes
    // nothing; a node whose liquid left whole holds what came in.
    bool emptied = false;
    if (!(i == 1 && enters && ownLiquid)) {
      if (here.whole)
        emptied = touched = true;
      else if (here.dir != 0)
        add(here.q, -1.0);
      if (i == 1 && enters) add(in, 1.0);
    }
    if (below.dir > 0) add(below.q, 1.0);
    if (above.dir < 0) add(above.q, 1.0);
    if (touched) {
      if (emptied) own = LiquidParcel{};
      own.mass += d.mass;
      own.volume += d.volume;
      for (std::size_t k = 0; k < own.x.size(); ++k) own.x[k] += d.x[k];
      StoreLiquid(i, own);
    }
    below = here;
    here = above;
    own = next;
  }
}

// The quantities per gram that travel with a node's solids, by index in
// PileNodeSums::xs: oxides, trace elements, entropy, temperature,
// composition indices.
double Advection::SolidQuantity(int i, int q) {
  if (q < kNumOxides) return col.SolidOxide(i, q + 1);
  q -= kNumOxides;
  if (q < kNumTrace) return col.TraceSolid(i, q + 1);
  q -= kNumTrace;
  if (q == 0) return col.SSolid(i);
  if (q == 1) return w.SolidTemperature[static_cast<std::size_t>(i)];
  return PhaseComp(i, q - 1);
}

// Those that travel with its liquid, by index in PileNodeSums::xl: oxides,
// trace elements, entropy, temperature, viscosity.
double Advection::LiquidQuantity(int i, int q) {
  if (q < kNumOxides) return col.LiqOxide(i, q + 1);
  q -= kNumOxides;
  if (q < kNumTrace) return col.TraceLiq(i, q + 1);
  q -= kNumTrace;
  if (q == 0) return col.SLiq(i);
  if (q == 1) return w.LiquidTemperature[static_cast<std::size_t>(i)];
  return col.LiqViscosity(i);
}

void Advection::LoadPile(int first, int last) {
  for (int i = first; i <= last; ++i) {
    PileNodeSums& p = w.pile[static_cast<std::size_t>(i)];
    p.t = ThicknessFactor(col, i);
    p.sf = SF(i) * p.t;
    p.fl = col.FLiq(i) * p.t;
    p.ms = p.sf * col.SolidDensity(i);
    p.ml = p.fl * col.LiqDensity(i);
    for (int q = 0; q < kSolidSums; ++q) p.xs[static_cast<std::size_t>(q)] = p.ms * SolidQuantity(i, q);
    for (int q = 0; q < kLiquidSums; ++q) p.xl[static_cast<std::size_t>(q)] = p.ml * LiquidQuantity(i, q);
    p.changed = false;
  }
}

// Moves the volume q (in NodeSpacing per unit area: a volume fraction of a
// node NodeSpacing thick) of node `from`'s solids into node `to`, and the
// same volume of node `to`'s liquid into node `from`, each with the
// composition it had before the exchange, so the two nodes keep their
// volumes and the column its matter, whatever their thickness factors. The volume is
// limited to what `from` holds of solids and to what `to` holds of liquid
// above a liquid fraction of 0.0099. Returns the volume moved.
double Advection::Exchange(int from, int to, double q) {
  PileNodeSums& a = w.pile[static_cast<std::size_t>(from)];
  PileNodeSums& b = w.pile[static_cast<std::size_t>(to)];
  q = std::min({q, a.sf, b.fl - 0.0099 * b.t});
  if (!(q > 0.0)) return 0.0;
  const double solid = q * col.SolidDensity(from), liquid = q * col.LiqDensity(to);
  if (q == a.sf) {
    // All of it: the sums go whole, so nothing is left over by rounding.
    for (int k = 0; k < kSolidSums; ++k) {
      b.xs[static_cast<std::size_t>(k)] += a.xs[static_cast<std::size_t>(k)];
      a.xs[static_cast<std::size_t>(k)] = 0.0;
    }
    b.ms += a.ms;
    a.ms = 0.0;
  } else {
    for (int k = 0; k < kSolidSums; ++k) {
      const double x = solid * SolidQuantity(from, k);
      a.xs[static_cast<std::size_t>(k)] -= x;
      b.xs[static_cast<std::size_t>(k)] += x;
    }
    a.ms -= solid;
    b.ms += solid;
  }
  for (int k = 0; k < kLiquidSums; ++k) {
    const double x = liquid * LiquidQuantity(to, k);
    b.xl[static_cast<std::size_t>(k)] -= x;
    a.xl[static_cast<std::size_t>(k)] += x;
  }
  b.ml -= liquid;
  a.ml += liquid;
  a.sf -= q;
  b.sf += q;
  b.fl -= q;
  a.fl += q;
  a.changed = b.changed = true;
  return q;
}

// Writes the exchanged nodes back: fractions, densities, the quantities
// per gram, and the masses of the node's 100 g from its parts per volume.
void Advection::StorePile(int first, int last) {
  for (int i = first; i <= last; ++i) {
    const PileNodeSums& p = w.pile[static_cast<std::size_t>(i)];
    if (!p.changed) continue;
    if (p.sf > 0.0 && p.ms > 0.0) {
      SF(i) = p.sf / p.t;
      col.SolidDensity(i) = p.ms / p.sf;
      col.SSolid(i) = p.xs[kNumOxides + kNumTrace] / p.ms;
      w.SolidTemperature[static_cast<std::size_t>(i)] = p.xs[kNumOxides + kNumTrace + 1] / p.ms;
      for (int k = 1; k <= kNumOxides; ++k)
        col.SolidOxide(i, k) = p.xs[static_cast<std::size_t>(k - 1)] / p.ms;
      for (int k = 1; k <= kNumTrace; ++k)
        col.TraceSolid(i, k) = p.xs[static_cast<std::size_t>(kNumOxides + k - 1)] / p.ms;
      for (int k = 1; k <= kNumCompIndex; ++k)
        PhaseComp(i, k) = p.xs[static_cast<std::size_t>(kNumOxides + kNumTrace + 1 + k)] / p.ms;
    } else {
      // The node gave all its solids away.
      SF(i) = 0.0;
      col.SolidDensity(i) = 1.0;
      col.SSolid(i) = 0.0;
      for (int k = 1; k <= kNumOxides; ++k) col.SolidOxide(i, k) = 0.0;
      for (int k = 1; k <= kNumTrace; ++k) col.TraceSolid(i, k) = 0.0;
      for (int s = 1; s <= kNumSlots; ++s) col.PhaseMass(i, s) = 0.0;
    }
    col.FLiq(i) = p.fl / p.t;
    if (p.fl > 0.0 && p.ml > 0.0) {
      col.LiqDensity(i) = p.ml / p.fl;
      col.SLiq(i) = p.xl[kNumOxides + kNumTrace] / p.ml;
      w.LiquidTemperature[static_cast<std::size_t>(i)] = p.xl[kNumOxides + kNumTrace + 1] / p.ml;
      col.LiqViscosity(i) = p.xl[kNumOxides + kNumTrace + 2] / p.ml;
      for (int k = 1; k <= kNumOxides; ++k) col.LiqOxide(i, k) = p.xl[static_cast<std::size_t>(k - 1)] / p.ml;
      for (int k = 1; k <= kNumTrace; ++k)
        col.TraceLiq(i, k) = p.xl[static_cast<std::size_t>(kNumOxides + k - 1)] / p.ml;
    }
    const double gas = col.MassGas(i) > 0.0 ? GF(i) * col.RhoGas(i) * p.t : 0.0;
    const double total = Div(p.ms + p.ml + gas, 100.0);
    col.MassSolid(i) = SF(i) > 0.0 ? p.ms / total : 0.0;
    col.MassLiq(i) = p.ml / total;
    if (col.MassGas(i) > 0.0) col.MassGas(i) = gas / total;
  }
}

// All solids of node `from` join node `to` (the node holding the pile top),
// in exchange for the same volume of its liquid.
void Advection::MergeSolids(int from, int to) {
  if (!(SF(from) > 0.0)) return;
  LoadPile(std::min(from, to), std::max(from, to));
  Exchange(from, to, w.pile[static_cast<std::size_t>(from)].sf);
  StorePile(std::min(from, to), std::max(from, to));
}

// The phase-slot masses of the pile's nodes below the pile-top node (and
// the packed nodes, which stop).
void Advection::PhaseSlots(int P) {
  const double c = w.c;
  auto& PM = col.PhaseMass;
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
}

// The solids of the pile sink (or rise) with VSolid, VSolid(k) being the
// velocity of the top face of node k, and its liquid makes way: across
// each open face the solid volume c v s (s the solid fraction of the node
// upstream; of the pile part of the pile-top node) changes places with the
// same volume of liquid, each carrying its own density and composition, so
// every oxide, trace element and the entropy of the column stay where the
// exchange puts them. A face is open when the node below it compacts: a
// base node (node 1, or above a closed node, liquid fraction below 0.01)
// or a node whose liquid fraction and that of the node below exceed the
// minimum liquid fraction. The pile top moves with the velocity of its
// node; solids that end up above it join the node that holds it.
void Advection::SolidPass() {
  const double c = w.c, ts = w.ts;
  // 1. The pile-top node.
  const int firstTop = TopNode;
  int P = TopNode;
  double TopFill = Div(col.PileTop - (P - 1) * dz, dz);
  if (TopFill < 1e-5) {
    VSolid(TopNode) = 0.0;
    VLiquid(TopNode) = 0.0;
    P = TopNode - 1;
    TopFill = 1.0;
  }
  const double TopVelocity = VSolid(P);
  const double topSolid = std::min(Div(SF(P), TopFill), 0.999);

  // 2. The slot masses; a packed node stops.
  PhaseSlots(P);

  // 3. The faces of nodes 1..P - 1, on the fractions before the exchange.
  LoadPile(1, P);
  for (int k = 1; k <= P - 1; ++k) {
    const bool opens =
        BaseNode(k) || (k > 1 && set.minLiquidFraction < col.FLiq(k) &&
                        set.minLiquidFraction < col.FLiq(k - 1) && SF(k) > 0.0 && SF(k + 1) > 0.0);
    if (!opens) continue;
    const double v = VSolid(k);
    if (v < 0.0) {
      const double s = k + 1 == P ? topSolid : SF(k + 1);
      Exchange(k + 1, k, -c * v * s);
    } else if (v > 0.0) {
      Exchange(k, k + 1, c * v * SF(k));
    }
  }
  StorePile(1, P);

  // 4. The new pile top; the solids above it join the node that holds it.
  col.PileTop = Finite(col.PileTop + ts * TopVelocity);
  TopNode = std::min(FloorIndex(col.PileTop / dz), N - 1) + 1;
  if (TopNode < 1) TopNode = 1;
  P = TopNode;
  VSolid(P) = TopVelocity;
  if (col.MassSolid(P) < 0.1 && P > 1) {
    TopNode = P - 1;
    col.PileTop = TopNode * dz;
  }
  for (int j = std::max(firstTop, P); j > TopNode; --j) MergeSolids(j, TopNode);
  if (TopNode < N) {
    const int j = TopNode + 1;
    Net(j) = 0.0;
    VSolid(j) = 0.0;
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

// The gas of node j per unit area (g/cm2) and what of it rises across its
// top face in a gas sub-step: the gas of the volume ts v GasFraction, i.e.
// the share c v over the node's thickness factor, at most all of it.
double Advection::GasPerArea(int j) {
  return col.MassGas(j) > 0.0 ? col.MassGas(j) * MassPerAreaPerGram(col, j) : 0.0;
}
double Advection::GasOutflow(int j) {
  const double Ag = GasPerArea(j);
  if (!(Ag > 0.0)) return 0.0;
  const double share = w.c * w.GasVelocity[static_cast<std::size_t>(j)] / ThicknessFactor(col, j);
  return share >= 1.0 ? Ag : Ag * std::max(share, 0.0);
}

// Node `to` keeps `kept` g/cm2 of its gas and takes `in` g/cm2 of node
// `from`'s: its density mixes by volume, what it holds per gram (entropy,
// temperature, species, trace elements) by mass, every species and trace
// element however little of it there is.
void Advection::MixGas(int to, double kept, double in, int from) {
  const double total = kept + in;
  if (!(in > 0.0) || !(total > 0.0)) return;
  const double a = kept / total, b = in / total;
  const double volume = kept / CountedDensity(col.RhoGas(to)) + in / CountedDensity(col.RhoGas(from));
  col.RhoGas(to) = Div(total, volume);
  auto& GT = w.GasTemperature;
  col.SGas(to) = a * col.SGas(to) + b * col.SGas(from);
  GT[static_cast<std::size_t>(to)] =
      a * GT[static_cast<std::size_t>(to)] + b * GT[static_cast<std::size_t>(from)];
  const int G = NumEndMembers(m.ws, 29);
  double sum = 0.0;
  for (int k = 1; k <= G; ++k) {
    double& x = col.GasCompMass(to, k);
    x = a * x + b * col.GasCompMass(from, k);
    sum += x;
  }
  if (sum > 0.0 && sum != 100.0)
    for (int k = 1; k <= G; ++k) col.GasCompMass(to, k) *= 100.0 / sum;
  for (int k = 1; k <= kNumTrace; ++k) {
    double& x = col.TraceGas(to, k);
    x = a * x + b * col.TraceGas(from, k);
  }
}

// Node i is left without gas.
void Advection::ClearGas(int i) {
  zelvane::ClearGas(col, i);
  w.GasTemperature[static_cast<std::size_t>(i)] = 0.0;
}

// Node i holds `solid`, `liquid` and `gas` g/cm2: its masses of 100 g,
// thickness factor and volume fractions follow.
void Advection::SetPerArea(int i, double solid, double liquid, double gas) {
  const double total = solid + liquid + gas;
  const double f = Div(100.0, total);
  col.MassSolid(i) = solid * f;
  col.MassLiq(i) = liquid * f;
  col.MassGas(i) = gas > 0.0 ? gas * f : 0.0;
  const double V = NodeVolume(col, i);
  if (V == 0.0) ThrowSysError(SysErrorKind::DivisionByZero);
  col.PendingThickness(i) = Div(total * V, 10.0 * dz);
  GF(i) = col.MassGas(i) > 0.0 ? col.MassGas(i) / CountedDensity(col.RhoGas(i)) / V : 0.0;
  SF(i) = col.MassSolid(i) > 0.0 ? col.MassSolid(i) / CountedDensity(col.SolidDensity(i)) / V : 0.0;
  col.FLiq(i) = col.MassLiq(i) > 0.0 ? col.MassLiq(i) / CountedDensity(col.LiqDensity(i)) / V : 0.0;
}

// Books a parcel of node N's gas as leaving through the top, with the
// oxides of the composition node N's gas has taken (a parcel vented before
// node N keeps any gas of its own leaves with the composition it brought).
void Advection::VentGas(double mass) {
  if (!(mass > 0.0)) return;
  const OxideWeights gas = GasCompositionAsOxides(m.ws, col, N);
  AddParcel(
      m.budget.advection.left, mass, [&](int k) { return gas[static_cast<std::size_t>(k)]; },
      [&](int e) { return col.TraceGas(N, e); }, col.SGas(N));
}

// The gas rises per unit area, upwind, node N's out through the top of the
// column; each node's solids and liquid keep their mass per unit area, and
// its thickness takes the change of its gas volume. A node whose gas falls
// to 1e-5 g of its 100 g (node 1: 1e-8 g) or below gives the rest to the
// node above (the top node vents it), so no gas is lost on the way.
void Advection::GasPass() {
  double vg = 0.0;
  for (int i = 1; i <= N; ++i) vg = std::max(vg, std::fabs(w.GasVelocity[static_cast<std::size_t>(i)]));
  const long count = SubStepCount(vg, dt, dz);
  w.ts = dt / static_cast<double>(count);
  w.c = w.ts / dz;
  for (long step = 1; step <= count; ++step) {
    double out = GasOutflow(N);
    VentGas(out);
    // Downward, so node i - 1 still holds its gas from before the sweep.
    for (int i = N; i >= 1; --i) {
      const double in = i > 1 ? GasOutflow(i - 1) : 0.0;
      if (out > 0.0 || in > 0.0) {
        const double p = MassPerAreaPerGram(col, i);
        const double own = GasPerArea(i);
        const double kept = out >= own ? 0.0 : own - out;
        MixGas(i, kept, in, i - 1);
        double gas = kept + in;
        const double solid = p * col.MassSolid(i), liquid = p * col.MassLiq(i);
        const double least = i > 1 ? 1e-5 : 1e-8;
        if (gas > 0.0 && 100.0 * gas / (solid + liquid + gas) <= least) {
          // Too little to keep: it goes on up with the rest.
          if (i == N) {
            VentGas(gas);
          } else {
            const double above = GasPerArea(i + 1);
            const double pa = MassPerAreaPerGram(col, i + 1);
            MixGas(i + 1, above, gas, i);
            SetPerArea(i + 1, pa * col.MassSolid(i + 1), pa * col.MassLiq(i + 1), above + gas);
          }
          gas = 0.0;
        }
        if (!(gas > 0.0)) ClearGas(i);
        SetPerArea(i, solid, liquid, gas);
      }
      out = in;
    }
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
    // The liquid moves at its net velocity, which the rising gas can make
    // larger than any VLiquid or VSolid: the sub-steps are also cut so that
    // no node passes on more than the liquid it holds at the start of the
    // step (share c |v| / thickness factor below 1, by the same rule).
    a.Prepare(VGas);
    const long subSteps = std::max(SubStepCount(vmax, a.dt, a.dz),
                                   SubStepCount(a.LiquidRate(a.LiquidPassStart()), a.dt, a.dz));
    a.w.ts = a.dt / static_cast<double>(subSteps);
    a.w.c = Div(a.w.ts, a.dz);
    if (a.set.infiltrate && a.set.listedInfiltrant) a.ScaleInfiltrant();
    for (long s = 1; s <= subSteps; ++s) {
      if (s > 1) a.Prepare(VGas);
      const int first = a.LiquidPassStart();
      a.LiquidPass(first);
      if (first > 1) a.SolidPass();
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
