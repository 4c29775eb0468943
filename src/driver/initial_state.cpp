#include "driver/initial_state.h"

#include <cmath>
#include <string>

#include "database/database.h"
#include "driver/column_profile.h"
#include "driver/phase_booking.h"
#include "driver/view_node.h"
#include "equilibrium/redox.h"
#include "files/output_file.h"
#include "files/setup_file.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "phasemodels/viscosity.h"
#include "state/field_rules.h"
#include "state/model.h"
#include "state/run_labels.h"
#include "state/sys_error.h"
#include "transport/bulk_properties.h"
#include "transport/trace_update.h"

namespace zelvane {

namespace {

const std::string kModule = "Finding initial assemblage...";
const char* const kLineBreak = "\r\n";

// Molar Mg number of node n's row of an oxide table; 0 without MgO and FeO.
double MgNumber(const Model& m, const Array2<double>& oxides, int n) {
  return MgNumberOf(oxides(n, kMgO), oxides(n, kFeO), m.db.species.OxideMW);
}

// The enthalpy of the liquid's moles at T: standard states, then the liquid.
double LiquidEnthalpy(Workspace& ws, double T, double P) {
  ws.gibbs(ws, T, P, P);
  u_Liquid(ws, 0, ws.liq.XLiq, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, T, P);
  double H = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) H += ws.liq.LiqMoles(k) * ws.liq.LiqH(k);
  return H;
}

// Records why the start failed at node n, for the command's closing
// message, and tells it in the event log.
void RecordFailure(Model& m, int n, const std::string& cause) {
  m.run.InitialFailure = "Node: " + std::to_string(n) + ", " + cause;
  m.sink.ErrorReport("Find Init. Eq. failed at node " + std::to_string(n) + ": " + cause, false);
}

// The first liquid component of n(1..15) below zero, 0 for none.
int NegativeComponent(const Array1<double>& n) {
  for (int k = 1; k <= kNumOxides; ++k)
    if (n(k) < 0.0) return k;
  return 0;
}

// "<component> at <mol> mol" of liquid component k of n.
std::string ComponentAmount(const Model& m, const Array1<double>& n, int k) {
  return UnpaddedText(m.db.species.LiqComponentName(k)) + " at " + FormatNumber(n(k), "scientific") + " mol";
}

void MinimisationFailure(Model& m, int n, const std::string& status) {
  RecordFailure(m, n, status.substr(status.find_first_not_of(' ')));
  m.host().SetStatusText("Itr: " + std::to_string(m.run.Iteration) + " Node: " + std::to_string(n) + status);
  m.host().ShowMessage("Error in minimization, node: " + std::to_string(n) + ", aborting..." + kLineBreak +
                           "Modify input values",
                       MessageIcon::None);
  m.flags.ErrorFlag = true;
}

// Step 2: node n as an all-liquid magma of its entered bulk. False when the
// procedure ends (the failure told and flagged as the table says).
bool AllLiquidNode(Model& m, int n) {
  ColumnState& c = m.col;
  Workspace& ws = m.ws;
  EquilibriumState& eq = ws.eq;
  LiquidState& liq = ws.liq;

  c.Temperature(n) = c.InitialTemperature(n);
  const double T = c.Temperature(n);
  if (!(T > 573.14 && T <= 2773.14)) {
    m.host().ShowMessage("Ndde: " + std::to_string(n) + ", temperatures not set or out of range!!" +
                             "  Check that bulk compositons and temepratures have been set correctly." +
                             kLineBreak + "    .....aborting calculation.",
                         MessageIcon::Exclamation);
    m.flags.ErrorFlag = true;
    return false;
  }
  c.FLiq(n) = 1.0;
  c.MassLiq(n) = 100.0;
  for (int k = 1; k <= kNumOxides; ++k) {
    c.BulkOxide(n, k) = c.LiqOxide(n, k) = c.InputBulkOxide(n, k);
    liq.OxideWt(k) = c.InputBulkOxide(n, k);
  }
  m.run.CurrentT = T;
  m.run.CurrentP = c.Pressure(n);
  const double P = m.run.CurrentP;
  m.flags.ErrorFlag = false;

  // The entered composition as typed: a component below zero only by the
  // rounding of its oxides is taken at zero.
  TypedComponents(ws, liq.OxideWt, true, liq.OxMoles, liq.LiqMoles);
  // The node holds 100 g: its bulk and liquid are the entered composition
  // scaled to 100 wt%, as the liquid evaluated here is (a composition
  // entered with a sum of 98.67 would otherwise be reported as a bulk mass
  // error at every bulk update of the node).
  for (int k = 1; k <= kNumOxides; ++k) c.BulkOxide(n, k) = c.LiqOxide(n, k) = liq.OxideWt(k);
  // A negative component (the bulk cannot be written as a liquid): the
  // start ends, saying which node and which component.
  if (const int k = NegativeComponent(liq.LiqMoles); m.flags.ErrorFlag || k > 0) {
    const std::string cause = "Problem making system components: " +
                              (k > 0 ? ComponentAmount(m, liq.LiqMoles, k) : std::string("not a number"));
    RecordFailure(m, n, cause);
    m.flags.ErrorFlag = true;
    m.host().RedrawGraphs();
    m.host().AskOkCancel("Problem making system components - aborting..." + std::string(kLineBreak) +
                             "Node: " + std::to_string(n) + ", " + cause,
                         MessageIcon::Exclamation);
    return false;
  }
  MoleFractions(ws, liq.LiqMoles, liq.XLiq, kNumOxides);
  if (m.flags.ErrorFlag) return false;

  ws.gibbs(ws, T, P, P);
  u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);
  eq.SysG = eq.SysV = eq.SysS = eq.SysH = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) {
    eq.SysG += liq.LiqMoles(k) * liq.MuLiq(k);
    eq.SysV += liq.LiqMoles(k) * ws.ss.LiqV(k);
    eq.SysS += liq.LiqMoles(k) * liq.LiqS(k);
    eq.SysH += liq.LiqMoles(k) * liq.LiqH(k);
  }
  c.LiqDensity(n) = Div(100.0, eq.SysV);
  c.SLiq(n) = 0.01 * eq.SysS;
  c.STotal(n) = c.SLiq(n);

  // Heat capacity by a central difference of 0.1 K, then the working set
  // back at the node's own temperature.
  const double H1 = LiquidEnthalpy(ws, T - 0.1, P);
  const double H2 = LiquidEnthalpy(ws, T + 0.1, P);
  eq.LiqCp = (H2 - H1) / 0.2;
  eq.SysCp = eq.LiqCp;
  LiquidEnthalpy(ws, T, P);
  c.CpBulk(n) = 0.01 * eq.LiqCp;
  if (n == c.NumNodes) m.run.TopNodeEntropy = eq.SysS;

  double lnEta = 0.0;
  std::string model;
  LiquidViscosity(ws, liq.OxideWt, c.Temperature(n), lnEta, model);
  if (lnEta != 0.0) c.LiqViscosity(n) = Exp(lnEta);

  for (int e = 1; e <= kNumTrace; ++e) {
    if (!(c.TraceBulkInit(n, e) > 0.0)) {
      m.host().ShowMessage("A trace element at node " + std::to_string(n) + " is <= 0." + kLineBreak +
                               "Check that all trace elments have been set correctly!",
                           MessageIcon::Exclamation);
      m.host().ShowBulkDialog();
      m.flags.ErrorFlag = true;
      return false;
    }
    c.TraceBulk(n, e) = c.TraceLiq(n, e) = c.TraceBulkInit(n, e);
  }
  return true;
}

}  // namespace

