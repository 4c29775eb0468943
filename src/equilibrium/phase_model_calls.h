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

// Chemical potentials, partial entropies and enthalpies of the liquid.
void u_Liquid(Workspace& ws, int Which, const Array1<double>& X, Array1<double>& Mu, Array1<double>& S,
              Array1<double>& H, double T, double P);

}  // namespace zelvane
