// The phase-model routines the saturation test calls.
#pragma once

#include <string>

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// Activities A of the end-members of Phase at the fractions X(1..NumX);
// Failed -1 when refused.
void GetActivity(Workspace& ws, int Phase, double T, double P, const Array1<double>& X, int NumX,
                 Array1<double>& A, int& Failed, std::string* ModelName = nullptr,
                 std::string* SiteFormula = nullptr);

// Standard states of every species and liquid component at T, with the
// liquid components at P and the species at Ps; false after a failure
// (ErrorFlag set).
bool Gibbs(Workspace& ws, double T, double P, double Ps);

// Mole fractions X(1..N) of the amounts Moles(1..N).
void MoleFractions(Workspace& ws, Array1<double>& Moles, Array1<double>& X, int N);

// Chemical potentials, partial entropies and enthalpies of the liquid.
void u_Liquid(Workspace& ws, int Which, const Array1<double>& X, Array1<double>& Mu, Array1<double>& S,
              Array1<double>& H, double T, double P);

}  // namespace zelvane
