#include "phasemodels/feldspar.h"

#include "state/limits.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

// Database species of the three end-members.
constexpr int kAlbite = 21, kAnorthite = 22, kSanidine = 23;

}  // namespace

void GibbsFspEx(Workspace& ws, double T, double P, double XAb, double XOr, double& muAn, double& muAb,
                double& muOr) {
  const double G0An = ws.ss.SpeciesG(kAnorthite);
  const double G0Ab = ws.ss.SpeciesG(kAlbite);
  const double G0Or = ws.ss.SpeciesG(kSanidine);

  // Margules parameters, W = a + b T + c P (J/mol); W(An-Ab) is zero.
  const double WAbOr = 18810.0 - 10.3 * T + 0.4602 * P;
  const double WOrAb = 27320.0 - 10.3 * T + 0.3264 * P;
  const double WAbAn = 7924.0;
  const double WOrAn = 40317.0;
  const double WAnOr = 38974.0 - 0.1037 * P;
  const double WAbOrAn = 12545.0 - 1.095 * P;

  const double Ab = XAb, Or = XOr;
  const double An = 1.0 - XAb - XOr;

  const double Gex = WAbOr * Ab * Or * (Or + An / 2.0) + WOrAb * Ab * Or * (Ab + An / 2.0) +
                     WAbAn * Ab * An * (An + Or / 2.0) + WOrAn * Or * An * (An + Ab / 2.0) +
                     WAnOr * Or * An * (Or + Ab / 2.0) + WAbOrAn * Ab * Or * An;
  const double G = An * G0An + Ab * G0Ab + Or * G0Or + Gex;

  // Partial derivatives of G with the three fractions taken as independent.
  const double gAb = G0Ab + WAbOr * Or * (Or + An / 2.0) + WOrAb * (Or * (Ab + An / 2.0) + Ab * Or) +
                     WAbAn * An * (An + Or / 2.0) + WOrAn * Or * An / 2.0 + WAnOr * Or * An / 2.0 +
                     WAbOrAn * Or * An;
  const double gOr = G0Or + WAbOr * (Ab * (Or + An / 2.0) + Ab * Or) + WOrAb * Ab * (Ab + An / 2.0) +
                     WAbAn * Ab * An / 2.0 + WOrAn * An * (An + Ab / 2.0) +
                     WAnOr * (An * (Or + Ab / 2.0) + Or * An) + WAbOrAn * Ab * An;
  const double gAn = G0An + WAbOr * Ab * Or / 2.0 + WOrAb * Ab * Or / 2.0 +
                     WAbAn * (Ab * (An + Or / 2.0) + Ab * An) + WOrAn * (Or * (An + Ab / 2.0) + Or * An) +
                     WAnOr * Or * (Or + Ab / 2.0) + WAbOrAn * Ab * Or;

  // Derivatives along the composition plane (the anorthite fraction by
  // difference), then the tangent at each corner.
  const double dAb = gAb - gAn;
  const double dOr = gOr - gAn;
  muAn = Finite(G - XAb * dAb - XOr * dOr);
  muAb = Finite(muAn + dAb);
  muOr = Finite(muAn + dOr);
}

void ActFeldspar(Workspace& ws, double T, double P, double XAn, double XAb, double XOr, double& AAn,
                 double& AAb, double& AOr) {
  if (XAn > 0.99999 || XAb > 0.99999 || XOr > 0.99999) {  // a pure end-member
    AAn = Finite(XAn);
    AAb = Finite(XAb);
    AOr = Finite(XOr);
    return;
  }
  double muAn = 0.0, muAb = 0.0, muOr = 0.0;
  GibbsFspEx(ws, T, P, XAb, XOr, muAn, muAb, muOr);
  const double RT = kR * T;
  const StandardStateTables& ss = ws.ss;

  // a_i = X_i gamma_i, with RT ln gamma_i = mu_i - G0_i.
  if (XAn > 1e-6)
    AAn = Exp(Div(RT * Log(1.0 - XAb - XOr) + muAn - ss.SpeciesG(kAnorthite), RT));
  else
    AAn = XAn;
  if (XAb > 1e-6)
    AAb = Exp(Div(RT * Log(XAb) + muAb - ss.SpeciesG(kAlbite), RT));
  else
    AAb = XAb;
  if (XOr > 1e-7)
    AOr = Exp(Div(RT * Log(XOr) + muOr - ss.SpeciesG(kSanidine), RT));
  else
    AOr = XOr;
}

}  // namespace zelvane
