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

}  // namespace zelvane
