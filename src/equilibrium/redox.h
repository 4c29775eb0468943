// Oxygen fugacity and the ferric/ferrous ratio of a silicate liquid.
//
// The equation of Kress and Carmichael (1991), with mole fractions taken
// over all 15 oxides:
//   ln(X_Fe2O3 / X'_FeO) = 0.196 ln fO2 + Q(T, P, X),
// X'_FeO the ferrous iron not bound to sulfur (sulfur held as FeS).
#pragma once

#include <string>

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// The buffer text that asks for the fugacity of a given liquid.
inline constexpr const char* kGetLogfO2 = "Get LogfO2";

// With Buffer "Get LogfO2": LogfO2 = log10 fO2 (bar) of the liquid with
// oxide weights Oxides(1..15) (wt%, both FeO and Fe2O3 given) at T (K) and
// P (bar), the mole fractions taken over all 15 oxides. A liquid without
// Fe2O3 or without free FeO takes 1 for the log of the ratio; so does a
// sulfide-bearing liquid whose oxides hold a negative Fe2O3 (its iron bound
// to sulfur), which is a state, not an error: no flag is set.
//
// With any other Buffer text (an oxygen buffer: "QFM+3" .. "QFM-3",
// "Q-Fa-Mt", "Hm-Mt", "Ni-NiO", "Fe-FeO"; an unknown name is taken as
// "Q-Fa-Mt"): re-evaluates the standard states at T and P (ws.gibbs), splits
// the liquid's iron into FeO and Fe2O3 at the buffer's fugacity (Oxides(4)
// and Oxides(6) rewritten, values below 0.01 wt% set to 0) and returns the
// buffer's log10 fO2. "Absent", T outside 573.15..3273.15 K, P outside
// 1..100000 bar, and a liquid with no SiO2 or no iron are refused in a
// message box, nothing changed.
//
// Both modes overwrite ws.liq.OxMoles. A run-time error (T <= 0, say) is
// reported as "<text>Error in subroutine FeRedox." and sets ErrorFlag; so is
// a negative oxide other than the liquid's Fe2O3 ("Negative <oxide> in the
// liquid."; in buffer mode MoleFractions refuses it, ErrorFlag set). On
// every failure LogfO2 and Oxides keep their values.
void FeRedox(Workspace& ws, double T, double P, const std::string& Buffer, Array1<double>& Oxides,
             double& LogfO2);

}  // namespace zelvane
