#include "driver/node_repair.h"

#include <string>

#include "driver/view_node.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/bulk_properties.h"

namespace zelvane {

namespace {

// The clean-ups of an extrapolated or copied node, each applied right after
// its value is written.
double SolidMassFloor(double v) { return v < 1e-6 ? 0.0 : v; }
double GasMassFloor(double v) { return v < 1e-8 ? 0.0 : v; }
double LiquidMassFloor(double v) { return v < 1e-6 ? 1e-6 : v; }
double LiquidOxideFloor(double v) { return v < 1e-7 ? 0.0 : v; }
double SolidOxideFloor(double v) { return v < 0.1 ? 0.0 : v; }

// Writes every repaired array of node n in the order of the table: solids,
// gas, node, liquid, then per oxide the liquid and solid oxide, per element
// the liquid, gas and solid trace, per slot the phase mass. `value(X, n)`
// gives the new value of a one-dimensional array, `value2(X, n, k)` of a
// two-dimensional one; `solidFrom` names the node whose solid values are
// copied instead (0: none). With `clean` the clean-ups apply.
template <class F1, class F2>
void RepairArrays(ColumnState& c, int n, F1 value, F2 value2, int solidFrom, bool clean) {
  auto solid1 = [&](const Array1<double>& X) { return solidFrom > 0 ? X(solidFrom) : value(X); };
  auto solid2 = [&](const Array2<double>& X, int k) {
    return solidFrom > 0 ? X(solidFrom, k) : value2(X, k);
  };

  c.SSolid(n) = solid1(c.SSolid);
  c.SolidDensity(n) = solid1(c.SolidDensity);
  c.MassSolid(n) = solid1(c.MassSolid);
  if (clean) c.MassSolid(n) = SolidMassFloor(c.MassSolid(n));

  c.RhoGas(n) = value(c.RhoGas);
  c.MassGas(n) = value(c.MassGas);
  if (clean) c.MassGas(n) = GasMassFloor(c.MassGas(n));
  c.SGas(n) = value(c.SGas);

  c.STotal(n) = value(c.STotal);
  c.Temperature(n) = value(c.Temperature);
  c.Pressure(n) = value(c.Pressure);

  c.SLiq(n) = value(c.SLiq);
  c.MassLiq(n) = value(c.MassLiq);
  if (clean) c.MassLiq(n) = LiquidMassFloor(c.MassLiq(n));
  c.LiqDensity(n) = value(c.LiqDensity);
  c.FLiq(n) = value(c.FLiq);
  c.LiqViscosity(n) = value(c.LiqViscosity);
  c.LogFO2(n) = value(c.LogFO2);

  for (int k = 1; k <= kNumOxides; ++k) {
    c.LiqOxide(n, k) = value2(c.LiqOxide, k);
    if (clean) c.LiqOxide(n, k) = LiquidOxideFloor(c.LiqOxide(n, k));
    c.SolidOxide(n, k) = solid2(c.SolidOxide, k);
    if (clean) c.SolidOxide(n, k) = SolidOxideFloor(c.SolidOxide(n, k));
  }
  for (int e = 1; e <= kNumTrace; ++e) {
    c.TraceLiq(n, e) = value2(c.TraceLiq, e);
    c.TraceGas(n, e) = value2(c.TraceGas, e);
    c.TraceSolid(n, e) = solid2(c.TraceSolid, e);
  }
  for (int s = 1; s <= kNumSlots; ++s) c.PhaseMass(n, s) = solid2(c.PhaseMass, s);
}

// The follow-up of every operation: the node's bulk, the graphs, the viewer.
void Refresh(Model& m, int n) {
  UpdateBulk(m, n, n);
  m.host().RedrawGraphs();
  UpdateViewNode(m);
}

}  // namespace

void Extrapolate(Model& m, int Node) {
  ColumnState& c = m.col;
  const int n = Node;
  if (n != 1 && n != c.NumNodes) return;
  try {
    const int a = n == 1 ? 2 : c.NumNodes - 1;
    const int b = n == 1 ? 3 : c.NumNodes - 2;
    RepairArrays(
        c, n, [&](const Array1<double>& X) { return (X(a) - X(b)) + X(a); },
        [&](const Array2<double>& X, int k) { return (X(a, k) - X(b, k)) + X(a, k); }, 0, true);

    // Gas species: extrapolated, then clamped at 0 before they are brought
    // back to 100 wt% (a negative species would otherwise inflate the rest
    // of the gas).
    const int nGas = c.GasCompMass.Upper(2);
    double sum = 0.0;
    for (int i = 1; i <= nGas; ++i) {
      if (c.MassGas(n) > 1e-7) {
        const double v = (c.GasCompMass(a, i) - c.GasCompMass(b, i)) + c.GasCompMass(a, i);
        c.GasCompMass(n, i) = v < 0.0 ? 0.0 : v;
        sum += c.GasCompMass(n, i);
      } else {
        c.GasCompMass(n, i) = 0.0;
        c.MassGas(n) = 0.0;
      }
    }
    if (sum > 0.0) {
      for (int i = 1; i <= nGas; ++i) {
        const double v = c.GasCompMass(n, i) * 100.0 / sum;
        c.GasCompMass(n, i) = v < 1e-7 ? 0.0 : v;
      }
    }
    Refresh(m, n);
  } catch (const std::exception& e) {
    m.sink.ErrorReport(SubroutineError(e, "Extrapolate"), false);
    return;
  }
  m.sink.ErrorReport("Extrapolating problem node: " + std::to_string(n), false);
}

void Interpolate(Model& m, int Node) {
  ColumnState& c = m.col;
  const int n = Node;
  if (n <= 1 || n >= c.NumNodes) return;
  try {
    const int lo = n - 1, hi = n + 1;
    RepairArrays(
        c, n, [&](const Array1<double>& X) { return (X(lo) + X(hi)) * 0.5; },
        [&](const Array2<double>& X, int k) { return (X(lo, k) + X(hi, k)) * 0.5; }, n == c.TopNode ? lo : 0,
        false);

    const int nGas = c.GasCompMass.Upper(2);
    double sum = 0.0;
    for (int i = 1; i <= nGas; ++i) {
      if (c.MassGas(n) > 0.0) {
        c.GasCompMass(n, i) = (c.GasCompMass(lo, i) + c.GasCompMass(hi, i)) * 0.5;
        sum += c.GasCompMass(n, i);
      } else {
        c.GasCompMass(n, i) = 0.0;
      }
    }
    if (sum > 0.0) {
      for (int i = 1; i <= nGas; ++i) c.GasCompMass(n, i) = c.GasCompMass(n, i) * 100.0 / sum;
    }
    Refresh(m, n);
  } catch (const std::exception& e) {
    m.sink.ErrorReport(SubroutineError(e, "Interpolate"), false);
    return;
  }
  m.sink.ErrorReport("Interpolating probelm node: " + std::to_string(n), false);
}

void UseNextPrevious(Model& m, int Node, int& Source) {
  ColumnState& c = m.col;
  const int n = Node;
  try {
    if (n == 1) Source = 2;
    if (n == c.NumNodes) Source = c.NumNodes - 1;
    const int s = Source;
    RepairArrays(
        c, n, [&](const Array1<double>& X) { return X(s); },
        [&](const Array2<double>& X, int k) { return X(s, k); }, 0, true);
    for (int i = 1; i <= c.GasCompMass.Upper(2); ++i) c.GasCompMass(n, i) = c.GasCompMass(s, i);
    Refresh(m, n);
  } catch (const std::exception& e) {
    m.sink.ErrorReport(SubroutineError(e, "UseNextPrevious"), false);
  }
}

}  // namespace zelvane