std::string InitialNodeRefusal(const Model& m) {
  const Workspace& ws = m.ws;
  const EquilibriumState& eq = ws.eq;
  // The minimiser reported its failure in the event log as it flagged it.
  if (m.flags.ErrorFlag) return "  Phase not equilibrated: error returned from minimization";
  for (int i = 1; i <= eq.NumStable; ++i) {
    const int ph = eq.StablePhase(i);
    if (std::fabs(ws.phase.PhaseAffinity(ph)) >= 100.0)
      return "  Phase not equilibrated: " + m.db.phases.PhaseName(ph) + " at " +
             FormatNumber(ws.phase.PhaseAffinity(ph), "fixed") + " J/mol";
  }
  for (int ph = 1; ph <= kNumPhases; ++ph) {
    if (m.settings.thermo.Excluded(ph) || !(ws.phase.PhaseAffinity(ph) < -20.0)) continue;
    double moles = 0.0;
    for (int j = 1; j <= NumEndMembers(ws, ph); ++j) moles += eq.PhaseMoles(ph, j);
    if (moles < 0.00001) return "  Not equilibrated with saturated phase " + m.db.phases.PhaseName(ph);
  }
  return {};
}

namespace {

// A flag left by a step of node n's booking once its minimisation was
// accepted: the step has reported what it could; the node stays booked, and
// the flag is told here, with the node and the step, and cleared.
void StepFlag(Model& m, int n, const std::string& step) {
  if (!m.flags.ErrorFlag) return;
  m.sink.ErrorReport("Itr: " + std::to_string(m.run.Iteration) + " Node: " + std::to_string(n) + "  - " +
                         step + " failed; the node is booked without it.",
                     false);
  m.flags.ErrorFlag = false;
}

// Steps 4.6 - 4.12: the acceptance and booking of node n's minimisation and
// its pile-top action. False when the procedure ends.
bool BookInitialNode(Model& m, const PileTopProcesses& p, int n, Array1<double>& liquid,
                     Array1<double>& solid) {
  ColumnState& c = m.col;
  Workspace& ws = m.ws;
  EquilibriumState& eq = ws.eq;
  const int N = c.NumNodes;

  // Acceptance.
  if (const std::string refused = InitialNodeRefusal(m); !refused.empty()) {
    MinimisationFailure(m, n, refused);
    return false;
  }

  // The warm start of the first pass.
  for (int j = 1; j <= kSolutionSize; ++j) m.nodes.Xstable(n, j) = eq.Nsave(j);
  m.nodes.PhaseCount(n) = eq.NumStable;
  for (int j = 1; j <= kMaxAssemblage; ++j) m.nodes.PhaseList(n, j) = eq.StablePhase(j);

  // The node from the result.
  c.FLiq(n) = Div(eq.SysV, eq.TargetV);
  c.STotal(n) = Div(eq.TargetS, eq.SysMass);
  c.CpBulk(n) = Div(eq.SysCp, eq.SysMass);
  c.SGas(n) = 0.0;
  c.MassGas(n) = 0.0;
  c.RhoGas(n) = Div(18.069, ws.ss.SpeciesV(15));
  // A gas of less than 1e-6 g is not booked as gas: its matter stays with
  // the crystals or the liquid.
  if (c.FLiq(n) < 1.0) UpdatePhases(m, n, 0.000001);

  BookLiquidAndSolid(m, n, liquid, solid);
  StepFlag(m, n, "booking of the phases");
  FeRedox(ws, m.run.CurrentT, m.run.CurrentP, "Get LogfO2", liquid, c.LogFO2(n));
  StepFlag(m, n, "oxygen fugacity");
  if (m.fields.MainForm.optionInfiltrate) c.VLiquid(n) = Div(m.settings.infiltration.FluxRate, c.FLiq(n));
  double lnEta = 0.0;
  std::string model;
  LiquidViscosity(ws, liquid, c.Temperature(n), lnEta, model);
  if (lnEta != 0.0) c.LiqViscosity(n) = Exp(lnEta);
  StepFlag(m, n, "viscosity");
  c.LiqDensity(n) = Div(c.MassLiq(n), eq.SysV);
  c.SLiq(n) = Div(eq.SysS, c.MassLiq(n));
  if (c.MassSolid(n) > 0.0001) {
    BookSolidDensityAndEntropy(m, n);
  } else {
    BookAllLiquid(m, n, liquid, solid);
  }
  c.FLiq(n) = BookedLiquidFraction(c, n);
  const double scale = Div(100.0, c.MassGas(n) + c.MassLiq(n) + c.MassSolid(n));
  c.MassGas(n) *= scale;
  c.MassLiq(n) *= scale;
  c.MassSolid(n) *= scale;

  // Trace elements of a node with solids or gas.
  if (m.fields.MainForm.chkSkipTrace == kUnchecked && c.FLiq(n) != 1.0) UpdateTrace(m, n, liquid);
  StepFlag(m, n, "trace elements");

  // The pile-top action of the crystal behaviour.
  const MiscFormFields& misc = m.fields.MiscForm;
  if (misc.optionBottomAccum && c.FLiq(n) != 1.0) {
    m.fields.MainForm.lblLastAddition = "0";
    if (p.MakeCumulate) p.MakeCumulate(m, n, c.TopNode);
    // The magma mixes at its mean entropy by mass (a mixing entropy of 0),
    // as after settling in a pass: it gathers the top node's liquid and gas
    // with the all-liquid nodes below, and the top node's liquid alone
    // leaves the gas's entropy out (a wet magma started hundreds of kelvin
    // below its typed temperatures).
    double SMix = 0.0;
    if (p.MixMagma) p.MixMagma(m, SMix);
  } else if (misc.OptionDrip && n == N &&
             DripLiquidFraction(c, n) < ParseNumber(misc.tbInput(13).Text()).value_or(0.0)) {
    if (p.Drip) p.Drip(m, c.TopNode);
    if (misc.optionMix && p.MixMagma) {
      double SMix = 0.0;
      p.MixMagma(m, SMix);
    }
  } else if (c.MassSolid(n) > 0.0) {
    c.TopNode = n;
    c.PileTop = n * c.NodeSpacing;
  }
  if (m.fields.MainForm.optionCompact && n < N &&
      c.FLiq(n) < ParseNumber(m.fields.CompactForm.txtbxInput(1).Text()).value_or(0.0))
    m.run.BottomNode = n + 1;

  m.fields.MainForm.lblTopNode = std::to_string(c.TopNode);
  m.fields.MainForm.lblPileTop = FormatNumber(c.PileTop / 100, "fixed");
  StepFlag(m, n, "pile-top action");
  m.host().RefreshRunLabels();
  UpdateBulk(m, n, n);
  StepFlag(m, n, "bulk update");
  m.host().RedrawGraphs();
  UpdateViewNode(m);
  return true;
}

}  // namespace

