// The liquid's components written as oxides, from their formulas, for
// tests that weigh a result's matter independently of the code's tables.
#pragma once

#include <array>

#include "state/limits.h"

namespace zelvane::testing {

using Oxides = std::array<double, kNumOxides + 1>;  // mol, oxide 1..15

// Oxide moles per mole of each liquid component, by its formula: SiO2,
// TiO2, Al2O3, Fe2O3, MgCr2O4 = MgO + Cr2O3, Fe2SiO4 = 2 FeO + SiO2,
// MnSi.5O2 = MnO + SiO2 / 2, Mg2SiO4 = 2 MgO + SiO2, CaSiO3 = CaO + SiO2,
// Na2SiO3 = Na2O + SiO2, KAlSiO4 = (K2O + Al2O3) / 2 + SiO2,
// Ca3(PO4)2 = 3 CaO + P2O5, H2O, CO2, and FeS = 3 FeO - Fe2O3 + S (one Fe,
// no oxygen).
inline Oxides ComponentAsOxides(int c) {
  enum { SiO2 = 1, TiO2, Al2O3, Fe2O3, Cr2O3, FeO, MnO, MgO, CaO, Na2O, K2O, P2O5, H2O, CO2, S };
  Oxides o{};
  switch (c) {
    case 1: o[SiO2] = 1; break;
    case 2: o[TiO2] = 1; break;
    case 3: o[Al2O3] = 1; break;
    case 4: o[Fe2O3] = 1; break;
    case 5: o[MgO] = 1, o[Cr2O3] = 1; break;
    case 6: o[FeO] = 2, o[SiO2] = 1; break;
    case 7: o[MnO] = 1, o[SiO2] = 0.5; break;
    case 8: o[MgO] = 2, o[SiO2] = 1; break;
    case 9: o[CaO] = 1, o[SiO2] = 1; break;
    case 10: o[Na2O] = 1, o[SiO2] = 1; break;
    case 11: o[K2O] = 0.5, o[Al2O3] = 0.5, o[SiO2] = 1; break;
    case 12: o[CaO] = 3, o[P2O5] = 1; break;
    case 13: o[H2O] = 1; break;
    case 14: o[CO2] = 1; break;
    case 15: o[FeO] = 3, o[Fe2O3] = -1, o[S] = 1; break;
    default: break;
  }
  return o;
}

}  // namespace zelvane::testing
