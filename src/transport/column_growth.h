// Growth (inflation) of the column.
#pragma once

namespace zelvane {

struct Model;

// Grows the column along a linear schedule from its entered length
// (ColumnLengthV) to InflMaxHeight over InflTime, at the model time `Time`
// (s): the node count stays, every node becomes thicker (NewSpacing, cm,
// from OldSpacing), the node states are resampled onto the stretched grid by
// linear interpolation (from the bottom below the fill node, from the top
// above it), the thermal farfield is stretched the same way, and the nodes
// at the fill point (InflationForm.optFillTop: the top; optFillCenter: the
// centre) become fresh magma of the inflation composition. The bulk is then
// rebuilt and the graphs redrawn. A column at or above its maximum height
// keeps its spacing and nothing else happens.
//
// A run-time error (a zero InflTime, an index outside the arrays), an
// interpolation weight outside [0, 1] or a farfield temperature outside
// (0, 2500] K redraws the graphs and reports "<text> error in subroutine
// GrowPile." (an empty text for the two checks) without the bulk update;
// ErrorFlag is not set. With TrapErrors clear a run-time error passes on.
void InflateColumn(Model& model, const double& Time, const double& OldSpacing, double& NewSpacing);

// The fill node: NumNodes for a top fill, else NumNodes / 2 rounded to the
// nearest whole number (halves to even).
int InflationFillNode(const Model& model);

}  // namespace zelvane
