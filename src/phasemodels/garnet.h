// Garnet: grossular, pyrope and almandine in a subregular (asymmetric
// Margules) solution on three cation sites (Ganguly et al., 1996).
#pragma once

namespace zelvane {

struct Workspace;

// Activities of grossular, pyrope and almandine at T (K), P (bar) and the
// Ca, Mg and Fe fractions. Above 0.99 of any fraction the fractions
// themselves are returned; an end-member whose fraction is at or below 0
// gets 0. No failure flag: an overflow, or a pure fraction that is not a
// number, raises a SysError to the caller.
void ActGarnet(Workspace& ws, double T, double P, double XCa, double XMg, double XFe, double& ACa,
               double& AMg, double& AFe);

}  // namespace zelvane
