// Adiabatic mixing of the magma above the crystal pile.
#pragma once

namespace zelvane {

struct Model;

// Homogenises the magma above the pile. The magma nodes TopNode + 1..N
// (with their crystals and gas dissolved: they enter with all they hold)
// and the liquid of the part of the pile-top node above the pile top are
// mixed into one composition of 15 oxides and 40 trace elements, each by its
// mass per unit area (MassPerAreaPerGram: the node's thickness factor
// counts). The part above the pile top, a fraction f of the node's height,
// is taken as all liquid: the share f / FLiq of the node's liquid (at most
// all of it), which it trades for as much of the mix, so that its liquid
// becomes LiqOxide += share x (X - LiqOxide). Every magma node becomes
// wholly liquid with the mix (MassLiq 100, no solid, no gas) and keeps its
// mass per unit area: its PendingThickness becomes that of its new volume.
// Each magma node then gets the temperature at which its liquid, at the
// node's own pressure, has the specific entropy SMix (J/K per g), found by
// FindMinimum on |0.01 SysS - SMix| from the node's own temperature (at most
// 200 calls, done below 1e-5), with its liquid density, heat capacity and
// viscosity there; SLiq = STotal = SMix. UpdateBulk(TopNode, N) follows, the
// graphs are redrawn and "  Magma mixing completed." goes to the event-log
// window only. The module box shows "Adiabatic mix magma..." at every call.
//
// SMix is the caller's variable: a value of exactly 0 asks for the entropy
// per gram of everything mixed, which it then receives: the STotal of the
// magma nodes and the SLiq of the liquid traded at the pile top, by mass
// per unit area. The liquid the pile-top node takes back comes at SMix
// (its SLiq += share x (SMix - SLiq), its STotal following in UpdateBulk),
// so the exchange keeps the entropy of the magma and the traded liquid.
// With fewer than two magma nodes nothing else happens. The warm starts, the
// solids' and gas's entropies, phase masses, gas species, solid composition
// and LogFO2 are left as they were. The liquid working sets of the workspace,
// its system totals and ws.search.MixMagma are overwritten; CurrentT and
// CurrentP hold the last node worked on.
//
// Failure leaves the column as it was at entry (PileTop, TopNode, nodes
// TopNode..N with their warm starts) and SMix as the caller passed it:
//  - a run-time error (a TopNode of 0 or another index outside the arrays, a
//    division by zero) or a negative liquid volume is reported as
//    "<text> error in subroutine MixMagma." without prompt, ErrorFlag clear;
//  - ErrorFlag set by the liquid routines (a composition that makes no
//    liquid components, a failed evaluation) ends the call without a message
//    of its own and stays set for the caller to report.
// The one yield is once per search pass; AbortRun is not tested here.
void MixMagma(Model& m, double& SMix);

}  // namespace zelvane
