// A small column for the transport tests, and a dense solve to check the
// tridiagonal one against.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/database.h"
#include "state/field_rules.h"
#include "support/test_model.h"
#include "transport/tridiagonal.h"

namespace zelvane::testing {

// Gaussian elimination with partial pivoting of the dense matrix built from
// the rows (row k: lower at k-1, diag at k, upper at k+1).
inline std::vector<double> DenseSolve(const TridiagonalSystem& s) {
  const int n = s.Size();
  std::vector<std::vector<double>> a(static_cast<std::size_t>(n),
                                     std::vector<double>(static_cast<std::size_t>(n) + 1, 0.0));
  for (int k = 0; k < n; ++k) {
    if (k > 0) a[k][k - 1] = s.lower[k];
    a[k][k] = s.diag[k];
    if (k + 1 < n) a[k][k + 1] = s.upper[k];
    a[k][n] = s.rhs[k];
  }
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    std::swap(a[c], a[piv]);
    for (int r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int j = c; j <= n; ++j) a[r][j] -= f * a[c][j];
    }
  }
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int r = n - 1; r >= 0; --r) {
    double v = a[r][n];
    for (int j = r + 1; j < n; ++j) v -= a[r][j] * x[j];
    x[r] = v / a[r][r];
  }
  return x;
}

// Relative agreement of two solutions.
inline void ExpectSameSolution(const std::vector<double>& a, const std::vector<double>& b,
                               double tol = 1e-11) {
  ASSERT_EQ(a.size(), b.size());
  double scale = 0.0;
  for (double v : b) scale = std::max(scale, std::fabs(v));
  for (std::size_t k = 0; k < a.size(); ++k)
    EXPECT_NEAR(a[k], b[k], tol * std::max(scale, 1.0)) << "row " << k;
}

// A column of N nodes of dz cm with a farfield of `slabs` column lengths,
// the database loaded, every node 100 g of liquid of density 2.7 g/cm3 (27 g per J/bar).
struct TransportColumn : TestModel {
  explicit TransportColumn(int N, double dz = 10.0, int slabs = 0) {
    Model& m = model;
    m.fields.MiscForm.tbInput(14) = FieldText(std::to_string(slabs));
    LoadDatabase(m);  // gas species, molar masses, the liquid model
    m.col.NumNodes = N;
    m.col.NodeSpacing = dz;
    m.col.ColumnLength = N * dz;
    DimensionArrays(m);
    for (int i = 1; i <= N; ++i) {
      m.col.MassLiq(i) = 100.0;
      m.col.LiqDensity(i) = 27.0;
      m.col.SolidDensity(i) = 30.0;
      m.col.RhoGas(i) = 1.0;
      m.col.FLiq(i) = 1.0;
    }
    for (int i = m.col.Temperature.Lower(); i <= m.col.Temperature.Upper(); ++i)
      m.col.Temperature(i) = 1473.15;
  }
  ColumnState& col() { return model.col; }
};

}  // namespace zelvane::testing
