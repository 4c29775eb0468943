// The activity dispatcher: the one door through which the solver reaches the
// activity model of every phase (solid solutions, the gas, the second
// liquid), chosen by the phase number and the activity-model options.
#pragma once

#include <string>

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// Activities A of the end-members of Phase (1..38) at T (K) and P (bar) for
// the end-member fractions X(1..NumX) (the second liquid: the 15 liquid
// mole fractions). The first matching rule of the phase and its options
// decides the model; only the entries of A that the rule names are written,
// the others keep their contents. Failed = -1 when the fractions are
// refused, here or by the model (then A holds what the model left); 0
// otherwise. A run-time error is reported with the phase name and also
// sets Failed. ModelName, when given, receives the name of the model;
// SiteFormula is handed to the pyroxene and spinel models, which may write
// the site occupancy into it. Run Gibbs at T and P first: the models read
// the standard states of the workspace.
void GetActivity(Workspace& ws, int Phase, double T, double P, const Array1<double>& X, int NumX,
                 Array1<double>& A, int& Failed, std::string* ModelName = nullptr,
                 std::string* SiteFormula = nullptr);

// Registers the phase models' objectives with the variable-metric minimiser
// (the ordering energy of the rhombohedral oxides). The program calls it
// once at start-up; a workspace without it cannot evaluate phases 6 and 12.
void RegisterActivityObjectives(Workspace& ws);

}  // namespace zelvane
