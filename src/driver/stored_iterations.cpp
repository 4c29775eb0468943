#include "driver/stored_iterations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/initial_state.h"
#include "files/output_file.h"
#include "files/setup_file.h"
#include "files/text_file.h"
#include "files/text_forms.h"
#include "state/field_rules.h"
#include "state/limits.h"
#include "state/run_labels.h"
#include "state/setting_ranges.h"
#include "state/sys_error.h"

namespace zelvane {

namespace {

constexpr const char* kOpeningOutput = " error opening ZVoutput.txt.";
constexpr std::string_view kIterationHeader = "Iteration: ";

// What a reload may change before the user has said Yes: put back whole when
// the block is not made current.
struct LoadBackup {
  LoadBackup() = default;
  explicit LoadBackup(const Model& m) { Take(m); }
  // Copies the model's parts, reusing the storage of an earlier copy.
  void Take(const Model& m) {
    col = m.col;
    nodes = m.nodes;
    init = m.init;
    run = m.run;
    PressureTop = m.settings.boundary.PressureTop;
    labels = m.fields.MainForm;
  }
  void Restore(Model& m) {
    m.col = std::move(col);
    m.nodes = std::move(nodes);
    m.init = std::move(init);
    m.run = run;
    m.settings.boundary.PressureTop = PressureTop;
    m.fields.MainForm = std::move(labels);
    m.host().SetLengthLabel(m.fields.MainForm.lblLength);
    m.host().RefreshRunLabels();
  }
  ColumnState col;
  NodeAssemblage nodes;
  InitProfile init;
  RunVariables run;
  double PressureTop = 0.0;
  MainFormFields labels;
};

// The settings of `after` that `before` does not name.
std::vector<SettingOutOfRange> NewlyOutOfRange(const std::vector<SettingOutOfRange>& before,
                                               std::vector<SettingOutOfRange> after) {
  std::erase_if(after, [&](const SettingOutOfRange& a) {
    return std::any_of(before.begin(), before.end(),
                       [&](const SettingOutOfRange& b) { return b.setting == a.setting; });
  });
  return after;
}

std::string Nodes(int n) { return std::to_string(n) + (n == 1 ? " node" : " nodes"); }

}  // namespace

bool StoredRunBelongs(Model& m, const std::filesystem::path& folder) {
  // A file whose node count cannot be read is left to the reader, which
  // tells what is wrong with it.
  const std::optional<int> stored = StoredNodeCount(folder);
  if (!stored || *stored == m.col.NumNodes) return true;
  m.host().ShowMessage(OtherColumnRefusal(*stored, m.col.NumNodes), MessageIcon::Exclamation);
  return false;
}

std::string OtherColumnRefusal(int storedNodes, int columnNodes) {
  return "The run stored in " + std::string(kOutputFileName) + " has " + Nodes(storedNodes) +
         " and the column now has " + std::to_string(columnNodes) +
         ": its iterations no longer belong to this column, and nothing was loaded.\r\n"
         "  'Find Init. Eq.' finds the initial state of the column of " +
         Nodes(columnNodes) +
         " as Setup - Bulk holds it; 'Start' then runs it. To replay or continue the stored run, open its "
         "setup file (File - Open) or set the number of nodes back to " +
         std::to_string(storedNodes) + ".";
}

void RefreshStoredLabels(Model& m) {
  auto& f = m.fields.MainForm;
  f.lblIteration = std::to_string(m.run.Iteration);
  WriteTotalTimeLabel(f, m.run.TotalTime);
  f.lblTimeStep = "0.0000";
  f.lblPileTop = FormatNumber(m.col.PileTop / 100.0, "fixed");
  f.lblTopNode = std::to_string(m.col.TopNode);
  f.lblBottomCoolRate = FormatNumber(ValueOf(m.settings.boundary.BottomCoolRate) * 86400.0, "#0.00000");
  f.lblTopCoolRate = FormatNumber(ValueOf(m.settings.boundary.TopCoolRate) * 86400.0, "#0.00000");
  // The gas velocity as the run constraint computes it; its tooltips stay.
  const std::string tip = f.lblVwaterToolTip, tip5 = f.Label5ToolTip;
  if (f.optionInfiltrate)
    MainForm_optionInfiltrate_Click(m);
  else
    MainForm_optionCompact_Click(m);
  f.lblVwaterToolTip = tip;
  f.Label5ToolTip = tip5;
  m.host().RefreshRunLabels();
}

bool IterationBoxAccepts(const std::string& text) {
  if (text.empty()) return true;
  const std::optional<double> v = ParseNumber(text);
  return v && *v >= 0;
}

std::optional<std::int32_t> IterationBoxValue(const std::string& text) {
  const std::optional<double> v = ParseNumber(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  const double r = std::nearbyint(*v);  // the default rounding: halves to even
  if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(r);
}

void ReplayOutputFile(Model& m, const std::filesystem::path& folder) {
  m.flags.ErrorFlag = false;
  m.flags.AbortRun = false;
  if (!StoredRunBelongs(m, folder)) return;
  try {
    std::int32_t k = 0;
    m.col.TopNode = m.col.NumNodes;
    m.run.BottomNode = 1;
    DimensionArrays(m);
    const FarfieldFields farfield = MiscFarfield(m.fields);
    // The block on screen. The search past the last block stores the first
    // block again (the iteration-0 profiles come with every read), so the
    // replay puts the block on screen back: it ends with the column, labels
    // and graphs of one and the same iteration.
    LoadBackup shown;
    bool anyShown = false;
    for (;;) {
      std::int32_t mode = -1;
      double T = 0, P = 0;
      if (anyShown) shown.Take(m);
      ReadOutputIteration(m, folder, farfield, mode, T, P, k);
      // The end of the file, or a file that failed to read: the reader has
      // told the user once; a second read would only repeat it.
      if (k == -1 && anyShown) {
        shown.Restore(m);
        m.host().RedrawGraphs();
      }
      if (k == -1 || m.flags.ErrorFlag) break;
      RefreshStoredLabels(m);
      m.host().RedrawGraphs();
      anyShown = true;
      m.host().Yield();
      if (m.flags.AbortRun) break;
      ++k;
    }
    m.run.ReplayedBlockShown = anyShown;
  } catch (const std::exception& e) {
    m.sink.ErrorReport(ErrorText(e) + kOpeningOutput);
  }
}

std::optional<std::pair<std::int32_t, std::int32_t>> StoredIterationRange(
    const std::filesystem::path& folder) {
  std::optional<std::pair<std::int32_t, std::int32_t>> range;
  try {
    LineReader in(folder / kOutputFileName);
    std::string line;
    while (in.Next(line)) {
      if (line.rfind(kIterationHeader, 0) != 0) continue;
      const std::optional<std::int32_t> n = IterationBoxValue(line.substr(kIterationHeader.size()));
      if (!n) continue;
      if (!range) range.emplace(*n, *n);
      range->second = *n;
    }
  } catch (const std::exception&) {
    return std::nullopt;  // a file that cannot be read holds none the user can load
  }
  return range;
}

std::string IterationToType(const std::filesystem::path& folder) {
  const auto range = StoredIterationRange(folder);
  if (!range)
    return "No iteration entered. Type the number of a stored iteration, 0 or more; " +
           std::string(kOutputFileName) + " holds none.";
  return "No iteration entered. Type the number of a stored iteration: " + std::to_string(range->first) +
         " to " + std::to_string(range->second) + ".";
}

std::string LoadIterationQuestion(std::int32_t n) {
  return "Do you wish to load and reset the output file to iteration: " + std::to_string(n) +
         "?\r\nAll data above this point will be lost!";
}

LoadOutcome LoadStoredIteration(Model& m, const std::filesystem::path& folder, const std::string& box,
                                const std::function<bool(std::int32_t)>& confirm) {
  Host& host = m.host();
  host.SetStatusText("Searching for requested iteration...");
  host.SetModuleText("In module LoadLastIteration");
  host.Yield();
  m.flags.ErrorFlag = false;

  const std::optional<std::int32_t> wanted = IterationBoxValue(box);
  if (!wanted) {
    // No number to look for: the user is told what to type.
    host.SetStatusText("Requested iteration not found.");
    host.ShowMessage(IterationToType(folder), MessageIcon::Exclamation);
    return LoadOutcome::Failed;
  }
  std::int32_t n = *wanted;
  if (!StoredRunBelongs(m, folder)) {
    host.SetStatusText("Requested iteration not loaded.");
    return LoadOutcome::OtherColumn;
  }

  LoadBackup backup(m);
  try {
    m.col.TopNode = m.col.NumNodes;
    m.run.BottomNode = 1;
    std::int32_t mode = 0;
    double T = m.run.CurrentT, P = m.run.CurrentP;
    ReadOutputIteration(m, folder, MiscFarfield(m.fields), mode, T, P, n);
    if (m.flags.ErrorFlag) {
      const bool notFound = n == -1;
      backup.Restore(m);
      if (!notFound) return LoadOutcome::Failed;  // the reader has told why
      m.fields.MainForm.txtbxLoadIteration = std::to_string(mode);
      host.RefreshRunLabels();
      host.SetStatusText("Requested iteration not found.");
      return LoadOutcome::NotFound;
    }
    if (!confirm(n)) {
      backup.Restore(m);
      host.SetStatusText("Abort load last interation.");
      return LoadOutcome::Declined;
    }
    host.SetStatusText("Loading iteration...");
    host.Yield();
    CutBackOutputFile(folder, n);
    m.run.CurrentT = T;
    m.run.CurrentP = P;
  } catch (const std::exception& e) {
    // Mostly the cut-back after Yes (the file gone, a heading it cannot
    // read, "temp.txt" that cannot be written): the user looks at the box,
    // not at the status line. A run-time error keeps its system text; any
    // other failure says what it is.
    backup.Restore(m);
    const std::string cause =
        dynamic_cast<const SysError*>(&e) ? ErrorText(e) + kOpeningOutput : std::string(e.what());
    m.sink.ErrorReport(cause);
    host.Beep();
    host.ShowMessage(cause + "\r\nIteration " + std::to_string(*wanted) + " was not loaded; the column and " +
                         kOutputFileName + " are as they were.",
                     MessageIcon::Exclamation);
    return LoadOutcome::Failed;
  }

  m.run.NeedInitial = false;
  RefreshStoredLabels(m);
  host.RedrawGraphs();
  host.RefreshNodeViewer();
  host.SetStatusText("Requested iteration loaded successfully!");
  host.SetModuleText("Idle");
  host.AppendEventLog("\r\n\r\n----------------------------\r\nLoaded iteration: " +
                      std::to_string(m.run.Iteration));
  return LoadOutcome::Loaded;
}

std::string MakeInitialOutOfRange(const std::vector<SettingOutOfRange>& outside) {
  return "The current state cannot be set as the initial state: as set-up inputs, these of its values lie "
         "outside the ranges their dialogs accept, so a setup file cannot hold them:\r\n" +
         SettingsOutOfRangeText(outside) +
         "\r\nNothing was changed: the column, ZVoutput.txt, ZVlog.txt and ZVsetup.zvd are as they were.";
}

bool HoldsComputedState(const Model& m) { return !m.run.NeedInitial || m.run.ReplayedBlockShown; }

bool MakeCurrentInitial(Model& m, const std::filesystem::path& folder) {
  Host& host = m.host();
  // A column sized afresh (start-up, Open, Setup Bulk, a bulk OK, a halted
  // or failed initial state) holds set-up inputs or zeros, not a state:
  // taken as one, it would overwrite what the user entered.
  if (!HoldsComputedState(m)) {
    host.ShowMessage(kMakeInitialRefused, MessageIcon::Exclamation);
    return false;
  }
  // Until the new iteration 0 is written, a failure puts back the set-up
  // inputs and the iteration-0 profiles it replaced, and the event log is
  // not touched: the column, the log and the files stay as they were.
  LoadBackup backup(m);
  const InfiltrationSettings infiltrant = m.settings.infiltration;
  bool written = false;
  const auto putBack = [&] {
    if (written) return;
    backup.Restore(m);
    m.settings.infiltration = infiltrant;
  };
  try {
    ColumnState& c = m.col;
    InitProfile& i = m.init;
    RunVariables& r = m.run;
    auto& inf = m.settings.infiltration;
    const int N = c.NumNodes;
    // What lies outside its range already (a setup file read so) is the
    // user's to correct and is not this command's to refuse.
    const std::vector<SettingOutOfRange> before = SettingsOutOfRange(m);

    r.Iteration = 0;
    m.settings.boundary.PressureTop = c.Pressure(N);
    // The infiltrant becomes node 1's liquid: its entropy and density are
    // those of node 1's temperature, which it takes too.
    inf.TInfiltrant = c.Temperature(1);
    inf.InfilEntropy = c.SLiq(1);
    inf.RhoInfiltrant = c.LiqDensity(1);
    for (int j = 1; j <= kNumOxides; ++j) inf.InfiltrantOxide(j) = c.LiqOxide(1, j);
    for (int k = 1; k <= kNumTrace; ++k) inf.InfiltrantTrace(k) = c.TraceLiq(1, k);
    for (int n = 1; n <= N; ++n) {
      c.InitialTemperature(n) = c.Temperature(n);
      for (int j = 1; j <= kNumOxides; ++j) c.InputBulkOxide(n, j) = c.BulkOxide(n, j);
      for (int k = 1; k <= kNumTrace; ++k) c.TraceBulkInit(n, k) = c.TraceBulk(n, k);
    }
    r.TopNode0 = c.TopNode;
    r.PileTop0 = c.PileTop;
    r.InitTop = c.PileTop;
    // The column as it stands: growth, compaction and regridding moved its
    // length, and the setup file gives the node spacing as the length over
    // the node count. Growth runs from that length at time 0, so the model
    // time starts again with this state, as after a new initial state.
    c.ColumnLengthV = N * c.NodeSpacing;
    c.ColumnLength = N * c.NodeSpacing;
    r.TotalTime = 0.0;

    // A state whose inputs a setup file cannot hold (a bulk or a liquid
    // written in oxides with a negative Fe2O3, a node below the least
    // temperature) would not come back from it as it is: refused, naming
    // what, before anything is written.
    if (const std::vector<SettingOutOfRange> outside = NewlyOutOfRange(before, SettingsOutOfRange(m));
        !outside.empty()) {
      putBack();
      host.SetStatusText(kMakeInitialFailed);
      host.Beep();
      host.ShowMessage(MakeInitialOutOfRange(outside), MessageIcon::Exclamation);
      return false;
    }

    for (int n = 1; n <= N; ++n) {
      CopyNodeToIterationZero(m, n);
      if (c.FLiq(n) > 0) i.InitVLiquid(n) = Div(inf.FluxRate, c.FLiq(n));
    }

    // The output file starts afresh with this state and the setup file
    // takes its inputs; then the event log starts empty and stays open, so
    // that later reports continue it.
    m.flags.ErrorFlag = false;
    written = WriteOutput(m, folder, OutputStart::NewFile);
    if (!written) {
      putBack();
      host.SetStatusText(kMakeInitialFailed);
      return false;
    }
    UpdateSetupFile(m, folder);
    m.log.Close();
    m.log.SetFolder(folder);
    m.log.OpenNew();
    WriteRunStartLabels(m.fields.MainForm);
    host.RefreshRunLabels();
    host.RedrawGraphs();
    host.SetStatusText(kMakeInitialDone);
    host.ShowMessage(
        std::string(kMakeInitialDone) + "\r\n   You may want to save this under a unique file name!",
        MessageIcon::None);
    return true;
  } catch (const std::exception& e) {
    // After the output file was written the column stands as it holds it
    // (the setup file, if it failed, is written again by the next run).
    putBack();
    host.SetStatusText(kMakeInitialFailed);
    host.Beep();
    m.flags.ErrorFlag = true;
    host.ShowMessage(SubroutineError(e, "MakeCurrentInitial"), MessageIcon::Exclamation);
    return false;
  }
}

}  // namespace zelvane
