/*
 * Turns cation fractions into activities in one pass, keeping no state and leaving the workspace
 * unused. Temperature and pressure set six binary interaction energies, these give each end-member
 * present a partial molar excess energy, and its exponential multiplies the cubed fraction.
 * Near-pure compositions return before any of this.
 */
#include "phasemodels/garnet.h"

#include "state/limits.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

void ActGarnet(Workspace&, double T, double P, double XCa, double XMg, double XFe, double& ACa, double& AMg,
               double& AFe) {
  ACa = AMg = AFe = 0.0;
  if (XCa > 0.99 || XMg > 0.99 || XFe > 0.99) {  // a pure end-member
    ACa = Finite(XCa);
    AMg = Finite(XMg);
    AFe = Finite(XFe);
    return;
  }

  // W_ij = RT ln gamma_i at infinite dilution of i in j: a + b T + c (P - 1), J/mol.
  const double WCaMg = 21627.0 + 5.78 * T + 0.012 * (P - 1.0);
  const double WMgCa = 9834.0 + 5.78 * T + 0.058 * (P - 1.0);
  const double WCaFe = 873.0 + 1.69 * T;
  const double WFeCa = 6773.0 + 1.69 * T + 0.03 * (P - 1.0);
  const double WMgFe = 2117.0 + 0.07 * (P - 1.0);
  const double WFeMg = 695.0;
  // Half the sum of the six binary energies serves as the ternary term, which acts only when all
  // three cations are present.
  const double WCaMgFe = (WCaMg + WMgCa + WCaFe + WFeCa + WMgFe + WFeMg) / 2.0;

  const double Ca = XCa, Mg = XMg, Fe = XFe;
  const double RT = kR * T;

  // Partial molar excess energies.
  if (Ca > 0.0) {
    // Holds for fractions that sum to 1. With Ca = Mg = 0.5 and Fe = 0 only the second term
    // survives, so phi = 0.25 WMgCa.
    const double phi = (WCaMg * Mg * Mg + WCaFe * Fe * Fe) * (1.0 - 2.0 * Ca) +
                       2.0 * (1.0 - Ca) * Ca * (WMgCa * Mg + WFeCa * Fe) -
                       2.0 * (WMgFe * Mg * Fe * Fe + WFeMg * Mg * Mg * Fe) +
                       (1.0 - 2.0 * Ca) * WCaMgFe * Mg * Fe;
    // phi covers all three sites together, so its exponential stays outside the cube.
    ACa = Ca * Ca * Ca * Exp(Div(phi, RT));
  }
  if (Mg > 0.0) {
    const double phi = (WMgCa * Ca * Ca + WMgFe * Fe * Fe) * (1.0 - 2.0 * Mg) +
                       2.0 * (1.0 - Mg) * Mg * (WCaMg * Ca + WFeMg * Fe) -
                       2.0 * (WCaFe * Ca * Fe * Fe + WFeCa * Ca * Ca * Fe) +
                       (1.0 - 2.0 * Mg) * WCaMgFe * Ca * Fe;
    AMg = Mg * Mg * Mg * Exp(Div(phi, RT));
  }
  if (Fe > 0.0) {
    const double phi = (WFeCa * Ca * Ca + WFeMg * Mg * Mg) * (1.0 - 2.0 * Fe) +
                       2.0 * (1.0 - Fe) * Fe * (WCaFe * Ca + WMgFe * Mg) -
                       2.0 * (WCaMg * Ca * Mg * Mg + WMgCa * Ca * Ca * Mg) +
                       (1.0 - 2.0 * Fe) * WCaMgFe * Ca * Mg;
    AFe = Fe * Fe * Fe * Exp(Div(phi, RT));
  }
  // The outputs are already written when one of these checks raises.
  Finite(ACa);
  Finite(AMg);
  Finite(AFe);
}

}  // namespace zelvane
