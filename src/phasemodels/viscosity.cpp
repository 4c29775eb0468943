#include "phasemodels/viscosity.h"

#include <array>

#include "phasemodels/liquid_composition.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

void LiquidViscosity(Workspace& ws, const Array1<double>& Oxides, double T, double& LnEta,
                     std::string& ModelName) {
  ModelName = kViscosityModelName;

  // Working weights: SiO2 .. H2O, all iron as FeO (0.9 g of FeO per g of
  // Fe2O3), normalised with the water in, then the water set back to the
  // caller's weight.
  Array1<double> W(Bounds(1, kNumOxides));
  for (int i = 1; i <= kH2O; ++i) W(i) = Oxides(i);
  W(kFeO) = W(kFeO) + 0.9 * W(kFe2O3);
  W(kFe2O3) = 0.0;
  NormalizeOxides(ws, W);
  W(kH2O) = Oxides(kH2O);

  Array1<double> x(Bounds(1, kNumOxides));
  OxideMoles(ws, W, x);
  double sum = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) sum += x(i);
  const bool flagged = ws.flags.ErrorFlag;
  ws.flags.ErrorFlag = false;
  MoleFractions(ws, x, x, kNumOxides);
  const bool refused = ws.flags.ErrorFlag;
  ws.flags.ErrorFlag = flagged || refused;
  if (refused || sum == 0.0) return;

  // Mole percentages.
  std::array<double, kNumOxides + 1> m{};
  for (int i = 1; i <= kNumOxides; ++i) m[i] = 100.0 * x(i);
  const double lnWater = Log(1.0 + m[kH2O]);
  const double tetra = m[kSiO2] + m[kTiO2];
  const double ferroMg = m[kFeO] + m[kMnO] + m[kMgO];
  const double alkali = m[kNa2O] + m[kK2O];
  const double fluxes = alkali + m[kH2O];

  const double B = 159.6 * tetra - 173.3 * m[kAl2O3] + 72.1 * (m[kFeO] + m[kMnO] + m[kP2O5]) +
                   75.7 * m[kMgO] - 39.0 * m[kCaO] - 84.1 * (m[kNa2O] + m[kH2O]) +
                   141.5 * (m[kH2O] + lnWater) - 2.43 * tetra * ferroMg -
                   0.91 * (tetra + m[kAl2O3] + m[kP2O5]) * fluxes + 17.6 * m[kAl2O3] * alkali;
  const double C = 2.75 * m[kSiO2] + 15.7 * (m[kTiO2] + m[kAl2O3]) + 8.3 * ferroMg + 10.2 * m[kCaO] -
                   12.3 * alkali - 99.5 * lnWater + 0.3 * (m[kAl2O3] + ferroMg + m[kCaO] - m[kP2O5]) * fluxes;

  // log10 of Pa s to ln of poise (1 Pa s = 10 poise), ln 10 taken as 2.303.
  LnEta = Finite(2.303 * (Div(B, T - C) - 4.55) + 2.303);
}

}  // namespace zelvane
