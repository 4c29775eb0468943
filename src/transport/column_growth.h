// Growth (inflation) of the column.
#pragma once

namespace zelvane {

struct Model;

// Grows the column along a linear schedule from its entered length
// (ColumnLengthV) to InflMaxHeight over InflTime, at the model time `Time`
// (s): the node count stays and every node becomes thicker (NewSpacing, cm,
// from OldSpacing). The column as it stands (each node OldSpacing times its
// pending thickness factor thick) keeps its heights below the fill node
// (InflationFillNode of state/field_rules.h: NumNodes, or the centre node
// when only "Fill from center" is selected; with neither button selected
// the magma enters at the top) and is lifted above it by the grown height,
// N x NewSpacing minus its length, which is filled with fresh magma: InflationOxide scaled to 100 %,
// TInflate, HInflate, RhoInflate and InflationTrace, all liquid. The whole
// is cut again into N nodes by volume overlap (as the regridding remaps), so
// every quantity keeps its amount per unit area and a node the magma's
// boundary crosses holds both; the pending thickness factors become 1. A
// node whose top lies in the old pile-top node at or above the pile top
// melts, its solids going into its liquid with their matter. The thermal
// farfield is stretched by NewSpacing / OldSpacing; the magma is booked in
// budget.growth; the bulk is rebuilt and the graphs redrawn. A column at or
// above its maximum height, or whose schedule is not above its length, keeps
// its spacing and nothing else happens.
//
// A run-time error (a zero InflTime, magma oxides summing to 0, an index
// outside the arrays), a farfield interpolation weight outside [0, 1] or a
// farfield temperature outside (0, 2500] K redraws the graphs and reports
// "<text> error in subroutine GrowPile." (an empty text for the two checks)
// without the bulk update; ErrorFlag is not set. With TrapErrors clear a run-time error passes on.
void InflateColumn(Model& model, const double& Time, const double& OldSpacing, double& NewSpacing);

}  // namespace zelvane
