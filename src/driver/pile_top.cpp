#include "driver/pile_top.h"

#include <algorithm>
#include <string>

#include "driver/magma_mixing.h"
#include "driver/phase_booking.h"
#include "files/text_forms.h"
#include "state/field_store.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/column_budget.h"
#include "transport/drip.h"
#include "transport/settling.h"

namespace zelvane {

namespace {

void ShowPileTop(Model& m) {
  m.fields.MainForm.lblPileTop = FormatNumber(m.col.PileTop / 100, "fixed");
  m.fields.MainForm.lblTopNode = std::to_string(m.col.TopNode);
  m.host().RefreshRunLabels();
}

// Mixes the magma above the pile at SMix. The mixing leaves each magma
// node's thickness factor true to its new volume (its mass per unit area
// kept), and the pile-top node's, whose gas above the pile top it trades
// for liquid; the regridding takes the pending factors of the nodes from
// `from` (or the pile-top node, if lower) up, so that the factor a node's
// own equilibration booked is kept too.
bool MixWithThicknessFactors(Model& m, const PileTopProcesses& p, int from, double& SMix) {
  ColumnState& c = m.col;
  if (!MixAbovePile(m, p, SMix)) return false;
  for (int i = std::max(1, std::min(from, c.TopNode)); i <= c.NumNodes; ++i)
    c.dVCorrection(i) = ThicknessFactor(c, i);
  return true;
}

}  // namespace

double DripLiquidFraction(const ColumnState& c, int n) {
  // A node without crystals is all liquid, whatever its booked volume
  // fraction says: it has nothing to drip.
  if (!(c.MassSolid(n) > 0.0)) return 1.0;
  if (!(c.MassGas(n) > 0.0)) return c.FLiq(n);
  const double V = NodeVolume(c, n);
  const double gas = V > 0.0 ? c.MassGas(n) / CountedDensity(c.RhoGas(n)) / V : 0.0;
  return gas < 1.0 ? c.FLiq(n) / (1.0 - gas) : 1.0;
}

PileTopProcesses DefaultPileTopProcesses() {
  PileTopProcesses p;
  p.MakeCumulate = [](Model& m, int Node, int& TopNode) {
    MakeCumulate(m, Node, m.settings.boundary.FLiqAccum, TopNode);
  };
  p.Drip = [](Model& m, int& TopNode) { Drip(m, TopNode); };
  p.MixMagma = [](Model& m, double& SMix) { MixMagma(m, SMix); };
  return p;
}

bool MixAbovePile(Model& m, const PileTopProcesses& p, double& SMix) {
  if (!p.MixMagma) return true;
  p.MixMagma(m, SMix);
  return !m.sink.StopAfterFailure("Itr: " + std::to_string(m.run.Iteration) +
                                  " - Error returned from magma mixing.");
}

bool PileTopActions(Model& m, const PileTopProcesses& p, int n) {
  ColumnState& c = m.col;
  const MiscFormFields& misc = m.fields.MiscForm;
  const int N = c.NumNodes;
  const bool settling = misc.optionBottomAccum, drip = misc.OptionDrip, mixing = misc.optionMix;
  const bool compaction = m.fields.MainForm.optionCompact;
  const double dz = c.NodeSpacing;

  // 1. Crystals of the top node settle onto the pile.
  if (c.TopNode < N - 2 && n == N && settling) {
    const int oldTopNode = c.TopNode;
    m.fields.MainForm.lblLastAddition = std::to_string(m.run.Iteration);
    m.host().RefreshRunLabels();
    if (c.MassSolid(n) > 0.0 && p.MakeCumulate) p.MakeCumulate(m, N, c.TopNode);
    if (mixing) {
      // The magma mixes at its mean entropy by mass (a mixing entropy of
      // 0), as after a drip: the top node, which has just traded its
      // crystals for the hotter pore liquid of the pile-top node, does not
      // stand for the magma below it.
      double SMix = 0.0;
      if (!MixWithThicknessFactors(m, p, oldTopNode + 1, SMix)) return false;
    }
  } else if (DripLiquidFraction(c, n) < ParseNumber(misc.tbInput(13).Text()).value_or(0.0) &&
             c.TopNode < N - 2 && n == N && drip) {
    // 2. The top node drips onto the pile. A drip that failed has left the
    //    column as it was, its pile top too: the node's phases are booked
    //    only where it fell.
    const int before = c.TopNode;
    if (p.Drip) p.Drip(m, c.TopNode);
    if (c.TopNode != before) UpdatePhases(m, c.TopNode);
    m.run.TopNodeEntropy = 0.0;
    if (mixing) {
      double SMix = 0.0;
      if (!MixWithThicknessFactors(m, p, c.TopNode + 1, SMix)) return false;
    }
  }

  // 3. The pile top inside the pile-top node.
  if (c.TopNode < N && n == c.TopNode && settling && compaction) {
    c.PileTop = (n - 1) * dz + Div(dz * (1.0 - c.FLiq(n)), 1.0 - m.settings.boundary.FLiqAccum);
    ShowPileTop(m);
  }

  // 4. A node above the pile that has grown solids becomes the pile top.
  if (c.MassSolid(n) > 0.1 && n == c.TopNode + 1 && compaction &&
      m.fields.InflationForm.chkInflate != kChecked) {
    c.TopNode = n;
    c.PileTop = n * dz;
    ShowPileTop(m);
  }

  // 5. A pile-top node without solids hands the pile top down.
  if (c.MassSolid(n) < 0.001 && n == c.TopNode) {
    if (n > 1) {
      c.TopNode = c.TopNode - 1;
      c.PileTop = c.TopNode * dz;
    } else {
      c.PileTop = 0.0;
    }
  }
  return true;
}

}  // namespace zelvane
