// Cubic oxide spinel: the reciprocal solution of MgAl2O4, FeCr2O4, Fe2TiO4,
// Fe3O4, FeAl2O4, Mg2TiO4, MgFe2O4 and MgCr2O4 with cation ordering between
// the tetrahedral and octahedral sites (Sack & Ghiorso). Energies in kcal per
// formula unit of three cations and four oxygens.
//
// Composition variables: Mg (Mg atoms, 0..2), Cr (Cr atoms / 2), Ti (Ti
// atoms), Fe3 (Fe3+ atoms / 2); Al pairs are 1 - Cr - Ti - Fe3 and Fe2+
// atoms 1 - Mg + Ti.
#pragma once

#include <array>
#include <string>

namespace zelvane {

struct Workspace;

// The ordering state of a spinel: the four ordering parameters (Mg, Al, Cr
// and Fe3+ exchanged against Fe2+ between the sites) and the eleven site
// fractions, tetrahedral per tetrahedral site, octahedral per octahedral site.
struct SpinelOrdering {
  double OrderMg = 0.0, OrderAl = 0.0, OrderCr = 0.0, OrderFe3 = 0.0;
  double MgTet = 0.0, Fe2Tet = 0.0, AlTet = 0.0, Fe3Tet = 0.0, CrTet = 0.0;
  double MgOct = 0.0, Fe2Oct = 0.0, AlOct = 0.0, Fe3Oct = 0.0, TiOct = 0.0, CrOct = 0.0;
};

// What the spinel model keeps between calls. The reference energies of the
// four end-members referred to their own pure ordering state (hercynite,
// spinel, magnetite, magnesioferrite) depend on T alone: each is kept with
// the T it was computed at. The activities of the last evaluation are kept
// with its T and composition: the solver often evaluates the same point
// twice in a row. Each is reused only for exactly its inputs, and only what
// was computed without a failure is kept.
struct SpinelCache {
  static constexpr int kReferences = 4;
  std::array<bool, kReferences> refValid{};
  std::array<double, kReferences> refT{}, ref{};
  bool lastValid = false;
  std::array<double, 5> lastInput{};  // T, Mg, Cr, Ti, Fe3
  std::array<double, 8> lastA{};
};

// Equilibrium cation distribution at T (K) and the composition: the Mg, Al
// and Fe3+ exchange equilibria are solved in turn, each as a quadratic in
// its own parameter, for at most 101 passes (the last pass stands when they
// do not converge; that is no failure). Cr stays octahedral. Failed = -1
// when an arithmetic fault stops it (overflow of an equilibrium constant, a
// zero divisor in the linear branch); the ordering parameters then hold
// their values of the moment and the site fractions are not written.
void OrderSpinel(Workspace& ws, double T, double Mg, double Cr, double Ti, double Fe3, SpinelOrdering& o,
                 int& Failed);

// Activities of spn, cmt, usp, mt, hrcn, mgtnt, mgfer and mgcmt (A1..A8)
// at T (K) and the composition, each referred to its pure end-member in its
// own ordering state. Failed = -1 with the outputs untouched for a
// composition out of range; with all eight activities 0 when the ordering
// fails or gives a negative site fraction; with the outputs as they stand
// after an arithmetic fault. When SiteFormula is given it receives the site
// occupancy of the solution.
void ActSpinel(Workspace& ws, double T, double Mg, double Cr, double Ti, double Fe3, double& A1, double& A2,
               double& A3, double& A4, double& A5, double& A6, double& A7, double& A8, int& Failed,
               std::string* SiteFormula = nullptr);

}  // namespace zelvane
