// Dispatch rules of GetActivity for the models of olivine, the pyroxenes and
// the second liquid (activity_other_models.cpp). Each writes the entries of
// A its rule names and the model's name, and leaves the model's refusal in
// Failed; run-time errors pass to GetActivity.
#pragma once

#include <string>

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// Phase 1.
void OlivineRule(Workspace& ws, double T, double P, const Array1<double>& X, Array1<double>& A, int& Failed,
                 const char*& name);

// Phases 4 and 5 by PyxModel. Under PyxModel 1 phase 5 calls nothing.
void PyroxeneRule(Workspace& ws, int Phase, double T, double P, const Array1<double>& X, int NumX,
                  Array1<double>& A, int& Failed, const char*& name, std::string* ModelName,
                  std::string* SiteFormula);

// Phase 38: activities from the chemical potentials of the liquid model.
void SecondLiquidRule(Workspace& ws, double T, double P, const Array1<double>& X, Array1<double>& A,
                      int& Failed);

}  // namespace zelvane
