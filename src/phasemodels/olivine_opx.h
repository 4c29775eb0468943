// Activities of olivine and of Mg-Fe orthopyroxene.
//
// Olivine is a symmetric regular solution of forsterite and fayalite.
// Orthopyroxene is a two-site (M1, M2) Mg-Fe solution whose cation order is
// solved by Newton's method at every call; its energies are in calories.
//
// Both take the mole fraction of the Mg end-member and write the activities
// of the Mg (A1) and the Fe (A2) end-member. Failed is -1 on a refusal
// (composition out of range, an exponent outside its limits, no convergence)
// and 0 otherwise; on a refusal A1 and A2 are left as they were. An
// arithmetic fault is reported as " error in subroutine ActOlivine." (or
// ActOpx.) through the event sink with Failed = -1 while TrapErrors is set;
// otherwise it passes to the caller.
#pragma once

namespace zelvane {

struct Workspace;

// Olivine. X is the forsterite fraction. The pure end-members (X = 0 or 1)
// are refused: their exponent 0 lies below the lower limit.
void ActOlivine(Workspace& ws, double T, double P, double X, double& A1, double& A2, int& Failed);

// Orthopyroxene. X is the enstatite fraction. Within 5e-5 of an end-member
// the activities are the fractions themselves and Failed is not written
// (callers set it to 0 first). Reads MachEps of the workspace.
void ActOpx(Workspace& ws, double T, double P, double X, double& A1, double& A2, int& Failed);

}  // namespace zelvane
