#include "transport/column_growth.h"

#include <cmath>
#include <exception>

#include "state/active_phase_set.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/bulk_properties.h"

namespace zelvane {

namespace {

// A check of the resampling that failed: reported with an empty error text.
struct GrowthCheckFailed {};

int Floor(double x) {
  const double f = std::floor(Finite(x));
  if (f < -2147483648.0 || f > 2147483647.0) ThrowSysError(SysErrorKind::Overflow);
  return static_cast<int>(f);
}

double CheckedWeight(double w) {
  if (!(w >= 0.0 && w <= 1.0)) throw GrowthCheckFailed{};
  return w;
}

double Interp(double a, double b, double w) { return (a - b) * w + b; }

// The node fields as they stood at entry.
struct OldColumn {
  explicit OldColumn(const ColumnState& c)
      : T(c.Temperature),
        STotal(c.STotal),
        MassLiq(c.MassLiq),
        FLiq(c.FLiq),
        LiqDensity(c.LiqDensity),
        SLiq(c.SLiq),
        LiqViscosity(c.LiqViscosity),
        LiqOxide(c.LiqOxide),
        TraceLiq(c.TraceLiq),
        MassSolid(c.MassSolid),
        SolidDensity(c.SolidDensity),
        SSolid(c.SSolid),
        SolidOxide(c.SolidOxide),
        TraceSolid(c.TraceSolid),
        PhaseMass(c.PhaseMass),
        MassGas(c.MassGas),
        RhoGas(c.RhoGas),
        SGas(c.SGas),
        GasCompMass(c.GasCompMass),
        TraceGas(c.TraceGas) {}
  Array1<double> T, STotal, MassLiq, FLiq, LiqDensity, SLiq, LiqViscosity;
  Array2<double> LiqOxide, TraceLiq;
  Array1<double> MassSolid, SolidDensity, SSolid;
  Array2<double> SolidOxide, TraceSolid, PhaseMass;
  Array1<double> MassGas, RhoGas, SGas;
  Array2<double> GasCompMass, TraceGas;
};

void StretchFarfield(ColumnState& col, int N, double r, double oldDz, double newDz) {
  Array1<double>& T = col.Temperature;
  const int L = T.Lower(), U = T.Upper();
  if (U <= N) return;
  for (int i = N + 1; i <= U - 1; ++i) {
    const int j = Floor((i - N) * r + N);
    if (j + 1 > U) break;
    const double w = CheckedWeight(((i - N) * newDz - (j - N) * oldDz) / oldDz);
    T(i) = Interp(T(j + 1), T(j), w);
  }
  for (int i = 0; i >= L + 1; --i) {
    const int j = Floor((i - 1) * r) + 2;
    if (j - 1 < L) break;
    const double w = CheckedWeight(((1 - i) * newDz + (j - 1) * oldDz) / oldDz);
    T(i) = Interp(T(j - 1), T(j), w);
  }
  for (int i = L; i <= U; ++i)
    if ((i < 1 || i > N) && !(T(i) > 0.0 && T(i) <= 2500.0)) throw GrowthCheckFailed{};
}

}  // namespace

int InflationFillNode(const Model& model) {
  const int N = model.col.NumNodes;
  if (model.fields.InflationForm.optFillTop) return N;
  return CInt(N / 2.0);
}

void InflateColumn(Model& model, const double& Time, const double& OldSpacing, double& NewSpacing) {
  ColumnState& col = model.col;
  const InflationSettings& inf = model.settings.inflation;
  const int N = col.NumNodes;
  try {
    if (N * OldSpacing >= inf.InflMaxHeight) {
      NewSpacing = OldSpacing;
      return;
    }
    for (int i = 1; i <= N; ++i) {
      if (col.RhoGas(i) == 0.0) col.RhoGas(i) = 1.0;
      if (col.SolidDensity(i) == 0.0) col.SolidDensity(i) = 1.0;
    }
    const OldColumn old(col);
    const double L0 = ValueOf(col.ColumnLengthV);
    const double H = L0 + Finite(Time * Div(inf.InflMaxHeight - L0, inf.InflTime));
    NewSpacing = H > inf.InflMaxHeight ? 1.01 * inf.InflMaxHeight / N : H / N;
    const double newDz = NewSpacing;
    const double r = Div(newDz, OldSpacing);
    StretchFarfield(col, N, r, OldSpacing, newDz);

    const int F = InflationFillNode(model);
    const int G = NumEndMembers(model.ws, 29);
    const int TopNode = col.TopNode;

    // Below the fill node, anchored at the column bottom.
    for (int i = 2; i <= F - 1; ++i) {
      const int j = Floor(i * r);
      if (j + 1 > N) break;
      const double w = CheckedWeight(Div(i * newDz - j * OldSpacing, OldSpacing));
      const int a = j + 1, b = j;
      auto in1 = [&](Array1<double>& x, const Array1<double>& o) { x(i) = Interp(o(a), o(b), w); };
      auto in2 = [&](Array2<double>& x, const Array2<double>& o, int n, double cut) {
        for (int k = 1; k <= n; ++k) {
          x(i, k) = Interp(o(a, k), o(b, k), w);
          if (x(i, k) < cut) x(i, k) = 0.0;
        }
      };
      auto copy1 = [&](Array1<double>& x, const Array1<double>& o) { x(i) = o(b); };
      auto copy2 = [&](Array2<double>& x, const Array2<double>& o, int n) {
        for (int k = 1; k <= n; ++k) x(i, k) = o(b, k);
      };
      in1(col.Temperature, old.T);
      in1(col.MassLiq, old.MassLiq);
      in1(col.FLiq, old.FLiq);
      in1(col.LiqDensity, old.LiqDensity);
      in1(col.SLiq, old.SLiq);
      in1(col.LiqViscosity, old.LiqViscosity);
      in2(col.LiqOxide, old.LiqOxide, kNumOxides, -HUGE_VAL);
      in2(col.TraceLiq, old.TraceLiq, kNumTrace, 1e-6);
      in1(col.MassSolid, old.MassSolid);
      if (old.MassSolid(a) > 0.0) {
        in1(col.SolidDensity, old.SolidDensity);
        in1(col.SSolid, old.SSolid);
        in2(col.SolidOxide, old.SolidOxide, kNumOxides, -HUGE_VAL);
        in2(col.TraceSolid, old.TraceSolid, kNumTrace, 1e-6);
        in2(col.PhaseMass, old.PhaseMass, kNumSlots, -HUGE_VAL);
      } else {
        copy1(col.SolidDensity, old.SolidDensity);
        copy1(col.SSolid, old.SSolid);
        copy2(col.SolidOxide, old.SolidOxide, kNumOxides);
        copy2(col.TraceSolid, old.TraceSolid, kNumTrace);
        copy2(col.PhaseMass, old.PhaseMass, kNumSlots);
      }
      in1(col.MassGas, old.MassGas);
      if (old.MassGas(a) > 0.0) {
        in1(col.RhoGas, old.RhoGas);
        in1(col.SGas, old.SGas);
        in2(col.GasCompMass, old.GasCompMass, G, -HUGE_VAL);
        in2(col.TraceGas, old.TraceGas, kNumTrace, 1e-6);
      } else {
        copy1(col.RhoGas, old.RhoGas);
        copy1(col.SGas, old.SGas);
        copy2(col.GasCompMass, old.GasCompMass, G);
        copy2(col.TraceGas, old.TraceGas, kNumTrace);
      }
      if (a == TopNode && i * newDz >= col.PileTop) {  // melt above the pile
        col.FLiq(i) = 1.0;
        col.MassLiq(i) = 100.0;
        col.MassSolid(i) = 0.0;
        col.SSolid(i) = 0.0;
        for (int s = 1; s <= kNumSlots; ++s) col.PhaseMass(i, s) = 0.0;
        col.LiqDensity(i) = old.LiqDensity(a);
        col.SLiq(i) = old.SLiq(a);
        for (int k = 1; k <= kNumOxides; ++k) col.LiqOxide(i, k) = old.LiqOxide(a, k);
        for (int k = 1; k <= kNumTrace; ++k) col.TraceLiq(i, k) = old.TraceLiq(a, k);
      }
    }

    // Above the fill node, anchored at the column top.
    if (F < N) {
      for (int i = N - 1; i >= F + 2; --i) {
        const int j = Floor(N - (N - i) * r) + 1;
        if (j < F + 1) break;
        const double w = CheckedWeight(Div((N - i) * newDz - (N - j) * OldSpacing, OldSpacing));
        const int a = j - 1, b = j;
        auto in1 = [&](Array1<double>& x, const Array1<double>& o) { x(i) = Interp(o(a), o(b), w); };
        auto in2 = [&](Array2<double>& x, const Array2<double>& o, int n) {
          for (int k = 1; k <= n; ++k) x(i, k) = Interp(o(a, k), o(b, k), w);
        };
        auto either2 = [&](Array2<double>& x, const Array2<double>& o, int n, bool interp) {
          for (int k = 1; k <= n; ++k) x(i, k) = interp ? Interp(o(a, k), o(b, k), w) : o(b, k);
        };
        auto cut2 = [&](Array2<double>& x, int n) {
          for (int k = 1; k <= n; ++k)
            if (x(i, k) < 1e-6) x(i, k) = 0.0;
        };
        in1(col.Temperature, old.T);
        in1(col.STotal, old.STotal);
        in1(col.MassLiq, old.MassLiq);
        in1(col.FLiq, old.FLiq);
        in1(col.LiqDensity, old.LiqDensity);
        in1(col.SLiq, old.SLiq);
        in1(col.LiqViscosity, old.LiqViscosity);
        in1(col.MassSolid, old.MassSolid);
        in1(col.MassGas, old.MassGas);
        in1(col.RhoGas, old.RhoGas);
        in1(col.SGas, old.SGas);
        in2(col.LiqOxide, old.LiqOxide, kNumOxides);
        in2(col.GasCompMass, old.GasCompMass, G);
        in2(col.TraceLiq, old.TraceLiq, kNumTrace);
        in2(col.PhaseMass, old.PhaseMass, kNumSlots);
        const bool solidBelow = old.MassSolid(a) > 0.0;
        col.SolidDensity(i) =
            solidBelow ? Interp(old.SolidDensity(a), old.SolidDensity(b), w) : old.SolidDensity(b);
        col.SSolid(i) = solidBelow ? Interp(old.SSolid(a), old.SSolid(b), w) : old.SSolid(b);
        const bool solids = old.MassSolid(a) > 1e-5;
        either2(col.SolidOxide, old.SolidOxide, kNumOxides, solids);
        either2(col.TraceSolid, old.TraceSolid, kNumTrace, solids);
        cut2(col.TraceSolid, kNumTrace);
        either2(col.TraceGas, old.TraceGas, kNumTrace, old.MassGas(a) > 1e-7);
        cut2(col.TraceGas, kNumTrace);
      }
    }

    // Fresh magma at the fill point.
    const int n = Floor(Div(N * newDz - N * OldSpacing, newDz)) + 1;
    int first, last;
    if (model.fields.InflationForm.optFillCenter) {
      first = CInt(N / 2.0 - n / 2);
      last = first + n;
    } else {
      first = N - n + 1;
      last = N;
    }
    first = std::min(first, N);
    last = std::min(last, N);
    for (int i = first; i <= last; ++i) {
      col.Temperature(i) = inf.TInflate;
      col.STotal(i) = inf.HInflate;
      col.SLiq(i) = inf.HInflate;
      col.LiqDensity(i) = inf.RhoInflate;
      col.MassSolid(i) = 0.0;
      col.MassGas(i) = 0.0;
      col.FLiq(i) = 1.0;
      col.MassLiq(i) = 100.0;
      for (int k = 1; k <= kNumOxides; ++k) {
        col.LiqOxide(i, k) = inf.InflationOxide(k);
        col.SolidOxide(i, k) = 0.0;
      }
      for (int e = 1; e <= kNumTrace; ++e) {
        col.TraceBulk(i, e) = col.TraceLiq(i, e) = inf.InflationTrace(e);
        col.TraceSolid(i, e) = 0.0;
        col.TraceGas(i, e) = 0.0;
      }
      for (int k = 1; k <= G; ++k) col.GasCompMass(i, k) = 0.0;
      for (int s = 1; s <= kNumSlots; ++s) col.PhaseMass(i, s) = model.init.InitPhaseMass(i, s);
    }
    UpdateBulk(model, 1, N);
    model.host().RedrawGraphs();
  } catch (const GrowthCheckFailed&) {
    model.host().RedrawGraphs();
    model.sink.ErrorReport(" error in subroutine GrowPile.", false);
  } catch (const std::exception& e) {
    if (!model.flags.TrapErrors) throw;
    model.host().RedrawGraphs();
    model.sink.ErrorReport(SubroutineError(e, "GrowPile"), false);
  }
}

}  // namespace zelvane
