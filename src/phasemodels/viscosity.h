// Viscosity of a silicate liquid from its oxide composition and temperature.
//
// log10 eta (Pa s) = A + B / (T - C), the model of Giordano, Russell and
// Dingwell (2007): B and C are linear and cross terms in the oxide mole
// percentages, all iron counted as FeO, CO2 and S left out.
#pragma once

#include <string>

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// The name under which the model is shown.
inline constexpr const char* kViscosityModelName = "Giordano et al. (2007) LPSI";

// Sets ModelName and LnEta, the natural logarithm of the viscosity in poise,
// of the liquid with oxide weights Oxides(1..15) (wt%) at T (K). Oxides is
// not changed; ws.liq.OxideTotal is overwritten.
//
// No handler of its own: a temperature equal to the model's C (a division by
// zero) or a result that is not finite raises to the caller, LnEta unwritten.
// A negative oxide is refused by MoleFractions (ErrorFlag set) and a
// composition with nothing in it has no viscosity: LnEta is left unwritten
// in both cases.
void LiquidViscosity(Workspace& ws, const Array1<double>& Oxides, double T, double& LnEta,
                     std::string& ModelName);

}  // namespace zelvane
