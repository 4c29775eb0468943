/*
 * Sums pressure downward through the column and locates the top of the crystal pile, both in place
 * on the model's column state.
 */
#include "driver/column_profile.h"

#include "files/text_forms.h"
#include "state/model.h"

namespace zelvane {

void PGradient(Model& m) {
  ColumnState& c = m.col;
  const int N = c.NumNodes;
  c.Pressure(N) = m.settings.boundary.PressureTop;
  for (int i = N - 1; i >= 1; --i) {
    const int j = i + 1;
    if (c.LiqDensity(j) == 0.0) c.LiqDensity(j) = 27.0;
    if (c.FLiq(j) == 0.0 && c.SolidDensity(j) == 0.0) c.SolidDensity(j) = 27.0;
    // With FLiq 0.25, densities 28 solid and 26 liquid and spacing 100, the step adds 27.5 x 100 x
    // 9.8e-05 = 0.2695.
    c.Pressure(i) = c.Pressure(j) + ((1.0 - c.FLiq(j)) * c.SolidDensity(j) + c.LiqDensity(j) * c.FLiq(j)) *
                                        c.NodeSpacing * 9.8e-05;
  }
}

void FindPileTop(Model& m, int& TopNode) {
  ColumnState& c = m.col;
  const int N = c.NumNodes;
  // Solid above a gap is ignored: with solid in nodes 1 to 3 and 5, k stops at 4 and TopNode is 3.
  int k = 1;
  while (k <= N && c.MassSolid(k) > 0.0) ++k;
  if (k > N)
    TopNode = N;
  else if (k > 1)
    TopNode = k - 1;
  else
    TopNode = 1;

  if (m.fields.MainForm.optionInfiltrate) {
    c.PileTop = TopNode * c.NodeSpacing;
  } else {
    const double bottom = (TopNode - 1) * c.NodeSpacing, top = TopNode * c.NodeSpacing;
    if (c.PileTop < bottom)
      c.PileTop = bottom;
    else if (c.PileTop > top)
      c.PileTop = top;
  }
  m.fields.MainForm.lblPileTop = FormatNumber(c.PileTop / 100.0, "fixed");
  m.fields.MainForm.lblTopNode = std::to_string(TopNode);
  m.host().RefreshRunLabels();
}

}  // namespace zelvane
