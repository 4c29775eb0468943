// The initial equilibrium state of the column (iteration 0 of a run).
#pragma once

#include <string>

#include "driver/pile_top.h"

namespace zelvane {

struct Model;

// Builds iteration 0 from the setup: sizes the column (DimensionArrays),
// saves the working setup file, gives every node its entered temperature and
// bulk as an all-liquid magma (density, entropy, heat capacity, viscosity,
// trace elements) at the pressures of a column of density 27, optionally
// mixes the magma, then minimises the nodes from the top down at their own
// temperature and pressure from a cold start (under crystal settling the top
// node only), books each result with its pile-top action, and finally copies
// the state into the iteration-0 profiles and sets TopNode0, PileTop0 and
// InitTop.
//
// The first failure ends it with ErrorFlag set and a message box: a
// temperature outside (573.14, 2773.14] K, a bulk that cannot be converted,
// a trace element of 0 or less (which also opens the bulk dialog), a failed
// minimisation or a node left out of equilibrium. A halt ends it at the next
// yield without a message. Nothing is undone on an early return; the
// iteration-0 copies are written only on success. A run-time error shows
// "<text> error in subroutine FindInitial", a line break and "Try modifying
// input parameters" and sets ErrorFlag. A failure of the bulk conversion or
// of a node, and a run-time error, are also reported through the event sink
// ("Find Init. Eq. failed at node <n>: <cause>") and kept in
// RunVariables::InitialFailure; a refused input (temperature, trace
// element) is told in its message box only.
void FindInitial(Model& m);
// The same with the pile-top processes given.
void FindInitial(Model& m, const PileTopProcesses& processes);

// Why the minimisation just done (ws.eq, ws.phase, ErrorFlag) cannot be
// booked as a node of the initial state, as the status box tells it; empty
// when it can: no error flagged, every phase present within 100 J/mol of
// equilibrium, and no phase that may form supersaturated below -20 J/mol
// while holding less than 1e-5 mol.
std::string InitialNodeRefusal(const Model& m);

// Node n's present state as its iteration-0 profile: liquid and solid
// oxides, liquid fraction and viscosity, the three Mg numbers (the solid's 0
// without both MgO and FeO), densities, entropies, phase masses, trace
// elements, gas mass and density and log fO2; its grid point is set too. The
// initial liquid velocity is left to the caller.
void CopyNodeToIterationZero(Model& m, int n);

}  // namespace zelvane
