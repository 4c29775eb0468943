/*
 * Checks and stores the entries of the bulk set-up, copies or spreads compositions between nodes,
 * and turns the finished set-up into a starting column. An entry goes from typed units into the
 * column's set-up arrays (kelvin, centimetres), after which BulkForm_UpdateFields rebuilds the
 * texts the dialog reads back. ShownNode, kept among those fields, picks the node the single-node
 * commands work on; node 1 is the bottom of the column and node NumNodes the top. BulkOK comes
 * last: it copies the set-up into the working arrays and derives pressure and liquid properties
 * from the top down.
 */
#include "ui/dialogs/bulk_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "driver/column_profile.h"
#include "files/setup_file.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "phasemodels/standard_state.h"
#include "state/field_rules.h"
#include "state/limits.h"
#include "state/run_labels.h"
#include "state/setting_ranges.h"
#include "state/sys_error.h"
#include "ui/dialogs/composition_commands.h"

namespace zelvane::ui {

namespace {

constexpr double kKelvin = 273.15;
// 1200 °C in kelvin: 1473.15 - 273.15 = 1200.
constexpr double kLiquidusStart = 1473.15;  // K
// Starts with its own line break, so it can be appended straight to a cause or a node number.
constexpr const char* kNothingSaved = "\r\nNothing was saved.";

BulkFormFields& Fields(Model& m) { return m.fields.BulkForm; }

// A number in a box's text, as the dialog reads its own boxes (0 when the
// text holds none).
double TextValue(const std::string& text) { return ParseNumber(text).value_or(0.0); }

// The shown node as the node box tells it, kept within the column.
int NodeFromBox(Model& m) {
  // A value that is not finite or is far too large becomes node 1 before CInt has to convert it.
  // With 5 nodes, a text of 9 is then clamped to node 5 and one of -3 to node 1.
  const double v = TextValue(Fields(m).tbInput(6));
  int node = std::isfinite(v) && std::abs(v) < 30000 ? CInt(v) : 1;
  // The inner max keeps the upper bound at 1 for a column without nodes; std::clamp is undefined
  // when its upper bound lies below the lower one.
  node = std::clamp(node, 1, std::max(1, m.col.NumNodes));
  Fields(m).ShownNode = node;
  return node;
}

// The blanks are part of the number, so the texts joined to it carry none of their own there.
std::string Blanked(long n) { return " " + std::to_string(n) + " "; }

// Copies node `from` into node `to`: oxides, trace elements, initial temperature.
void CopyNode(Model& m, int from, int to) {
  // Only set-up arrays are copied; the working composition and temperature of `to` stay as they
  // are until BulkOK takes the set-up over.
  ColumnState& c = m.col;
  for (int i = 1; i <= kNumOxides; ++i) c.InputBulkOxide(to, i) = c.InputBulkOxide(from, i);
  for (int k = 1; k <= kNumTrace; ++k) c.TraceBulkInit(to, k) = c.TraceBulkInit(from, k);
  c.InitialTemperature(to) = c.InitialTemperature(from);
}

}  // namespace

// Tests the value in typed units, before BulkStoreInput converts it. The limit of box 6 moves with
// the node count, so the same entry can pass in one column and fail in a shorter one.
bool BulkInputInRange(const Model& m, int index, double v) {
  switch (index) {
    case 0:
      return kNodeTemperatureRange.Holds(v);
    case 1:
      // Comparing with the floor refuses fractions: 12.5 has the floor 12 and fails, 12 passes.
      // NaN fails too, since its comparisons are false.
      return v >= 1 && v <= kMaxNodes && v == std::floor(v);
    case 2:
      return kColumnLengthRange.Holds(v);
    case 3:
    case 4:
      return kEndTemperatureRange.Holds(v);
    case 5:
      return kPressureTopRange.Holds(v);
    case 6:
      return v >= 1 && v <= m.col.NumNodes;
    default:
      return false;
  }
}

std::string BulkInputRangeNote(int index) {
  if (index != 1) return {};
  return "Type the number of nodes: a whole number from 1 to " + std::to_string(kMaxNodes) + ".";
}

// Expects a value that BulkInputInRange has accepted: it is used here as an index or a divisor
// without another check. An unknown index returns before the refill and changes nothing.
void BulkStoreInput(Model& m, int index, double value) {
  ColumnState& c = m.col;
  BulkFormFields& f = Fields(m);
  switch (index) {
    case 0:
      c.InitialTemperature(f.ShownNode) = value + kKelvin;
      c.Temperature(f.ShownNode) = value + kKelvin;
      break;
    case 1: {
      const int n = CInt(value);
      // Typing the present count again must not size the arrays afresh, as that would throw away
      // the column's run.
      if (n != c.NumNodes) {
        const int before = c.NumNodes;
        c.NumNodes = n;
        try {
          DimensionArrays(m);
        } catch (...) {
          // The count was raised or lowered before the arrays were sized. If sizing fails, it goes
          // back, so that it does not promise nodes the arrays may not have.
          c.NumNodes = before;
          throw;
        }
        // The arrays sized afresh hold no run: the labels show the column
        // of the new count at its start.
        StartAsFreshColumn(m);
        // Told only once the new arrays stand, so a failed resize does not announce a change.
        m.host().ShowMessage(kNodeCountNotice, MessageIcon::Exclamation);
      }
      // Spacing depends on both length and count, so boxes 1 and 2 each recompute it: 2 m are
      // stored as 200 cm, and 100 nodes make that 200 / 100 = 2 cm.
      c.NodeSpacing = ValueOf(c.ColumnLengthV) / c.NumNodes;
      m.fields.MainForm.lblSteps = FormatNumber(c.NumNodes, "fixed");
      break;
    }
    case 2:
      c.ColumnLengthV = value * 100;
      c.NodeSpacing = ValueOf(c.ColumnLengthV) / c.NumNodes;
      c.ColumnLength = ValueOf(c.ColumnLengthV);
      m.fields.MainForm.lblLength = FormatNumber(ValueOf(c.ColumnLengthV) / 100, "0.0000");
      break;
    case 3:
      // Boxes 3 and 4 set just the initial temperature of the top and bottom nodes; BulkOK later
      // copies it into the working temperature.
      c.InitialTemperature(c.NumNodes) = value + kKelvin;
      break;
    case 4:
      c.InitialTemperature(1) = value + kKelvin;
      break;
    case 5:
      m.settings.boundary.PressureTop = value;
      break;
    case 6:
      f.ShownNode = CInt(value);
      break;
    default:
      return;
  }
  BulkForm_UpdateFields(m);
  m.host().RefreshRunLabels();
}

// The refused text may still stand in the box, so the answer after a refusal is rebuilt from the
// stored value and converted back to typed units: 1473.15 K is shown as 1200.
std::string BulkInputText(const Model& m, int index, bool afterRefusal) {
  const ColumnState& c = m.col;
  const BulkFormFields& f = m.fields.BulkForm;
  if (!afterRefusal) return f.tbInput(index);
  switch (index) {
    case 0:
      return FormatNumber(c.InitialTemperature(f.ShownNode) - kKelvin, "fixed");
    case 1:
      return std::to_string(c.NumNodes);
    case 2:
      return FormatNumber(ValueOf(c.ColumnLengthV) / 100, "fixed");
    case 3:
      return FormatNumber(c.InitialTemperature(c.NumNodes) - kKelvin, "fixed");
    case 4:
      return FormatNumber(c.InitialTemperature(1) - kKelvin, "fixed");
    case 5:
      return FormatNumber(m.settings.boundary.PressureTop, "fixed");
    case 6:
      return std::to_string(f.ShownNode);
    default:
      return {};
  }
}

void BulkNextNode(Model& m) {
  BulkFormFields& f = Fields(m);
  if (f.ShownNode != kMaxNodes && f.ShownNode < m.col.NumNodes) {
    ++f.ShownNode;
    BulkForm_UpdateFields(m);
  }
}

void BulkPreviousNode(Model& m) {
  BulkFormFields& f = Fields(m);
  if (f.ShownNode != 1) {
    --f.ShownNode;
    BulkForm_UpdateFields(m);
  }
}

std::string BulkSameAsNext(Model& m) {
  const int n = NodeFromBox(m);
  // Keeps n + 1 inside the column. Since NodeFromBox returns at least 1, a column without nodes is
  // refused here as well.
  if (n >= m.col.NumNodes) {
    m.host().ShowMessage(
        "At node #" + std::to_string(n) + "; cannot make the bulk composition\r\nthe same as next node!",
        MessageIcon::Exclamation);
    return {};
  }
  CopyNode(m, n + 1, n);
  BulkForm_UpdateFields(m);
  return "Node " + Blanked(n) + "made the same as node " + Blanked(n + 1);
}

std::string BulkSameAsPrevious(Model& m) {
  const int n = NodeFromBox(m);
  if (n == 1) {
    m.host().ShowMessage("At node #1; cannot make the bulk composition\r\nthe same as previous node!",
                         MessageIcon::Exclamation);
    return {};
  }
  CopyNode(m, n - 1, n);
  BulkForm_UpdateFields(m);
  return "Node " + Blanked(n) + "made the same as node " + Blanked(n - 1);
}

std::string BulkUniformComposition(Model& m) {
  ColumnState& c = m.col;
  const BulkFormFields& f = Fields(m);
  if (c.NumNodes <= 1) {
    m.host().ShowMessage("You must first specify the total number of nodes!", MessageIcon::Exclamation);
    return {};
  }
  for (int node = 1; node <= c.NumNodes; ++node) {
    // Takes the displayed texts, not the stored values, so every node, the shown one included,
    // gets the figures as they are formatted in the boxes. A text without a number counts as 0.
    for (int i = 1; i <= kNumOxides; ++i) c.InputBulkOxide(node, i) = TextValue(f.txtbxOxBulk(i));
    for (int k = 1; k <= kNumTrace; ++k) c.TraceBulkInit(node, k) = TextValue(f.txtbxTraceBulk(k));
  }
  return "All nodes have same bulk compostion";
}

void BulkUniformGradient(Model& m) {
  ColumnState& c = m.col;
  BulkFormFields& f = Fields(m);
  const int n = c.NumNodes;
  // With one node, the divisor n - 1 below would be 0.
  if (n < 2) return;
  const double top = TextValue(f.tbInput(3));
  const double bottom = TextValue(f.tbInput(4));
  // With 5 nodes, 1200 at the bottom and 1400 at the top, the step is 200 / 4 = 50, and nodes 1 to
  // 4 get 1200, 1250, 1300 and 1350 °C.
  const double dT = (top - bottom) / (n - 1);
  c.InitialTemperature(1) = bottom + kKelvin;
  c.Temperature(n) = c.InitialTemperature(n);
  for (int i = 2; i <= n - 1; ++i) {
    c.InitialTemperature(i) = c.InitialTemperature(i - 1) + dT;
    c.Temperature(i) = c.InitialTemperature(i);
  }
  f.tbInput(0) = FormatNumber(c.InitialTemperature(f.ShownNode) - kKelvin, "fixed");
}

void BulkNormalize(Model& m) {
  ColumnState& c = m.col;
  const int node = Fields(m).ShownNode;
  Array1<double> oxides(Bounds(1, kNumOxides));
  for (int i = 1; i <= kNumOxides; ++i) oxides(i) = c.InputBulkOxide(node, i);
  // The scaling works on a copy, so a refusal leaves the node's stored oxides untouched.
  if (!NormalizeOrTell(m, oxides)) return;
  for (int i = 1; i <= kNumOxides; ++i) c.InputBulkOxide(node, i) = oxides(i);
  BulkForm_UpdateFields(m);
}

std::string LiquidusQuestion(double T) {
  return "The liquidus temperature for selected node is " + FormatNumber(T - kKelvin, "fixed") +
         " \u00B0C.\r\nUse this value for top node?";
}

std::string BulkFindLiquidus(Model& m, const LiquidusSearchFn& search, const StatusFn& showStatus,
                             LiquidusResult* result) {
  const std::string head = " Calculating liquidus T...";
  if (showStatus) showStatus(head);
  const int node = NodeFromBox(m);
  Array1<double> oxides(Bounds(1, kNumOxides));
  for (int i = 1; i <= kNumOxides; ++i) oxides(i) = m.col.InputBulkOxide(node, i);
  m.flags.ErrorFlag = false;
  const LiquidusResult r = search(oxides, kLiquidusStart, m.settings.boundary.PressureTop);
  if (result) *result = r;
  // "done!" only over a liquidus found; the search has told any failure.
  const std::string status = LiquidusStatus(head, head + "done!", r);
  if (showStatus) showStatus(status);
  // The question is asked only when a liquidus was found, because && stops at the first false. r.T
  // is in kelvin, like the array it goes into.
  if (r.Found() && m.host().AskYesNo(LiquidusQuestion(r.T), MessageIcon::None)) {
    m.col.InitialTemperature(m.col.NumNodes) = r.T;
    BulkForm_UpdateFields(m);
  }
  return status;
}

bool BulkOK(Model& m, const std::filesystem::path& folder, std::string& status) {
  ColumnState& c = m.col;
  Workspace& ws = m.ws;
  // Every node, the top one too, must make a liquid of its oxides (the
  // initial state converts them all). Checked before the arrays are sized
  // afresh, so that a refused bulk leaves the column as it was; a node
  // without oxides is told below.
  for (int i = 1; ValidNodeCount(c.NumNodes) && i <= c.NumNodes; ++i) {
    Array1<double>& wt = ws.liq.OxideWt;
    double sum = 0.0;
    // The assignment is evaluated first, so one pass both fills the workspace's oxides for
    // RefusedLiquid and adds them up.
    for (int j = 1; j <= kNumOxides; ++j) sum += wt(j) = c.InputBulkOxide(i, j);
    if (!(c.InputBulkOxide(i, 1) > 0 && sum > 0)) continue;
    // An empty text means the liquid is accepted; any other text is the reason for the refusal and
    // goes into the message.
    if (const std::string what = RefusedLiquid(m, wt, true); !what.empty()) {
      status = "Bulk oxides refused at node: " + Blanked(i);
      m.host().ShowMessage(
          "Bulk oxides refused at node: " + std::to_string(i) + "\r\n" + what + kNothingSaved,
          MessageIcon::Exclamation);
      return false;
    }
  }
  // The set-up arrays are read again below, so this relies on DimensionArrays keeping their
  // contents.
  DimensionArrays(m);
  // Whatever follows, the column sized afresh holds no run any more.
  StartAsFreshColumn(m);
  // Cleared before the property loop, whose checks of the flag would otherwise stop on an error
  // from an earlier command.
  m.flags.ErrorFlag = false;
  const int n = c.NumNodes;
  for (int i = 1; i <= n; ++i) {
    c.FLiq(i) = 1;
    c.Temperature(i) = c.InitialTemperature(i);
    // Below 273.15 K counts as not set, which catches a stored 0. Leaving here or at the oxide
    // check keeps the column sized afresh, with only the nodes before this one filled.
    if (c.Temperature(i) < kKelvin) {
      m.host().ShowMessage("Temperature not set at node: " + std::to_string(i), MessageIcon::Exclamation);
      return false;
    }
    double sum = 0.0;
    for (int j = 1; j <= kNumOxides; ++j) {
      // The node is all liquid, so its bulk and its liquid start with the same composition.
      c.BulkOxide(i, j) = c.LiqOxide(i, j) = c.InputBulkOxide(i, j);
      sum += c.InputBulkOxide(i, j);
    }
    if (c.InputBulkOxide(i, 1) <= 0 || sum <= 0) {
      m.host().ShowMessage("Bulk oxides not set at node: " + std::to_string(i), MessageIcon::Exclamation);
      return false;
    }
    for (int k = 1; k <= kNumTrace; ++k) c.TraceBulk(i, k) = c.TraceLiq(i, k) = c.TraceBulkInit(i, k);
  }

  // Every node below the top as an all-liquid node, the pressures from the top down.
  c.Pressure(n) = m.settings.boundary.PressureTop;
  // Declared outside the loop because `failed` captures it by reference and names the node
  // reached. A column of one node skips the loop altogether.
  int node = n - 1;
  // Marks the place in the reports so that `failed` quotes a cause from this loop and not an older
  // one.
  const std::uint64_t reportsBefore = m.sink.MarkReports();
  // A node whose liquid could not be evaluated: told in the dialog with the
  // cause its evaluation reported; nothing saved.
  auto failed = [&](const std::string& cause) {
    status = "Liquid properties not found at node: " + Blanked(node);
    m.host().ShowMessage("Liquid properties not found at node: " + std::to_string(node) +
                             (cause.empty() ? std::string() : "\r\n" + cause) + kNothingSaved,
                         MessageIcon::Exclamation);
    return false;
  };
  try {
    for (; node >= 1; --node) {
      status = "Finding properties for node: " + Blanked(node);
      // Needs the pressure and density of the node above, hence the downward order. With 1 bar, a
      // spacing of 100 and a density of 2.7 above, this gives 1 + 100 * 2.7 * 9.8e-05 = 1.02646.
      c.Pressure(node) = c.Pressure(node + 1) + c.NodeSpacing * c.LiqDensity(node + 1) * 9.8e-05;
      const double T = c.Temperature(node);
      const double P = c.Pressure(node);
      for (int j = 1; j <= kNumOxides; ++j) ws.liq.OxideWt(j) = c.InputBulkOxide(node, j);
      TypedComponents(ws, ws.liq.OxideWt, true, ws.liq.OxMoles, ws.liq.LiqMoles);
      MoleFractions(ws, ws.liq.LiqMoles, ws.liq.XLiq, 15);
      // The two calls above return no result that is tested, so their failure shows only in the
      // flag; Gibbs answers directly.
      if (m.flags.ErrorFlag) return failed(ReportSince(m, reportsBefore));
      if (!Gibbs(ws, T, P, P)) return failed(ReportSince(m, reportsBefore));
      u_Liquid(ws, 0, ws.liq.XLiq, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, T, P);
      if (m.flags.ErrorFlag) return failed(ReportSince(m, reportsBefore));
      EquilibriumState& eq = ws.eq;
      // The sums belong to one node; without the reset, each node would also carry the totals of
      // those above it.
      eq.SysV = eq.SysS = eq.SysH = eq.LiqCp = 0.0;
      for (int k = 1; k <= 15; ++k) {
        const double moles = ws.liq.LiqMoles(k);
        eq.SysV += ws.ss.LiqV(k) * moles;
        eq.SysS += ws.liq.LiqS(k) * moles;
        eq.SysH += ws.liq.LiqH(k) * moles;
        eq.LiqCp += ws.ss.LiqCp0(k) * moles;
      }
      // This density feeds the pressure of the next node down, so it must be stored before the
      // loop moves on.
      c.LiqDensity(node) = Div(100.0, eq.SysV);
      c.SLiq(node) = Finite(eq.SysS * 0.01);
      c.STotal(node) = c.SLiq(node);
    }
  } catch (const SysError& e) {
    m.flags.ErrorFlag = true;
    m.sink.ErrorReport(SubroutineError(e, "cmdOK_Click"));
    return failed(SubroutineError(e, "cmdOK_Click"));
  }

  // The main window's labels, pressure profile and graphs are updated only after the file is
  // written.
  if (!WriteSetupFileOrTell(m, folder)) return false;
  status = kBulkDataSaved;
  m.flags.ErrorFlag = false;
  m.fields.MainForm.lblSteps = std::to_string(n);
  m.fields.MainForm.lblLength = FormatNumber(ValueOf(c.ColumnLengthV) / 100, "0.0000");
  m.fields.MainForm.lblFluxRate = FormatNumber(m.settings.infiltration.FluxRate * 86400, "0.000000");
  m.host().SetLengthLabel(m.fields.MainForm.lblLength);
  PGradient(m);
  m.host().RefreshRunLabels();
  m.host().RedrawGraphs();
  return true;
}

}  // namespace zelvane::ui
