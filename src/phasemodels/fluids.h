// Fluid species: properties at 1 bar, the corresponding-states equation of
// state of the fluid mixture, the pure fluids at T and P and CO2 dissolved in
// the silicate liquid.
//
// The six fluid species are always in the order H2O, CO2, H2S, SO2, CO, CH4
// (species numbers 1..6, the rows of the equation-of-state tables).
//
// Failures are arithmetic errors (SysError) that pass to the caller; none of
// these routines reports anything itself.
#pragma once

#include <array>
#include <string_view>

#include "state/limits.h"

namespace zelvane {

struct Workspace;

// A value per fluid species, indexed 1..6 (element 0 unused).
using FluidVector = std::array<double, kMaxGasSpecies + 1>;

// Reference data of one fluid species: enthalpy of formation (J/mol) and
// entropy (J/(mol K)) at 298.15 K and 1 bar, and the heat capacity at 1 bar
// Cp = a + b T + c/T^2 + d T^2 + e/T^3 + f/sqrt(T) + g/T.
struct FluidRefData {
  double Hf, S0, a, b, c, d, e, f, g;
};

// The species number (1..6) of a name, compared exactly ("H2O", "CO2",
// "H2S", "SO2", "CO", "CH4"); 0 for any other text.
int FluidSpeciesNumber(std::string_view species);

// The reference data of species k (1..6).
const FluidRefData& FluidReference(int k);

// Properties at 1 bar and T (K) of the species whose data are `ref`.
void GibbsFluidRef(const FluidRefData& ref, double T, double& H, double& S, double& Cp, double& G);

// The equation of state for the mixture X(1..6) at T (K) and P (bar): the
// molar volume V (J/bar), the ln fugacity coefficient of every species in the
// mixture, the residual enthalpy Hres (J/mol) and its temperature derivative
// at constant pressure CpRes (J/(mol K)), both consistent with the ln
// fugacity coefficients (Hres = -R T^2 d(ln phi)/dT). The volume is searched
// with BrentMinimization through ws.search.DuanFugacity.
void DuanFugacity(Workspace& ws, double T, double P, const FluidVector& X, double& V, FluidVector& LnPhi,
                  double& Hres, double& CpRes);

// Gibbs energy G (J/mol) and volume V (J/bar) of CO2 dissolved in the
// silicate liquid at T and P. X, LnPhi and Hres are the caller's work space.
void GibbsFluidBM(Workspace& ws, const FluidRefData& ref, double T, double P, int k, const FluidVector& X,
                  FluidVector& LnPhi, double& Hres, double& V, double& G);

// Properties of one fluid species at T (K) and P (bar). AsMeltComponent
// false: the pure fluid (V from the equation of state, G with R T (ln P +
// ln phi), H with the residual enthalpy, S = (H - G)/T, Cp = dH/dT).
// AsMeltComponent true (CO2 only): CO2 as a component of the silicate liquid,
// with S, H and Cp from differences of G over +-0.1 K. An unknown species,
// or melt mode for anything but CO2, raises "Invalid procedure call or
// argument". All five results are written together, and only when finite.
void GibbsFluid(Workspace& ws, double T, double P, std::string_view Species, double& V, double& H, double& S,
                double& Cp, double& G, bool AsMeltComponent);

}  // namespace zelvane