void CopyNodeToIterationZero(Model& m, int n) {
  ColumnState& c = m.col;
  InitProfile& z = m.init;
  c.GridPoint(n) = c.FLiq(n) < 1.0 ? n * c.NodeSpacing : 0.0;
  for (int k = 1; k <= kNumOxides; ++k) {
    z.InitLiqOxide(n, k) = c.LiqOxide(n, k);
    z.InitSolidOxide(n, k) = c.SolidOxide(n, k);
  }
  z.InitLiqViscosity(n) = c.LiqViscosity(n);
  z.InitFLiq(n) = c.FLiq(n);
  z.InitMgBulk(n) = MgNumber(m, c.BulkOxide, n);
  z.InitMgLiq(n) = MgNumber(m, c.LiqOxide, n);
  z.InitMgSolid(n) =
      c.SolidOxide(n, kFeO) > 0.0 && c.SolidOxide(n, kMgO) > 0.0 ? MgNumber(m, c.SolidOxide, n) : 0.0;
  z.InitLiqDensity(n) = c.LiqDensity(n);
  z.InitSolidDensity(n) = c.SolidDensity(n);
  z.InitSLiq(n) = c.SLiq(n);
  z.InitSSolid(n) = c.SSolid(n);
  z.InitSTotal(n) = c.STotal(n);
  z.InitMassGas(n) = c.MassGas(n);
  z.InitRhoGas(n) = c.RhoGas(n);
  z.InitLogFO2(n) = c.LogFO2(n);
  for (int s = 1; s <= kNumSlots; ++s) z.InitPhaseMass(n, s) = c.PhaseMass(n, s);
  for (int e = 1; e <= kNumTrace; ++e) {
    z.InitTraceLiq(n, e) = c.TraceLiq(n, e);
    z.InitTraceSolid(n, e) = c.TraceSolid(n, e);
    z.InitTraceGas(n, e) = c.TraceGas(n, e);
  }
}

