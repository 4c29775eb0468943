// Partition of a node's trace elements between its liquid, gas and solids.
#pragma once

#include "state/bounded_array.h"

namespace zelvane {

struct Model;

// Distributes the bulk trace elements TraceBulk(Node, 1..40) of node `Node`
// over its liquid, gas and solids by batch (equilibrium) partition:
//  - the bulk coefficient of the non-liquid part of each element,
//    D = sum over the phase slots of PartitionD(e, phase) x slot mass / NL
//    + PartitionD(e, 29) x MassGas / NL, with NL the non-liquid mass in % of
//    the node (slots of no more than 1e-7 g count nothing, the first free
//    slot of PhaseOrder ends the list, a D below 1e-7 counts as 0);
//  - TraceLiq = TraceBulk / (D (1 - F) + F), F the liquid mass fraction;
//  - TraceGas = TraceLiq x PartitionD(e, 29) when the node holds gas (else
//    the old value stays), values below 1e-7 set to 0;
//  - TraceSolid from the volume-weighted mass balance with FLiq(Node) as the
//    liquid fraction, values below 1e-7 set to 0; with a solid fraction of
//    1e-7 or less TraceSolid is left as it is.
// An all-liquid node (NL < 1e-6) gets 0 in solids and gas and its liquid
// holds the node's whole trace elements (TraceLiq = TraceBulk x the node's
// mass over MassLiq), and nothing else happens. Otherwise a node pressure of exactly 0
// first fills the column's pressure profile (PGradient), and with BigD
// enabled (UseBigD(0) false) BigD rewrites PartitionD for the node's
// temperature, pressure, LiqComp(1..15) (oxide wt%, read only by BigD) and
// the molar Mg/(Mg + Fe2+) of its solids (0 without MgO and FeO).
// Unset densities (<= 0.0001) of the node become 1.0 in the arrays.
// A run-time error, more non-liquid mass than total mass, or a bulk density
// of exactly 0 or 1.0 end the call with the report "<text> error in
// subroutine UpdateTrace." (an empty text for the last two), no prompt;
// ErrorFlag is not set and the values already written stay. With
// TrapErrors off a run-time error passes to the caller.
void UpdateTrace(Model& m, int Node, const Array1<double>& LiqComp);

}  // namespace zelvane
