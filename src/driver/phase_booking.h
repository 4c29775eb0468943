// Booking the result of a node's minimisation into the column arrays.
#pragma once

#include "state/bounded_array.h"

namespace zelvane {

struct ColumnState;
struct Model;

// Books the last minimisation of the model's workspace (ws.eq: NumStable,
// StablePhase, Nsave, SolidMoles; ws.phase: PhaseS, PhaseV of the gas) into
// node `Node` (1..NumNodes); call it right after the minimisation.
//  - PhaseMass(Node, 1..10): mass of each solid phase (g per 100 g of node)
//    in its slot of PhaseOrder, cumulative over the slots. A phase keeps the
//    slot of its first appearance in any node; a new phase takes the first
//    free slot; the gas takes none. A phase that finds no slot (an eleventh
//    distinct phase) is not booked and is reported through the event sink,
//    once until PhaseOrder is next emptied.
//  - PhaseComp(Node, 1..13): mol% of end-member 1 of phases 1..13 (spinel:
//    (cmt + mgcmt) / (cmt + mgcmt + spn + hrcn)), 0 for a phase not present.
//  - Gas: the species the result holds above zero, unless together they
//    weigh less than `minGasMass` g: GasCompMass(Node, j) in wt% of the gas,
//    MassGas, SGas per gram of gas, RhoGas (1.0 without gas); their
//    positions of Nsave are zeroed and their liquid components taken out of
//    SolidMoles (a residue of that subtraction within rounding is cleared,
//    the solids' own negative entries stay). A species at or below zero, or
//    a gas too small to keep, keeps its position of Nsave and its matter in
//    SolidMoles: it is booked with the crystals (or the liquid of a node
//    booked all liquid), its volume and entropy too. A caller that keeps
//    Nsave as the node's warm start copies it first.
//  - ws.eq.PhaseWt(p): mass of every phase of the result.
// Nsave is walked with the end-member counts the minimiser used
// (NumEndMembers(ws, p)); Liquid2 takes 15 positions and books no mass.
// A node with FLiq(Node) >= 1 only gets PhaseMass, PhaseComp and GasCompMass
// cleared. A zero divisor of the spinel index or of the gas density skips
// that quotient only. Any other run-time error ends the booking where it
// happens with the report "<text> error in subroutine UpdatePhases." (no
// prompt, ErrorFlag untouched).
void UpdatePhases(Model& m, int Node, double minGasMass = 0.0);

// Books the liquid and solid of the last minimisation into node `Node`:
// `liquid` and `solid` (1..15, caller's storage) receive the oxide wt% of
// Nsave and of SolidMoles, copied into LiqOxide and SolidOxide; MassLiq and
// MassSolid are their masses in g, as the oxides weigh them.
void BookLiquidAndSolid(Model& m, int Node, Array1<double>& liquid, Array1<double>& solid);

// The density and entropy of the solids of node `Node` from the last
// minimisation, once its liquid, solids and gas are booked (masses in the
// frame of the minimised system): the volume and entropy of their own
// phases, each end-member's partial molar volume and entropy times its
// amount over the phases of the result other than the booked gas, however
// little of them there is.
void BookSolidDensityAndEntropy(Model& m, int Node);

// Books node `Node` as all liquid (and its gas) when the last minimisation
// left it no crystals to speak of: the liquid is the minimiser's
// (`liquid`, wt%), with the crystals below the threshold (`solid`, MassSolid
// g, in wt% or, when it could not be scaled to 100, in g) melted into it by
// mass, and it takes the liquid's volume and entropy (SysV, SysS) and those
// of the crystals' own phases. The gas stays booked as gas; FLiq is the
// liquid's share of the volume.
void BookAllLiquid(Model& m, int Node, const Array1<double>& liquid, const Array1<double>& solid);

// The volume (J/bar) node `Node`'s liquid, crystals and gas fill at their
// booked masses and densities (a part of no mass fills none).
double BookedVolume(const ColumnState& c, int Node);

// The liquid's share of that volume: the node's FLiq once it is booked.
double BookedLiquidFraction(const ColumnState& c, int Node);

// The mass of slot s alone of node n (g per 100 g): PhaseMass(n, s) minus
// PhaseMass(n, s - 1), or PhaseMass(n, 1) for slot 1.
double SlotMass(const ColumnState& col, int n, int s);

}  // namespace zelvane
