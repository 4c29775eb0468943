// Standard states with rules of their own: the silica polymorphs (with their
// alpha-beta transitions) and pyrrhotite (with its two transitions).
// Arithmetic failures (T <= 0) are SysErrors that pass to the caller.
#pragma once

namespace zelvane {

struct Workspace;

// Rewrites G, H, S, V and Cp of quartz (26), tridymite (27) and cristobalite
// (28) in ws.ss at T (K) and P (bar). Below its transition temperature, which
// rises with pressure for quartz and cristobalite, each polymorph is the low
// form with its lambda heat capacity; above it the high form with constants
// of its own. The two forms are not matched at the switch.
void GibbsSilica(Workspace& ws, double T, double P);

// Pyrrhotite FeS at T (K) and P (bar): a constant volume of 1.82 J/bar and a
// heat capacity in three segments, with transitions at 411 K and 598 K.
void GibbsPyrrhotite(double T, double P, double& V, double& Cp, double& H, double& S, double& G);

}  // namespace zelvane
