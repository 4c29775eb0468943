/*
 * Builds the conduction rows from the present temperatures and solves them in separate storage.
 * TDiffusion then writes the solution into the column, while LargestConductionChange only compares
 * it with the old values. Row k stands for entry L + 1 + k in both directions.
 */
#include "transport/thermal_diffusion.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "files/text_forms.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/tridiagonal.h"

namespace zelvane {

void ThermalRows(const Model& model, double q, TridiagonalSystem& rows) {
  const Array1<double>& y = model.col.Temperature;
  const int L = y.Lower();
  const int U = y.Upper();
  const int n = U - L - 1;
  rows.Resize(n);
  if (n <= 0) return;
  const double b = -2.0 - q;
  for (int k = 0; k < n; ++k) {
    const int i = L + 1 + k;
    rows.lower[k] = 1.0;
    rows.diag[k] = b;
    rows.upper[k] = 1.0;
    rows.rhs[k] = -q * y(i);
  }
  rows.lower[0] = 0.0;
  rows.upper[n - 1] = 0.0;
  // With one inner entry both held ends land in the same row: for q = 2 and temperatures 10, 20,
  // 30 the right side is -40 - 10 - 30 = -80, the diagonal is -4, and x = 20.
  rows.rhs[0] -= y(L);
  rows.rhs[n - 1] -= y(U);
}

double LargestConductionChange(const Model& model, double dt, TridiagonalSystem& rows) {
  const double kappa = TextValue(model.fields.MiscForm.tbInput(1).Text());
  const Array1<double>& T = model.col.Temperature;
  const int L = T.Lower();
  // Written as negations so that a NaN step or diffusivity also gives 0.
  if (!(dt > 0.0) || !(kappa > 0.0) || T.Upper() - L < 2) return 0.0;
  const double dz = model.col.NodeSpacing;
  ThermalRows(model, Div(dz * dz, dt * kappa), rows);
  SolveTridiagonal(rows);
  double largest = 0.0;
  // Clamped to the inner entries, since the held ends have no row in x.
  const int from = std::max(1, L + 1), to = std::min(model.col.NumNodes, T.Upper() - 1);
  for (int i = from; i <= to; ++i) largest = std::max(largest, std::fabs(rows.x[i - L - 1] - T(i)));
  return largest;
}

void TDiffusion(Model& model) {
  model.host().SetModuleText("Thermal diffusion...");
  try {
    const double kappa = TextValue(model.fields.MiscForm.tbInput(1).Text());
    const double dz = model.col.NodeSpacing;
    const double dt = model.settings.boundary.TimeStep;
    const double q = Div(dz * dz, dt * kappa);
    Array1<double>& T = model.col.Temperature;
    const int L = T.Lower();
    const int U = T.Upper();
    if (U - L < 2) return;  // no inner entry: nothing to conduct
    TridiagonalSystem rows;
    ThermalRows(model, q, rows);
    SolveTridiagonal(rows);
    for (int k = 0; k < rows.Size(); ++k) T(L + 1 + k) = rows.x[k];
  } catch (const std::exception& e) {
    if (!model.flags.TrapErrors) throw;
    model.sink.ErrorReport(SubroutineError(e, "TDiffusion"), false);
  }
}

}  // namespace zelvane
