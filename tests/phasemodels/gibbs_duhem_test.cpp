// Gibbs-Duhem: at fixed T and P, sum_i X_i d(ln a_i) = 0 along every
// direction of the composition simplex. Checked by central differences at
// interior compositions of the feldspar, garnet, spinel and rhombohedral
// oxide models.
#include <cmath>
#include <functional>
#include <vector>

#include "numerics/variable_metric.h"
#include "phasemodels/feldspar.h"
#include "phasemodels/garnet.h"
#include "phasemodels/rhomb_oxide.h"
#include "phasemodels/spinel.h"
#include "phasemodels_fixture.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

using Vector = std::vector<double>;
using LnActivities = std::function<Vector(const Vector& X)>;

// The largest |sum_i X_i d(ln a_i)/dt| over the directions e_j - e_n
// (j = 1..n-1) of the composition X, by central differences of step h.
double GibbsDuhemResidual(const Vector& X, const LnActivities& lnA, double h) {
  const size_t n = X.size();
  double worst = 0.0;
  for (size_t j = 0; j + 1 < n; ++j) {
    Vector Xp = X, Xm = X;
    Xp[j] += h, Xp[n - 1] -= h;
    Xm[j] -= h, Xm[n - 1] += h;
    const Vector lp = lnA(Xp), lm = lnA(Xm);
    double r = 0.0;
    for (size_t i = 0; i < n; ++i) r += X[i] * (lp[i] - lm[i]) / (2.0 * h);
    worst = std::max(worst, std::abs(r));
  }
  return worst;
}

class GibbsDuhemTest : public PhaseModelTest {};

TEST_F(GibbsDuhemTest, TernaryFeldspar) {
  const LnActivities lnA = [this](const Vector& X) {
    double a[3];
    ActFeldspar(ws, 1400.0, 5000.0, X[0], X[1], X[2], a[0], a[1], a[2]);
    return Vector{std::log(a[0]), std::log(a[1]), std::log(a[2])};
  };
  for (const Vector& X : {Vector{0.5, 0.3, 0.2}, Vector{0.1, 0.2, 0.7}, Vector{0.3, 0.6, 0.1}})
    EXPECT_LT(GibbsDuhemResidual(X, lnA, 1e-5), 1e-7) << X[0] << " " << X[1];
}

TEST_F(GibbsDuhemTest, Garnet) {
  const LnActivities lnA = [this](const Vector& X) {
    double a[3];
    ActGarnet(ws, 1500.0, 20000.0, X[0], X[1], X[2], a[0], a[1], a[2]);
    return Vector{std::log(a[0]), std::log(a[1]), std::log(a[2])};
  };
  for (const Vector& X : {Vector{0.2, 0.5, 0.3}, Vector{0.6, 0.1, 0.3}, Vector{0.1, 0.2, 0.7}})
    EXPECT_LT(GibbsDuhemResidual(X, lnA, 1e-5), 1e-7) << X[0] << " " << X[1];
}

// The eight spinel end-members spn, cmt, usp, mt, hrcn, mgtnt, mgfer, mgcmt.
// The ordering finds its equilibrium with R = 0.001987 kcal/(mol K), the
// activities use 0.00198726: the ordering state is slightly off the minimum
// of the energy the activities are taken from, which leaves a residual of
// about 2e-5 (it drops to the convergence tolerance of the ordering, about
// 1e-7, with one gas constant).
TEST_F(GibbsDuhemTest, Spinel) {
  const LnActivities lnA = [this](const Vector& X) {
    const double mgcmt = X[7];
    const double Mg = X[0] + 2.0 * X[5] + X[6] + mgcmt, Cr = X[1] + mgcmt, Ti = X[2] + X[5],
                 Fe3 = X[3] + X[6];
    double a[8];
    int Failed = 7;
    ActSpinel(ws, 1400.0, Mg, Cr, Ti, Fe3, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], Failed);
    EXPECT_EQ(Failed, 0);
    Vector ln(8);
    for (int i = 0; i < 8; ++i) ln[i] = std::log(a[i]);
    return ln;
  };
  for (const Vector& X : {Vector{0.2, 0.1, 0.1, 0.15, 0.2, 0.05, 0.1, 0.1},
                          Vector{0.05, 0.3, 0.05, 0.3, 0.1, 0.05, 0.1, 0.05}}) {
    const double r = GibbsDuhemResidual(X, lnA, 1e-4);
    EXPECT_LT(r, 1e-4);
    EXPECT_GT(r, 1e-6);  // the gas-constant mismatch shows
  }
}

// The activities of the rhombohedral oxide at an equilibrium ordering state
// obey Gibbs-Duhem within the difference error when the ordering is
// minimised tightly. The model itself minimises to 1e-4 only, so its
// activities carry the minimiser's stopping error, which differences of
// small steps amplify: its residual is of the order 1e-2 at a step of 1e-2.
TEST_F(GibbsDuhemTest, RhombohedralOxide) {
  const double T = 1300.0;
  auto tight = [this, T](const Vector& X) {
    Array1<double> Param(Bounds(0, kRhombParamUpper)), s(Bounds(1, 3));
    FillRhombParam(Param, T, X[0], X[1], X[2]);
    for (int i = 1; i <= 3; ++i) s(i) = 0.9 * X[i - 1];
    double F = 0.0, Tol = 1e-10;
    bool failed = true;
    VarMet(ws, 6, T, 1000.0, 3, s, F, Param, Tol, failed);
    EXPECT_FALSE(failed);
    double a[4];
    RhombMixActivities(T, X[0], X[1], X[2], s(1), s(2), s(3), a[0], a[1], a[2], a[3]);
    return Vector{std::log(a[0]), std::log(a[1]), std::log(a[2]), std::log(a[3])};
  };
  auto model = [this, T](const Vector& X) {
    double s[3], a[4];
    int Failed = 7;
    ActRhombOxide(ws, 6, T, 1000.0, 3, X[0], X[1], X[2], s[0], s[1], s[2], a[0], a[1], a[2], a[3], Failed);
    EXPECT_EQ(Failed, 0);
    return Vector{std::log(a[0]), std::log(a[1]), std::log(a[2]), std::log(a[3])};
  };
  for (const Vector& X : {Vector{0.3, 0.2, 0.1, 0.4}, Vector{0.15, 0.45, 0.25, 0.15}}) {
    EXPECT_LT(GibbsDuhemResidual(X, tight, 1e-3), 2e-4) << X[0];
    EXPECT_LT(GibbsDuhemResidual(X, model, 1e-2), 3e-2) << X[0];
  }
  EXPECT_EQ(Log(), "");
}

}  // namespace
}  // namespace zelvane
