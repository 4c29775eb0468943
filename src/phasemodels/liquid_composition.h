// Conversions between the four forms of a composition.
//
// Oxide weights (wt%), oxide moles, moles of the 15 liquid components and
// mole fractions of the liquid components. A liquid given as oxide weights is
// evaluated by NormalizeOxides, OxideMoles, MolesComponents, MoleFractions,
// then the standard states at T and P and u_Liquid; OxidesFromComponents is
// the way back. All arrays are 1-based; only entries 1..15 (1..N for
// MoleFractions) are read or written, so longer arrays may be passed.
//
// Sulfur is carried as FeS: every S takes three FeO and gives one Fe2O3
// (S + 3 FeO -> FeS + Fe2O3).
#pragma once

#include <string>

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// Scales OxWt(1..15) to a total of 100 and sets ws.liq.OxideTotal to the sum
// before scaling. A sum of 0 or less leaves the weights as they are and
// OxideTotal holds that sum. Traps nothing: a weight that is not finite
// raises to the caller.
void NormalizeOxides(Workspace& ws, Array1<double>& OxWt);

// OxMol(i) = OxWt(i) / OxideMW(i), i = 1..15. Traps nothing.
void OxideMoles(Workspace& ws, const Array1<double>& OxWt, Array1<double>& OxMol);

// Oxide moles to liquid-component moles, all 15 written. The SiO2, Fe2SiO4
// and CaSiO3 components are tested: the first negative one sets ErrorFlag
// and is reported (only while PauseOnError is set) naming the component's
// standard-state species. The caller tests the flag and reports in its own
// words. (A bulk whose gas holds H2S may come out with a negative Fe2SiO4:
// the gas's H2S is 0.5 SiO2 - 0.5 Fe2SiO4 + H2O + FeS in these components.)
// Al2O3 and Mg2SiO4 are not tested here; MoleFractions refuses them.
void MolesComponents(Workspace& ws, const Array1<double>& OxMol, Array1<double>& CompMol);

// Oxides as typed, to liquid components. Weights that a user types or a
// setup file holds are known to the digits written, four decimals of a wt%
// at the coarsest, so each oxide present may be off by half a unit of the
// fourth decimal (kTypedWeightRounding); an oxide of 0 is absent and exact.
// A component that comes out below zero by no more than those roundings can
// move it is taken at zero: the bound is kTypedWeightRounding times the sum,
// over the oxides present, of |dC_k / dw_j|, carried through the
// conversion's own coefficients and, with `normalise`, the scaling to
// 100 wt%. Forsterite typed to five decimals (SiO2 42.70593, MgO 57.29407)
// makes its SiO2 component -6.6e-8 mol, well within its bound of 1.45e-6
// mol; taken at zero, the composition gains 6.6e-8 mol of SiO2 (4e-6 g), a
// change the typed digits cannot show. A component further below zero
// (SiO2 1, CaO 99: -1.7 mol) stays as it is and is refused as
// MolesComponents refuses it (the same flag and report for SiO2, Fe2SiO4
// and CaSiO3); a component at zero or above is the conversion's own.
//
// OxWt holds the weights as typed; with `normalise` they are scaled to
// 100 wt% in place (NormalizeOxides) before OxideMoles writes OxMol. The
// result is that of NormalizeOxides, OxideMoles and MolesComponents, the
// components taken at zero aside. Returns how many components were taken
// at zero.
//
// Only compositions as typed are converted so: a node's bulk in a run is
// no typed composition, and its negative components (a gas rich in H2S,
// crystals rich in spinel) are matter the minimiser takes as it is.
inline constexpr double kTypedWeightRounding = 0.5e-4;  // wt%
int TypedComponents(Workspace& ws, Array1<double>& OxWt, bool normalise, Array1<double>& OxMol,
                    Array1<double>& CompMol);
// The same, the weights taken as typed (not scaled).
int TypedComponents(Workspace& ws, const Array1<double>& OxWt, Array1<double>& OxMol,
                    Array1<double>& CompMol);

// The report of liquid component k come out negative, as MolesComponents
// gives it: " error in subroutine MolesComponents.", a line break, "Oxide
// concentration too low to make system components: <species>, (<formula>)."
std::string ComponentTooLowReport(const Workspace& ws, int k);

// Liquid-component moles (entries 1..15 of CompMol) to oxide weights on the
// same mass basis, not normalised. Traps nothing.
void OxidesFromComponents(Workspace& ws, const Array1<double>& CompMol, Array1<double>& OxWt);

// X(k) = Moles(k) / sum of Moles(1..N). A negative entry j sets ErrorFlag,
// sets Moles(j) to 0 and returns without writing X; an all-zero vector
// returns without writing X and without a flag. X may be Moles itself.
// Fractions written to the liquid being evaluated (ws.liq.XLiq) keep their
// sum as ws.liq.TotalMoles, the size of that liquid.
void MoleFractions(Workspace& ws, Array1<double>& Moles, Array1<double>& X, int N);

}  // namespace zelvane
