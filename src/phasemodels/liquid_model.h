// The silicate liquid: a regular solution in the 15 liquid components.
//
// Components 1..13 mix through the symmetric interaction matrix LiqW; water
// enters with twice the ideal mixing term and dilutes the others (the
// ln(1 - X_H2O) term); CO2 has an excess energy of its own written over the
// water-free, CO2-free fractions with a pressure-dependent interaction
// a_i + b_i ln P with each of the components 1..12; FeS interacts with every
// component through one coefficient each.
//
// The standard states LiqG0 and LiqS0 are read from ws.ss: the caller
// evaluates them at the same T and P first.
#pragma once

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// Chemical potential Mu (J/mol), partial molar entropy S (J/(mol K)) and
// partial molar enthalpy H = Mu + T S (J/mol) of the liquid components at
// mole fractions X(1..15), T (K) and P (bar). Which = 0 evaluates all 15
// components, 1..15 that one alone; only the entries evaluated are written,
// an absent component (X <= 0) gets 0 in all three.
//
// A composition that cannot be evaluated (water fraction of 1 or more with
// another component present, no room left beside water and CO2 with CO2
// present, P <= 0 with CO2 present, a result that is not finite) is reported
// as "<text> error in subroutine u_Liquid." and sets ErrorFlag; the entries
// already written stay, the others keep their values. While TrapErrors is
// clear the error passes to the caller instead.
void u_Liquid(Workspace& ws, int Which, const Array1<double>& X, Array1<double>& Mu, Array1<double>& S,
              Array1<double>& H, double T, double P);

// Molar Gibbs energy of a liquid, G = sum of X(k) MuLiq(k), from the
// chemical potentials in ws.liq.MuLiq (u_Liquid at the same composition
// first). T and P are not used. A failure sets ErrorFlag, is reported only
// while PauseOnError is set, and leaves G as it was.
void G_liquid(Workspace& ws, const Array1<double>& X, double& G, double T, double P);

}  // namespace zelvane