namespace {

// Step 5: the iteration-0 copies of every node.
void CopyIterationZero(Model& m) {
  ColumnState& c = m.col;
  InitProfile& z = m.init;
  Workspace& ws = m.ws;
  for (int n = 1; n <= c.NumNodes; ++n) {
    for (int k = 1; k <= kNumOxides; ++k) ws.liq.OxideWt(k) = c.LiqOxide(n, k);
    double lnEta = 0.0;
    std::string model;
    LiquidViscosity(ws, ws.liq.OxideWt, c.Temperature(n), lnEta, model);
    if (lnEta != 0.0) c.LiqViscosity(n) = Exp(lnEta);
    CopyNodeToIterationZero(m, n);
    z.InitVLiquid(n) = c.FLiq(n) == 0.0 ? 0.0 : m.settings.infiltration.FluxRate / c.FLiq(n);
  }
  m.run.TopNode0 = c.TopNode;
  m.run.PileTop0 = c.PileTop;
  m.run.InitTop = c.PileTop;
}

}  // namespace

void FindInitial(Model& m) { FindInitial(m, DefaultPileTopProcesses()); }

void FindInitial(Model& m, const PileTopProcesses& p) {
  ColumnState& c = m.col;
  Workspace& ws = m.ws;
  EquilibriumState& eq = ws.eq;
  try {
    // 1. Set-up.
    m.run.InitialFailure.clear();
    m.host().SetModuleText(kModule);
    c.PhaseOrder.Fill(0);
    c.TraceSolid.Fill(0.0);
    c.TraceLiq.Fill(0.0);
    DimensionArrays(m);
    m.run.InitTop = 0.0;
    m.run.TotalTime = 0.0;
    m.run.Iteration = 0;
    // The run labels show the run at its start, not the last run's pass.
    WriteRunStartLabels(m.fields.MainForm);
    c.TopNode = 1;
    c.PileTop = 0.0;
    m.host().RefreshRunLabels();
    PGradient(m);
    UpdateSetupFile(m, m.program.AppPath);

    // 2. Every node as an all-liquid magma.
    const int N = c.NumNodes;
    for (int n = 1; n <= N; ++n) {
      if (!AllLiquidNode(m, n)) return;
    }

    // 3. Every node at its own temperature and pressure.
    eq.HoldTP = true;
    eq.FixedHMode = eq.FixedSMode = eq.FixedVMode = false;
    const MiscFormFields& misc = m.fields.MiscForm;
    int last = 1;
    if (misc.optionBottomAccum) {
      double SMix = 0.0;
      if (p.MixMagma) p.MixMagma(m, SMix);
      last = N;
    } else if (misc.OptionDrip && misc.optionMix) {
      if (m.host().AskYesNo("Mix magma before finding intial assembalge?", MessageIcon::None) && p.MixMagma) {
        double SMix = 0.0;
        p.MixMagma(m, SMix);
      }
    }

    // 4. The node pass, from the top down, each node from a cold start.
    Array1<double> liquid(Bounds(1, kNumOxides)), solid(Bounds(1, kNumOxides));
    for (int n = N; n >= last; --n) {
      m.host().Yield();
      if (m.flags.AbortRun) return;
      m.host().SetModuleText(kModule);
      PGradient(m);
      m.run.CurrentT = c.Temperature(n);
      m.run.CurrentP = c.Pressure(n);
      m.flags.ErrorFlag = false;

      for (int k = 1; k <= kNumOxides; ++k) ws.liq.OxideWt(k) = c.InputBulkOxide(n, k);
      TypedComponents(ws, ws.liq.OxideWt, ws.liq.OxMoles, ws.liq.LiqMoles);
      if (const int k = NegativeComponent(ws.liq.LiqMoles); m.flags.ErrorFlag || k > 0) {
        MinimisationFailure(
            m, n,
            "  Problem making system components: " +
                (k > 0 ? ComponentAmount(m, ws.liq.LiqMoles, k) : std::string("not a number")));
        return;
      }
      for (int k = 1; k <= kNumOxides; ++k) eq.BulkMoles(k) = ws.liq.LiqMoles(k);
      eq.NumStable = 0;
      eq.Nsave.Fill(0.0);
      for (int k = 1; k <= kNumOxides; ++k) eq.Nsave(k) = ws.liq.LiqMoles(k);
      eq.CurrentNode = m.run.CurrentNode = n;
      ws.stablePhases(ws, m.run.CurrentT, m.run.CurrentP, false);

      m.host().Yield();
      if (m.flags.AbortRun) return;
      // A cold start far below the liquidus enters its phases thousands of
      // J/mol from saturation, and under the fitted pyroxene models its
      // steps can fall apart where the node itself has an equilibrium (the
      // eight-component pyroxene's first-start column at node 17, 1431.05
      // K: plagioclase entered 2745 J/mol supersaturated beside spinel and
      // pyroxene, the first undamped targets crystallised nearly the whole
      // liquid, and the call ended on a negative spinel after 2354 passes,
      // while starts warm from 1428.4 K and from 1440 K reach the same
      // equilibrium). A node whose cold start fails is therefore minimised
      // once more from the result just booked for the node above it (its
      // assemblage and solution as a warm start, this node's own bulk),
      // and only a failure of that start too fails the node. (A node above
      // without phases gives no other start.) A retry that is booked says
      // why the cold start was refused (the minimiser has told its own
      // failure before), so that the log does not leave the node failed.
      std::string refused = InitialNodeRefusal(m);
      const bool retried = n < N && m.nodes.PhaseCount(n + 1) > 0 && !refused.empty();
      if (retried) {
        m.flags.ErrorFlag = false;
        eq.NumStable = m.nodes.PhaseCount(n + 1);
        for (int j = 1; j <= kSolutionSize; ++j) eq.Nsave(j) = m.nodes.Xstable(n + 1, j);
        for (int j = 1; j <= kMaxAssemblage; ++j) eq.StablePhase(j) = m.nodes.PhaseList(n + 1, j);
        m.run.CurrentT = c.Temperature(n);
        ws.stablePhases(ws, m.run.CurrentT, m.run.CurrentP, false);
        m.host().Yield();
        if (m.flags.AbortRun) return;
      }
      if (!BookInitialNode(m, p, n, liquid, solid)) return;
      if (retried) {
        refused.erase(0, refused.find_first_not_of(' '));
        m.sink.ErrorReport("Node " + std::to_string(n) + ": its cold start was refused (" + refused +
                               "); minimised again from the result of node " + std::to_string(n + 1) +
                               " and booked.",
                           false);
      }
    }

    // 5. The iteration-0 copies.
    PGradient(m);
    CopyIterationZero(m);
  } catch (const std::exception& e) {
    m.host().Beep();
    m.flags.ErrorFlag = true;
    // Told in the event log as well, as every failure that ends the start.
    RecordFailure(m, m.run.CurrentNode, ErrorText(e) + " error in subroutine FindInitial");
    m.host().ShowMessage(
        ErrorText(e) + " error in subroutine FindInitial" + kLineBreak + "Try modifying input parameters",
        MessageIcon::Exclamation);
  }
}

}  // namespace zelvane
