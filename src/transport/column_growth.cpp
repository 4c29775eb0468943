#include "transport/column_growth.h"

#include <cmath>
#include <exception>
#include <vector>

#include "state/field_rules.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/bulk_properties.h"
#include "transport/column_budget.h"
#include "transport/regrid.h"

namespace zelvane {

namespace {

// A check of the farfield's stretching that failed: reported with an empty
// error text.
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

// The column as it stood with the fresh magma laid in above old node F:
// source nodes 1..F are old nodes 1..F, source node F + 1 the magma
// (`height` cm of it), source nodes F + 2..N + 1 old nodes F + 1..N. The
// bottoms of the source nodes go to B (1..N + 2), each old node as thick as
// it stands (NodeSpacing times its pending thickness factor).
NodeSource ColumnWithMagma(const Model& model, int F, double oldDz, double height, std::vector<double>& B) {
  const ColumnState& col = model.col;
  const InflationSettings& inf = model.settings.inflation;
  const int N = col.NumNodes;
  NodeSource src(col, N + 1);
  B.assign(static_cast<std::size_t>(N) + 3, 0.0);
  double z = 0.0;
  for (int n = 1; n <= N + 1; ++n) {
    B[static_cast<std::size_t>(n)] = z;
    if (n == F + 1) {
      z += height;
      continue;
    }
    const int old = n <= F ? n : n - 1;
    src.CopyNode(col, old, n);
    z += oldDz * ThicknessFactor(col, old);
    // The liquid's share of the node's volume, from its masses as they
    // stand at their densities, as the inventory counts them.
    src.SolidDensity(n) = CountedDensity(col.SolidDensity(old));
    src.LiqDensity(n) = CountedDensity(col.LiqDensity(old));
    src.RhoGas(n) = CountedDensity(col.RhoGas(old));
    const double V = NodeVolume(col, old);
    src.FLiq(n) = V > 0.0 ? col.MassLiq(old) / src.LiqDensity(n) / V : 0.0;
  }
  B[static_cast<std::size_t>(N) + 2] = z;

  // The magma: all liquid of the inflation composition scaled to 100 %.
  const int m = F + 1, next = F < N ? F + 1 : N;
  double sum = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) sum += inf.InflationOxide(k);
  for (int k = 1; k <= kNumOxides; ++k) src.LiqOxide(m, k) = inf.InflationOxide(k) * Div(100.0, sum);
  for (int e = 1; e <= kNumTrace; ++e) src.TraceLiq(m, e) = inf.InflationTrace(e);
  src.Temperature(m) = inf.TInflate;
  src.SLiq(m) = inf.HInflate;
  src.LiqDensity(m) = CountedDensity(inf.RhoInflate);
  src.MassLiq(m) = 100.0;
  src.FLiq(m) = 1.0;
  src.SolidDensity(m) = src.RhoGas(m) = 1.0;
  src.Pressure(m) = col.Pressure(next);
  src.LogFO2(m) = col.LogFO2(next);
  src.LiqViscosity(m) = col.LiqViscosity(next);
  return src;
}

// The magma that entered, per unit area: `height` cm of source node `m`,
// the magma as ColumnWithMagma laid it in.
ColumnInventory MagmaEntered(const NodeSource& src, int m, double height) {
  ColumnInventory in;
  AddParcel(
      in, height * src.LiqDensity(m) / 10.0, [&](int k) { return src.LiqOxide(m, k); },
      [&](int e) { return src.TraceLiq(m, e); }, src.SLiq(m));
  return in;
}

}  // namespace

void InflateColumn(Model& model, const double& Time, const double& OldSpacing, double& NewSpacing) {
  ColumnState& col = model.col;
  const InflationSettings& inf = model.settings.inflation;
  const int N = col.NumNodes;
  try {
    if (N * OldSpacing >= inf.InflMaxHeight) {
      NewSpacing = OldSpacing;
      return;
    }
    const double L0 = ValueOf(col.ColumnLengthV);
    const double H = L0 + Finite(Time * Div(inf.InflMaxHeight - L0, inf.InflTime));
    const double newDz = H > inf.InflMaxHeight ? 1.01 * inf.InflMaxHeight / N : H / N;

    // The column as it stands: each node as thick as its pending volume
    // change makes it. What grows is the new length beyond it.
    double oldLength = 0.0;
    for (int n = 1; n <= N; ++n) oldLength += OldSpacing * ThicknessFactor(col, n);
    const double grown = N * newDz - oldLength;
    if (!(grown > 0.0)) {  // nothing grows: nothing changes
      NewSpacing = OldSpacing;
      return;
    }
    NewSpacing = newDz;
    for (int i = 1; i <= N; ++i) {
      if (col.RhoGas(i) == 0.0) col.RhoGas(i) = 1.0;
      if (col.SolidDensity(i) == 0.0) col.SolidDensity(i) = 1.0;
    }
    const double r = Div(newDz, OldSpacing);
    StretchFarfield(col, N, r, OldSpacing, newDz);

    // The fresh magma enters above the fill node: the column below keeps its
    // heights, the column above is lifted by the grown height, and the whole
    // is cut again into N nodes of the new thickness by volume overlap, so
    // every node keeps its matter and entropy per unit area.
    const int F = InflationFillNode(model);
    std::vector<double> B;
    const NodeSource src = ColumnWithMagma(model, F, OldSpacing, grown, B);
    const int T = col.TopNode;
    const double pileTop = col.PileTop;
    std::vector<NodeShare> sh;
    sh.reserve(static_cast<std::size_t>(N) + 4);
    int first = 1;
    for (int i = 1; i <= N; ++i) {
      OverlapShares(B, N + 1, i, newDz, first, sh);
      RemapNode(col, src, sh, i);
      // A node whose top lies in the old pile-top node, at or above the pile
      // top, lies above the pile: its solids melt into its liquid.
      const double top = i * newDz;
      if (i >= 2 && T >= 1 && T <= F && top >= B[static_cast<std::size_t>(T)] &&
          top < B[static_cast<std::size_t>(T) + 1] && top >= pileTop)
        MeltSolids(col, i);
    }
    for (int i = 1; i <= N; ++i) col.PendingThickness(i) = 1.0;
    model.budget.growth.entered += MagmaEntered(src, F + 1, grown);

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
