// Standard-state properties of every species and liquid component.
#pragma once

namespace zelvane {

struct Workspace;

// Fills ws.ss (StandardStateTables) at temperature T (K): the 15 liquid
// components at pressure P (bar) into LiqG0, LiqH0, LiqS0, LiqCp0, LiqV and
// species 77..91, the 76 database species at pressure Ps (bar) into species
// 1..76, and GO2 (O2 gas at T and 1 bar). The steps run in a fixed order:
//   1-4  liquid components SiO2, then 2..12 and 15, then H2O, then CO2;
//   5    the copy of the liquid components into species 77..91;
//   6    the general evaluation of species 1..76 except 13 and 14;
//   7    the fluid species 13, 14, 69, 70, 71, 73 from the equation of state;
//   8    GO2;
//   9    the silica polymorphs 26..28;
//   10   nepheline's transition, albite's ordering, the disordering of
//        sanidine, gehlenite and dolomite;
//   11   pyrrhotite;
//   12   the derived species 67, 68, 56, 57 and 5.
// Nothing is cached: every call recomputes every entry.
//
// A temperature at or below 0 K, or any result that is not finite, ends the
// evaluation: the entries written before keep their new values, the others
// their old ones, ErrorFlag is set and, while TrapErrors is set, the error is
// reported as "<system text> error in subroutine Gibbs." and false returned;
// with TrapErrors off the error passes to the caller. Returns true on success.
bool Gibbs(Workspace& ws, double T, double P, double Ps);

}  // namespace zelvane
