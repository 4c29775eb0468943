// Olivine, orthopyroxene, pyroxene and liquid models as GetActivity calls
// them. Stand-ins until those models are in place (pending_models.cpp):
// each refuses its input.
#pragma once

#include <string>

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

void ActOlivine(Workspace& ws, double T, double P, double X, double& A1, double& A2, int& Failed);
void ActOpx(Workspace& ws, double T, double P, double X, double& A1, double& A2, int& Failed);
void ActPyroxene(Workspace& ws, double T, double P, double c1, double c2, double c3, double c4, double c5,
                 double c6, double c7, double& s1, double& s2, double& a1, double& a2, double& a3, double& a4,
                 double& a5, double& a6, double& a7, double& a8, int& Failed,
                 std::string* SiteFormula = nullptr);
void u_Liquid(Workspace& ws, int Which, const Array1<double>& X, Array1<double>& Mu, Array1<double>& S,
              Array1<double>& H, double T, double P);

}  // namespace zelvane
