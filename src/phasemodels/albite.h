// Order-disorder correction of albite.
//
// The database row of albite describes the disordered feldspar. Up to 1290 K
// ordering lowers its Gibbs energy: a Landau expansion in two coupled order
// parameters s1 and s2, whose equilibrium values at T and P come from
// Newton's method on the gradient of G, and whose temperature derivatives
// come from implicit differentiation of the equilibrium condition. The
// standard-state evaluator adds the corrections to the albite entries.
#pragma once

#include <array>
#include <cmath>
#include <utility>

namespace zelvane {

struct Workspace;

// The solver's memory, kept between calls in the workspace. A call at the T
// and P of the last completed solve reuses it instead of solving again.
struct AlbiteOrderState {
  std::array<double, 2> AlbOrderParam{};  // s1, s2 at which the Landau terms are read
  double LastT = -9999.0;                 // T and P of the last completed solve
  double LastP = -9999.0;
  std::array<double, 2> NewtonPoint{};          // where the last Newton step was taken
  std::array<std::array<double, 2>, 2> HInv{};  // inverse Hessian there
  int NewtonSteps = 0;                          // Newton steps of the last call (0: reused)
};

// Corrections to G (J/mol), H (J/mol), S and Cp (J/(mol K)) and V (J/bar) of
// albite at P (bar) and T (K); all five are 0 above 1290 K.
void AlbiteProperties(Workspace& ws, double P, double T, double& G, double& H, double& S, double& Cp,
                      double& V);

// Leaves the equilibrium order parameters in ws.albite.AlbOrderParam and
// returns their temperature derivatives in sT.
void AlbiteOrder(Workspace& ws, double P, double T, std::array<double, 2>& sT);

// Gauss-Jordan inversion with full pivoting, in place. A zero pivot (or a
// pivot column met twice) ends the inversion early and leaves A partly
// reduced, without a report.
template <std::size_t N>
void GaussJ(std::array<std::array<double, N>, N>& A) {
  std::array<int, N> ipiv{}, indxr{}, indxc{};
  for (std::size_t i = 0; i < N; ++i) {
    double big = 0.0;
    std::size_t irow = 0, icol = 0;
    for (std::size_t j = 0; j < N; ++j) {
      if (ipiv[j] == 1) continue;
      for (std::size_t k = 0; k < N; ++k) {
        if (ipiv[k] == 0) {
          if (std::abs(A[j][k]) >= big) {  // a tie goes to the later entry
            big = std::abs(A[j][k]);
            irow = j;
            icol = k;
          }
        } else if (ipiv[k] > 1) {
          return;
        }
      }
    }
    ++ipiv[icol];
    if (irow != icol)
      for (std::size_t l = 0; l < N; ++l) std::swap(A[irow][l], A[icol][l]);
    indxr[i] = static_cast<int>(irow);
    indxc[i] = static_cast<int>(icol);
    if (A[icol][icol] == 0.0) return;
    const double pivinv = 1.0 / A[icol][icol];
    A[icol][icol] = 1.0;
    for (std::size_t l = 0; l < N; ++l) A[icol][l] *= pivinv;
    for (std::size_t ll = 0; ll < N; ++ll) {
      if (ll == icol) continue;
      const double dum = A[ll][icol];
      A[ll][icol] = 0.0;
      for (std::size_t l = 0; l < N; ++l) A[ll][l] -= A[icol][l] * dum;
    }
  }
  for (std::size_t l = N; l-- > 0;) {
    if (indxr[l] != indxc[l])
      for (std::size_t k = 0; k < N; ++k) std::swap(A[k][indxr[l]], A[k][indxc[l]]);
  }
}

}  // namespace zelvane
