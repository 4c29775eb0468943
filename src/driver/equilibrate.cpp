#include "driver/equilibrate.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/database.h"
#include "driver/node_repair.h"
#include "driver/phase_booking.h"
#include "driver/pile_top.h"
#include "driver/view_node.h"
#include "equilibrium/minimiser.h"
#include "equilibrium/redox.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/viscosity.h"
#include "state/active_phase_set.h"
#include "state/field_store.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/column_budget.h"
#include "transport/regrid.h"
#include "transport/trace_update.h"

namespace zelvane {

namespace {

// The numeric value of a field's text as the run reads it: 0 for a text
// that is not a number.
double FieldValue(const std::string& text) { return ParseNumber(text).value_or(0.0); }

bool Checked(int state) { return state == kChecked; }
bool Unchecked(int state) { return state == kUnchecked; }

// A report that may ask "... Abort?": true when the user stopped the run.
bool ReportWithPrompt(Model& m, const std::string& message) {
  m.sink.ErrorReport(message, m.flags.PauseOnError);
  return m.flags.AbortRun;
}

std::string Itr(const Model& m, int n) {
  return "Itr: " + std::to_string(m.run.Iteration) + " Node: " + std::to_string(n);
}

// The minimiser's assemblage holds the gas.
bool HoldsGas(const EquilibriumState& eq) {
  for (int j = 1; j <= eq.NumStable; ++j)
    if (eq.StablePhase(j) == kGasPhase) return true;
  return false;
}

}  // namespace

NodeSolveInput PrepareNode(const Model& m, int Node) {
  const ColumnState& c = m.col;
  const MainFormFields& mf = m.fields.MainForm;
  NodeSolveInput in;
  in.Node = Node;
  in.T = c.Temperature(Node);
  in.P = c.Pressure(Node);

  if (c.MassGas(Node) > 0.0) {
    const double gasV = c.MassGas(Node) / c.RhoGas(Node);
    in.GasFraction =
        Div(gasV, c.MassLiq(Node) / c.LiqDensity(Node) + gasV + c.MassSolid(Node) / c.SolidDensity(Node));
  }
  in.VolumeBefore = Div(100.0, (1.0 - c.FLiq(Node) - in.GasFraction) * c.SolidDensity(Node) +
                                   c.FLiq(Node) * c.LiqDensity(Node) + in.GasFraction * c.RhoGas(Node));
  in.TargetSBefore = c.STotal(Node) * 100.0;

  const int N = c.NumNodes;
  const bool skipFarfield = Checked(mf.chkSkipFarfield);
  // Which nodes are solved at a held temperature rather than at their
  // entropy, and why:
  // - A top node inside a magma that the mixing re-temperatures each pass
  //   (at least two magma nodes above the pile) is no boundary, and is solved
  //   at its entropy as with its end floating: held, it would take in the
  //   entropy of the gas it gives off, which the mixing spreads over the
  //   magma pass after pass.
  // - The pile-top node under mixing sits at the magma's temperature while
  //   it holds no gas. One that gives off gas is solved at its entropy (also
  //   when its held solve first gives off gas: see Equilibrate): held,
  //   it would take the gas's entropy from nowhere and hand it to the magma.
  const bool topInMixedMagma = m.fields.MiscForm.optionMix && c.TopNode < N - 1;
  const bool pileTopHeld =
      Node == c.TopNode && Node != N && m.fields.MiscForm.optionMix && !(c.MassGas(Node) > 0.0);
  const bool heldOtherwise = (Node == N && skipFarfield && Unchecked(mf.chkTTop) && !topInMixedMagma) ||
                             (Node == 1 && skipFarfield && Unchecked(mf.chkTBottom)) ||
                             Checked(mf.chkConstantT);
  in.HoldTP = pileTopHeld || heldOtherwise;
  in.HeldPileTop = pileTopHeld && !heldOtherwise;
  // Held below a mixed magma, the pile-top node is held at the lower of its
  // own temperature and that of the magma node above it. Conduction from
  // the pile and the liquid rising from it warm it above the magma, and held
  // there it would warm the share of the mix it takes in each pass, heat
  // that the next mixing hands to the magma. A node colder than the magma
  // (crystals dripped from the cooled top) keeps its own temperature, as
  // does the node below a top node that is not mixed (the cooled end).
  if (in.HeldPileTop && topInMixedMagma) in.T = std::min(in.T, c.Temperature(Node + 1));
  return in;
}

void SolveNode(Workspace& ws, const ColumnState& col, const NodeAssemblage& nodes, NodeSolveInput& in) {
  EquilibriumState& eq = ws.eq;
  LiquidState& liq = ws.liq;
  const int n = in.Node;
  eq.TargetS = in.TargetSBefore;

  // The node's bulk as 100 g of liquid components, every one of them its
  // own. A gas holding more H2S than the liquid's free FeO can take as FeS
  // writes a negative Fe2SiO4 (its H2S is 0.5 SiO2 - 0.5 Fe2SiO4 + H2O +
  // FeS): the minimiser takes that bulk, the gas holding the difference.
  // Crystals hold such a bulk as well: a node rich in spinel writes a
  // negative SiO2 (MgAl2O4 is Mg2SiO4 / 2 + Al2O3 - SiO2 / 2), and its warm
  // start from its own crystals leaves the liquid positive. Any other
  // shortfall is reported with the node and the component, and the node
  // still goes to the minimiser on its own bulk.
  for (int k = 1; k <= kNumOxides; ++k) liq.OxideWt(k) = col.BulkOxide(n, k);
  NormalizeOxides(ws, liq.OxideWt);
  OxideMoles(ws, liq.OxideWt, liq.OxMoles);
  const bool pause = ws.flags.PauseOnError;
  ws.flags.PauseOnError = false;
  ws.flags.ErrorFlag = false;
  MolesComponents(ws, liq.OxMoles, liq.LiqMoles);
  ws.flags.PauseOnError = pause;
  if (ws.flags.ErrorFlag) {
    int k = 0;
    for (int c : {zelvane::liq::SiO2, zelvane::liq::Fe2SiO4, zelvane::liq::CaSiO3})
      if (k == 0 && liq.LiqMoles(c) < 0.0) k = c;
    const bool heldByGas = k == zelvane::liq::Fe2SiO4 && col.MassGas(n) > 0.0;
    const bool heldByCrystals = col.MassSolid(n) > 0.0 && nodes.PhaseCount(n) > 0;
    if (!heldByGas && !heldByCrystals) {
      // No negative component: the conversion met a value that is not a
      // number, which its own report has named.
      const SpeciesTable& sp = ws.db.species;
      const std::string what = k > 0 ? sp.SpeciesName(k) + ", (" + sp.SpeciesFormula(k) + ") at " +
                                           FormatNumber(liq.LiqMoles(k), "scientific") + " mol."
                                     : std::string("a value that is not a number.");
      ws.sink.ErrorReport("  Node: " + std::to_string(n) +
                              "  - Oxide concentration too low to make system components: " + what,
                          false);
    }
  }
  for (int k = 1; k <= kNumOxides; ++k) eq.BulkMoles(k) = liq.LiqMoles(k);

  // The warm start of its last accepted minimisation.
  eq.NumStable = nodes.PhaseCount(n);
  for (int j = 1; j <= kSolutionSize; ++j) eq.Nsave(j) = nodes.Xstable(n, j);
  for (int j = 1; j <= kMaxAssemblage; ++j) eq.StablePhase(j) = nodes.PhaseList(n, j);
  eq.SysMass = 100.0;

  eq.HoldTP = in.HoldTP;
  eq.FixedSMode = !in.HoldTP;

  ws.flags.ErrorFlag = false;
  eq.ResultRefused = false;
  eq.CurrentNode = n;
  ws.stablePhases(ws, in.T, in.P, false);
}

NodeVerdict AcceptNode(Model& m, PassState& pass, const NodeSolveInput& in) {
  const EquilibriumState& eq = m.ws.eq;
  const PhaseState& ph = m.ws.phase;
  const int n = in.Node;
  auto problem = [&] { pass.ProblemNode[static_cast<std::size_t>(n)] = true; };

  // 1. The minimiser failed. A result flagged only for a phase beyond the
  //    booking limits is no failed minimisation: tests 3 and 4 give the
  //    verdict of that phase, and the run of failures goes on uncounted.
  auto failedMinimisation = [&] {
    ++pass.ProblemNodeCount;
    problem();
    if (ReportWithPrompt(m, Itr(m, n) + " - Error returned from minimization.")) return NodeVerdict::Stop;
    m.flags.ErrorFlag = false;
    if (pass.ProblemNodeCount > 3) {
      if (ReportWithPrompt(m, "4 problem nodes in a row.")) return NodeVerdict::Stop;
      m.flags.ErrorFlag = false;
    }
    return NodeVerdict::Rejected;
  };
  const bool refusedResult = m.flags.ErrorFlag && eq.ResultRefused;
  if (m.flags.ErrorFlag && !refusedResult) return failedMinimisation();

  // 2. The entropy missed its target.
  if (eq.FixedSMode) {
    const double d = eq.TargetS - in.TargetSBefore;
    if (std::fabs(d) > 10.0) {
      const std::string head = "Irt: " + std::to_string(m.run.Iteration) + "  Node: " + std::to_string(n);
      if (FieldValue(m.fields.MiscForm.tbInput(8)) > std::fabs(d)) {
        m.sink.ErrorReport(head + "  - Allowable Entropy error = " + FormatNumber(d, "fixed") + " J/C",
                           false);
      } else {
        problem();
        if (ReportWithPrompt(m, head + "  - Entropy error = " + FormatNumber(d, "fixed") +
                                    " J/C, is outside limit... equilibration skipped"))
          return NodeVerdict::Stop;
        return NodeVerdict::Rejected;
      }
    }
  }

  // 3. A phase of the assemblage far from equilibrium.
  for (int i = 1; i <= eq.NumStable; ++i) {
    const int p = eq.StablePhase(i);
    if (std::fabs(ph.PhaseAffinity(p)) >= BookedResultLimits::present) {
      if (ReportWithPrompt(m, Itr(m, n) + "  " + m.db.phases.PhaseName(p) + " - not equilibrated"))
        return NodeVerdict::Stop;
      problem();
      m.flags.ErrorFlag = false;
      return NodeVerdict::Rejected;
    }
  }

  // 4. A saturated phase left out.
  for (int p = 1; p <= kNumPhases; ++p) {
    if (m.settings.thermo.Excluded(p) || !(ph.PhaseAffinity(p) < BookedResultLimits::leftOut)) continue;
    problem();
    if (ReportWithPrompt(
            m, Itr(m, n) + "  - Not equilibrated with saturated phase: " + m.db.phases.PhaseName(p)))
      return NodeVerdict::Stop;
    m.flags.ErrorFlag = false;
    return NodeVerdict::Rejected;
  }
  // A refused result that these tests pass (a phase the minimiser tested and
  // the run excludes): rejected as the failed minimisation it was flagged as.
  if (refusedResult) return failedMinimisation();
  return NodeVerdict::Accepted;
}

void BookNode(Model& m, PassState& pass, const NodeSolveInput& in) {
  ColumnState& c = m.col;
  NodeAssemblage& a = m.nodes;
  Workspace& ws = m.ws;
  EquilibriumState& eq = ws.eq;
  const int n = in.Node;

  // 1. The warm start of the next pass (before UpdatePhases clears the gas).
  for (int j = 1; j <= kSolutionSize; ++j) a.Xstable(n, j) = eq.Nsave(j);
  a.PhaseCount(n) = eq.NumStable;
  for (int j = 1; j <= kMaxAssemblage; ++j) a.PhaseList(n, j) = eq.StablePhase(j);
  pass.ProblemNodeCount = 0;

  // 2 - 5. Temperature, liquid fraction, entropy, the first solids.
  c.Temperature(n) = m.run.CurrentT;
  c.FLiq(n) = Div(eq.SysV, eq.TargetV);
  c.STotal(n) = Div(eq.TargetS, eq.SysMass);
  if (c.FLiq(n) < 1.0 && c.GridPoint(n) == 0.0) c.GridPoint(n) = n * c.NodeSpacing;

  // 6. Phases and gas.
  //    A gas of less than 1e-7 g is not booked as gas: its matter stays
  //    with the crystals or the liquid, where the books follow it.
  c.SGas(n) = 0.0;
  c.RhoGas(n) = 1.0;
  c.MassGas(n) = 0.0;
  UpdatePhases(m, n, 1e-7);

  // 7, 8. Liquid and solid compositions and masses.
  Array1<double>& liquid = pass.LiquidWt;
  Array1<double>& solid = pass.SolidWt;
  BookLiquidAndSolid(m, n, liquid, solid);

  // 9, 10. Oxygen fugacity and viscosity of the liquid.
  FeRedox(ws, m.run.CurrentT, m.run.CurrentP, "Get LogfO2", liquid, c.LogFO2(n));
  double lnEta = 0.0;
  LiquidViscosity(ws, liquid, c.Temperature(n), lnEta, pass.ViscosityModel);
  if (lnEta != 0.0) c.LiqViscosity(n) = Exp(lnEta);

  // 11, 12. Densities and entropies of liquid and solids.
  c.LiqDensity(n) = Div(c.MassLiq(n), eq.SysV);
  c.SLiq(n) = Div(eq.SysS, c.MassLiq(n));
  if (c.MassSolid(n) > 0.0001) {
    BookSolidDensityAndEntropy(m, n);
  } else {
    BookAllLiquid(m, n, liquid, solid);
  }
  //    The node's volume is what its liquid, crystals and gas fill.
  c.FLiq(n) = BookedLiquidFraction(c, n);

  // 13, 14. A node of 100 g, whose thickness takes the whole change of its
  //         volume: a column of fixed cross-section, so that the node keeps
  //         its mass per unit area. The masses of the result add up to its
  //         100 g of oxides only to the rounding of the components' molar
  //         masses: scaled to 100 g, their entropies per gram take the
  //         inverse scale, so that the node keeps the minimiser's entropy,
  //         and its entropy per gram is theirs by mass.
  eq.SysMass = c.MassLiq(n) + c.MassGas(n) + c.MassSolid(n);
  const double scale = Div(100.0, eq.SysMass);
  c.MassGas(n) *= scale;
  c.MassLiq(n) *= scale;
  c.MassSolid(n) *= scale;
  if (in.VolumeBefore != 0.0) c.dVCorrection(n) *= Div(BookedVolume(c, n), in.VolumeBefore);
  c.PendingThickness(n) = c.dVCorrection(n);
  c.SLiq(n) /= scale;
  c.SSolid(n) /= scale;
  c.SGas(n) /= scale;
  c.STotal(n) = 0.01 * (c.SLiq(n) * c.MassLiq(n) + c.SSolid(n) * c.MassSolid(n) + c.SGas(n) * c.MassGas(n));

  // 15. Trace elements with the liquid's composition.
  UpdateTrace(m, n, liquid);
}

void AdvanceBottom(Model& m) {
  if (!Unchecked(m.fields.MainForm.chkSkipCompaction) || !m.fields.MainForm.optionCompact) return;
  const double minLiquid = FieldValue(m.fields.CompactForm.txtbxInput(1));
  const int first = m.run.BottomNode, last = m.col.TopNode;
  for (int i = first; i <= last; ++i) {
    if (m.col.FLiq(i) < minLiquid && i == m.run.BottomNode && i < m.col.NumNodes) m.run.BottomNode = i + 1;
  }
}

void RepairNodes(Model& m, const PassState& pass) {
  ColumnState& c = m.col;
  const int N = c.NumNodes;
  auto bad = [&](int n) { return static_cast<bool>(pass.ProblemNode[static_cast<std::size_t>(n)]); };
  auto node = [](int n) { return "  Node: " + std::to_string(n); };
  Array1<double>& dv = c.dVCorrection;

  if (bad(1)) {
    if (!bad(2) && !bad(3)) {
      Extrapolate(m, 1);
      dv(1) = 2.0 * dv(2) - dv(3);
      m.sink.Notice(node(1) + "  Extrapolated from adjacent nodes");
    } else {
      m.sink.Notice(node(1) + "  Unable to extrapolate from surrounding nodes");
    }
  }
  if (bad(N)) {
    if (!bad(N - 1) && !bad(N - 2)) {
      Extrapolate(m, N);
      dv(N) = 2.0 * dv(N - 1) - dv(N - 2);
      m.sink.Notice(node(N) + "  Extrapolated from adjacent nodes");
    } else {
      m.sink.Notice(node(N) + "  Unable to extrapolate from surrounding nodes");
    }
  }
  for (int i = 2; i <= N - 1; ++i) {
    if (!bad(i)) continue;
    if (!bad(i - 1) && !bad(i + 1)) {
      Interpolate(m, i);
      dv(i) = 0.5 * (dv(i - 1) + dv(i + 1));
      m.sink.Notice(node(i) + "  Interpolated between adjacent nodes");
    } else {
      m.sink.Notice(node(i) + "  Unable to interpolate between surrounding nodes");
    }
  }
  m.host().RedrawGraphs();
}

void Equilibrate(Model& m) { Equilibrate(m, DefaultPileTopProcesses()); }

void Equilibrate(Model& m, const PileTopProcesses& processes) {
  ColumnState& c = m.col;
  const MainFormFields& mf = m.fields.MainForm;
  try {
    PassState pass;
    pass.ProblemNode.assign(static_cast<std::size_t>(c.NumNodes) + 1, false);
    pass.LiquidWt.Resize(Bounds(1, kNumOxides));
    pass.SolidWt.Resize(Bounds(1, kNumOxides));
    // Each node's thickness factor starts from the volume change its node
    // has had since the grid was last cut (1.0 for none).
    for (int i = 1; i <= c.NumNodes; ++i) c.dVCorrection(i) = ThicknessFactor(c, i);

    const int last = c.NumNodes;
    for (int Node = m.run.BottomNode; Node <= last; ++Node) {
      m.flags.PauseOnError = Checked(mf.chkPauseOnError);

      // Too little liquid: nothing of the node changes.
      if (c.FLiq(Node) <= FieldValue(m.fields.MiscForm.tbInput(10))) {
        m.sink.ErrorReport(
            "  Node: " + std::to_string(Node) + "  - F(liq) below limit, equilibration skipped", false);
        continue;
      }
      m.host().SetModuleText("Finding stable assemblage...");

      // With settling or drip the magma between the pile and the top node
      // is passed over.
      const bool pileTopProcess = m.fields.MiscForm.optionBottomAccum || m.fields.MiscForm.OptionDrip;
      if (pileTopProcess && c.TopNode < c.NumNodes - 2 && Node > c.TopNode) Node = c.NumNodes;

      NodeSolveInput in = PrepareNode(m, Node);
      m.run.CurrentNode = Node;
      m.run.CurrentT = in.T;
      m.run.CurrentP = in.P;
      SolveNode(m.ws, c, m.nodes, in);
      // A held pile-top node that gives off gas is solved again at its
      // entropy: held, it would take the gas's entropy from nowhere.
      if (in.HeldPileTop && !m.flags.ErrorFlag && HoldsGas(m.ws.eq)) {
        in = PrepareNode(m, Node);
        in.HoldTP = in.HeldPileTop = false;
        in.T = c.Temperature(Node);
        m.run.CurrentT = in.T;
        SolveNode(m.ws, c, m.nodes, in);
      }
      m.run.CurrentT = in.T;
      m.host().Yield();
      if (m.flags.AbortRun) return;

      const NodeVerdict verdict = AcceptNode(m, pass, in);
      if (verdict == NodeVerdict::Stop) return;
      if (verdict == NodeVerdict::Accepted) {
        BookNode(m, pass, in);
        // A step of the booking (fugacity, viscosity, trace elements) that
        // flagged a failure has reported what it could; the node stays
        // booked, and the flag is told before the pass clears it.
        if (m.flags.ErrorFlag) {
          m.sink.ErrorReport(
              Itr(m, Node) + "  - a step of the node's booking failed; the node is booked without it.",
              false);
          m.flags.ErrorFlag = false;
        }
        if (!PileTopActions(m, processes, Node)) return;
        m.ws.eq.HoldTP = false;
        m.ws.eq.FixedSMode = true;
      }

      m.flags.ErrorFlag = false;
      m.host().RedrawGraphs();
      if (m.fields.ViewNodeForm.ViewedNode == Node) UpdateViewNode(m);
    }

    if (Unchecked(mf.chkSkipInterpolate) && c.NumNodes > 3) RepairNodes(m, pass);
    AdvanceBottom(m);
    if (Unchecked(mf.chkSkipVolumeCorrection)) AdjustNodes(m, c.dVCorrection, c.TopNode);
    // The grid is cut again (or, with the correction skipped, stays as it
    // was): no change of thickness is pending any more.
    for (int i = 1; i <= c.NumNodes; ++i) c.PendingThickness(i) = 1.0;
  } catch (const std::exception& e) {
    m.sink.ErrorReport(SubroutineError(e, "Equilibrate"), false);
  }
}

}  // namespace zelvane
