#include "driver/run_loop.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "driver/column_profile.h"
#include "driver/equilibrate.h"
#include "driver/initial_state.h"
#include "driver/injected_liquids.h"
#include "driver/magma_mixing.h"
#include "driver/run_log.h"
#include "driver/run_rules.h"
#include "driver/view_node.h"
#include "files/output_file.h"
#include "files/setup_file.h"
#include "files/snapshot_file.h"
#include "files/text_forms.h"
#include "state/field_rules.h"
#include "state/model.h"
#include "state/setting_ranges.h"
#include "state/sys_error.h"
#include "transport/advection.h"
#include "transport/bulk_properties.h"
#include "transport/column_growth.h"
#include "transport/mass_diffusion.h"
#include "transport/thermal_diffusion.h"
#include "transport/trace_update.h"

namespace zelvane {

namespace {

// The step texts of the failure reports, after "Itr: " and the iteration.
constexpr const char* kAdvectionText = "  - Error in Advection subroutine";
constexpr const char* kMassDiffusionText = "  - Error in Mass Diffusion subroutine";
constexpr const char* kThermalDiffusionText = "  - Error in Thermal Diffusion subroutine.";
constexpr const char* kMixMagmaText = "  - Error in MixMagma subroutine.";
constexpr const char* kEquilibrateText = "  - Error in Equilibrate subroutine.";
constexpr const char* kUpdateTraceText = "  - Error in UpdateTrace subroutine.";

// The run's own state, afresh at every call.
struct RunState {
  explicit RunState(Model& model) : m(model), folder(model.program.AppPath) {}
  Model& m;
  std::filesystem::path folder;
  std::int32_t NextSave = 0;
  std::int32_t EquilibrationCounter = 0;
  Array1<double> TempOld;
  Array1<double> LiqComp{Bounds(1, kNumOxides)};
  std::string InfiltrantNote;  // the infiltrant's properties found again, for the log
  std::string MagmaNote;       // the inflation magma's, likewise
};

double MiscValue(const Model& m, int box) { return TextValue(m.fields.MiscForm.tbInput(box).Text()); }

bool PauseOnErrorBox(const Model& m) { return m.fields.MainForm.chkPauseOnError == kChecked; }

void Refuse(Model& m, const std::string& message) {
  m.host().ShowMessage(message, MessageIcon::Exclamation);
  m.flags.ErrorFlag = true;
}

// Whether the run takes the liquid diffusion coefficients while the chemical
// diffusion runs (DiffusionProblem; the step measured where `measured`);
// refused with a message otherwise.
bool DiffusionCoefficientsTaken(Model& m, bool measured) {
  if (m.fields.MainForm.chkSkipMassDiffusion != kUnchecked) return true;
  const std::optional<CoefficientProblem> why = DiffusionProblem(m, StartStepSettings(m), measured);
  if (!why) return true;
  Refuse(m, why->text +
                "\r\n  Correct it in Setup - Diffusion Coefs, or change a setting named above. "
                "\r\n     .....aborting execution");
  return false;
}

// Whether the provisional step of a compacting run started now, at node
// spacing dz, is a finite number.
bool FiniteSetUpStep(const Model& m, double dz) {
  try {
    const std::optional<double> dt = SetUpStep(m, StartStepSettings(m), dz);
    return !dt || std::isfinite(*dt);
  } catch (const SysError&) {
    return false;
  }
}

// The input checks of the run; false when one refused.
bool CheckInputs(Model& m) {
  // A setup file read in part: the settings after the place it stopped are
  // not the file's, so the run waits until the user saves the setup as it
  // stands or reads a whole file. Settings outside their ranges among those
  // read are named at once.
  if (m.run.SetupReadInPart) {
    std::string text = "The setup file was read only in part";
    if (!m.run.SetupReadStop.empty()) text += " (it stopped at " + m.run.SetupReadStop + ")";
    text += ": the settings after that are not the file's.";
    const std::vector<SettingOutOfRange> outside = SettingsOutOfRange(m);
    if (!outside.empty())
      text += "\r\nSettings outside the ranges their dialogs accept:\r\n" + SettingsOutOfRangeText(outside) +
              "\r\n  Correct them in their dialogs.";
    Refuse(m,
           text +
               "\r\n  Check every setting and save the setup (File - Save), or open a complete setup file. "
               "\r\n     .....aborting execution");
    return false;
  }
  for (int n = 1; n <= m.col.NumNodes; ++n) {
    if (m.col.InputBulkOxide(n, 1) == 0.0) {
      Refuse(
          m,
          "Bulk SiO2 not set for node " + std::to_string(n) +
              "\r\n  Check that bulk compositions have been set correctly.\r\n    .....aborting execution.");
      return false;
    }
  }
  if (TimeStepMultiplier(m) <= 0.0) {
    Refuse(m, "Time multplier of miscellaneous form cannot be <= 0.0! \r\n     .....aborting execution");
    return false;
  }
  if (MiscValue(m, 10) <= 0.0) {
    Refuse(
        m,
        "Minimum liquid fraction of miscellaneous form cannot be <= 0.0! \r\n     .....aborting execution");
    return false;
  }
  // What would leave the time step or the transport undefined.
  if (!(m.col.ColumnLength > 0.0) || !std::isfinite(m.col.ColumnLength)) {
    Refuse(m, "Column length of the bulk composition form must be > 0.0! \r\n     .....aborting execution");
    return false;
  }
  if (m.fields.MainForm.optionInfiltrate && !(LargestDiffusionCoefficient(m.settings.diffusion) > 0.0)) {
    const char* what = nullptr;
    if (m.fields.MainForm.chkSkipAdvection == kChecked)
      what = "With 'Skip All Mass Advection' checked";
    else if (!(m.settings.infiltration.FluxRate > 0.0))
      what = "With an infiltration flux rate <= 0.0";
    if (what) {
      Refuse(m, std::string(what) +
                    " the time step follows the liquid diffusion coefficients,\r\n"
                    "  but all of them are 0.0! Set a flux rate (Setup Infiltrant) or a diffusion\r\n"
                    "  coefficient (Setup Diffusion Coefs). \r\n     .....aborting execution");
      return false;
    }
  }
  // Compaction parameters that give no compaction scales would leave the
  // time step undefined (a division by a length of 0, an overflow).
  if (!m.fields.MainForm.optionInfiltrate) {
    if (const std::optional<std::string> why = CompactionProblem(m.fields.CompactForm)) {
      Refuse(m, *why + "\r\n  Correct it in Setup - Compaction. \r\n     .....aborting execution");
      return false;
    }
    const double dz = StartNodeSpacing(m);
    if (!FiniteSetUpStep(m, dz)) {
      Refuse(m, "The compaction time step overflows at the node spacing of " + FormatNumber(dz, "fixed") +
                    " cm with the compaction parameters of Setup Compaction (" +
                    CompactScaleBoxesText(m.fields.CompactForm) +
                    ").\r\n  Correct them in Setup - Compaction. \r\n     .....aborting execution");
      return false;
    }
  }
  // A liquid diffusion coefficient below 0, or one the run would crawl with
  // on the column as it stands. A column whose initial state is due is
  // judged on that state once it is found (Run). Find Init. Eq. runs no pass
  // and does not judge them.
  if (!m.run.FindInitialOnly && !DiffusionCoefficientsTaken(m, !NewInitialStateDue(m))) return false;
  // The initial state starts every node at its set-up temperature, which the
  // equilibrium calculation can only take within its own range.
  if (m.run.NeedInitial || m.run.InitNodeCount != m.col.NumNodes) {
    for (int n = 1; n <= m.col.NumNodes; ++n) {
      const double T = m.col.InitialTemperature(n);
      if (!(T >= kLowestEquilibriumT && T <= kHighestEquilibriumT)) {
        Refuse(m,
               "Temperature of node " + std::to_string(n) + " (" + FormatNumber(T - kKelvin, "fixed") +
                   " C) lies outside " + FormatNumber(kLowestEquilibriumT - kKelvin, "fixed") + " to " +
                   FormatNumber(kHighestEquilibriumT - kKelvin, "fixed") +
                   " C, the range of the equilibrium calculation!\r\n"
                   "  Check the temperatures of the bulk composition form. \r\n     .....aborting execution");
        return false;
      }
    }
  }
  // A setting read from the setup file outside the range its dialog
  // accepts is not used, as a typed one is not: the run does not start until
  // every such setting is corrected. A pyroxene TiO2 BigD would take its Sc,
  // Y and REE from is judged whatever was read: its switches are stored as
  // they are clicked, in two dialogs.
  const std::vector<SettingOutOfRange> outside =
      m.run.ReadOutOfRange ? SettingsOutOfRange(m) : MissingEnteredTiO2(m.settings.trace);
  if (!outside.empty()) {
    Refuse(m, "Settings outside the ranges their dialogs accept:\r\n" + SettingsOutOfRangeText(outside) +
                  "\r\n  Correct them in their dialogs. \r\n     .....aborting execution");
    return false;
  }
  m.run.ReadOutOfRange = false;
  return true;
}

bool InfiltrantComplete(const Model& m) {
  if (!InjectsListedInfiltrant(m)) return true;
  const auto& in = m.settings.infiltration;
  return (in.InfiltrantOxide(1) != 0.0 || in.InfiltrantOxide(13) != 0.0) && in.InfilEntropy != 0.0 &&
         in.RhoInfiltrant != 0.0;
}

// A file of the run that could not be written: the run stops as a failed
// save and says which file. The report reaches "ZVlog.txt" after the earlier
// log and what the initial state reported (a new log is then not started),
// the event-log window and the status box; `SaveFailure` keeps it for the
// command's own report.
RunOutcome SaveFailed(Model& m, const std::filesystem::path& folder, const std::string& what) {
  m.flags.ErrorFlag = true;
  m.run.SaveFailure = what + ": calculation stopped.";
  m.log.AppendHeld();
  if (!m.log.IsOpen()) {
    m.log.SetFolder(folder);
    m.log.OpenAppend();
  }
  m.sink.ErrorReport(m.run.SaveFailure, false);
  return RunOutcome::SaveFailed;
}

// Saves the present state in the output file; the failure of the save
// (WriteOutput has shown its cause) is told as above.
std::optional<RunOutcome> SaveIteration(Model& m, const std::filesystem::path& folder, OutputStart start) {
  if (WriteOutput(m, folder, start)) return std::nullopt;
  return SaveFailed(m, folder,
                    "Iteration " + std::to_string(m.run.Iteration) + " could not be saved to '" +
                        (folder / kOutputFileName).string() + "'");
}

// Yields; true when the run must end: on a stop (form A), or on a stop
// without a pending failure, which is reported first (form B).
bool YieldA(Model& m) {
  m.host().Yield();
  return m.flags.AbortRun;
}
bool YieldB(Model& m) {
  m.host().Yield();
  return m.flags.AbortRun && !m.flags.ErrorFlag;
}

// The report of a failed step; true when the user then stopped the run.
bool StepFailed(Model& m, const char* text) { return m.sink.StopAfterFailedStep(m.run.Iteration, text); }

std::int32_t SaveInterval(const Model& m) { return static_cast<std::int32_t>(CLng(MiscValue(m, 11))); }

void Redraw(Model& m) { m.host().RedrawGraphs(); }

void ShowPileTop(Model& m) {
  m.fields.MainForm.lblPileTop = FormatNumber(m.col.PileTop / 100.0, "fixed");
  m.fields.MainForm.lblTopNode = std::to_string(m.col.TopNode);
  m.host().RefreshRunLabels();
}

// The notes of an infiltrant and a magma whose properties were found again,
// once the log takes them.
void LogFoundAgainNotes(const RunState& r) {
  if (!r.InfiltrantNote.empty()) r.m.sink.ErrorReport(r.InfiltrantNote, false);
  if (!r.MagmaNote.empty()) r.m.sink.ErrorReport(r.MagmaNote, false);
}

// The initial state of the run, or the stored one. Returns the outcome that
// ends the run, or nothing to go on with the passes.
std::optional<RunOutcome> PrepareInitialState(RunState& r, const RunServices& s) {
  Model& m = r.m;
  ColumnState& c = m.col;
  if (!m.run.NeedInitial && m.run.InitNodeCount == c.NumNodes) {
    m.log.Close();
    m.log.SetFolder(r.folder);
    m.log.OpenAppend();
    LogFoundAgainNotes(r);
    return std::nullopt;
  }
  if (!s.FindInitial) throw ModelError("The initial equilibrium state cannot be computed");
  // "ZVlog.txt" is started afresh only once the initial state has been
  // found, and then begins with what its nodes reported (a refused or
  // retried node, an unmixing test): those lines are held until then, and
  // the event-log window then shows what the new log holds. A halted
  // initial state leaves the earlier run's log as it was. One that failed
  // keeps it too and adds what it reported after it, its failure last: the
  // reports before the failure tell how the nodes came to it (a refusal of
  // the input, told in a message box only, adds nothing). A log still open
  // (from the event-log window) stays open and is appended to.
  if (!m.log.IsOpen()) {
    m.log.SetFolder(r.folder);
    m.log.HoldLines();
  }
  LogFoundAgainNotes(r);
  s.FindInitial(m);
  m.host().Yield();
  if (m.flags.AbortRun && !m.flags.ErrorFlag) {
    m.log.DropHeld();
    return RunOutcome::InitialHalted;
  }
  if (m.flags.ErrorFlag) {
    m.log.AppendHeld();
    m.host().SetStatusText("Problem finding initial assemblage!!!" +
                           (m.run.InitialFailure.empty() ? std::string() : " " + m.run.InitialFailure));
    return RunOutcome::InitialFailed;
  }
  if (!m.fields.MiscForm.optionBottomAccum) FindPileTop(m, c.TopNode);
  m.run.BottomNode = 1;
  // The new log is started once iteration 0 is saved: a save that fails
  // keeps the earlier log, and the failure is added to it. Nothing reaches
  // the log between the two, so a save that succeeds leaves both files as
  // starting the log first would.
  if (auto failed = SaveIteration(m, r.folder, OutputStart::NewFile)) return failed;
  if (m.log.Holding()) {
    const std::string reported = m.log.HeldText();
    if (m.log.StartAfreshWithHeld()) m.host().ReplaceEventLog(reported);
  }
  if (m.run.FindInitialOnly) {
    m.host().SetStatusText("Initial equilibrium state calculation complete!");
    m.log.Close();
    return RunOutcome::InitialComplete;
  }
  return std::nullopt;
}

// Growth of the column by one step.
void GrowColumn(Model& m, const RunServices& s) {
  ColumnState& c = m.col;
  const int N = c.NumNodes;
  double newSpacing = c.NodeSpacing;
  if (s.InflateColumn) s.InflateColumn(m, m.run.TotalTime, c.NodeSpacing, newSpacing);
  c.NodeSpacing = newSpacing;
  if (c.TopNode == N) c.PileTop = c.NodeSpacing * N;
  c.ColumnLength = c.NodeSpacing * N;
  m.fields.MainForm.lblLength = GeneralText(N * c.NodeSpacing / 100.0);
  m.host().SetLengthLabel(m.fields.MainForm.lblLength);
  if (m.fields.InflationForm.optFillCenter) c.PileTop = c.ColumnLength;
  const double top = std::floor(Div(c.PileTop, c.NodeSpacing)) + 1.0;
  c.TopNode = top > N ? N : static_cast<int>(CLng(top));
  m.fields.MainForm.lblTopNode = std::to_string(c.TopNode);
  m.host().RefreshRunLabels();
}

// The message for the lowest node that holds liquid at or below the lowest
// equilibrium temperature, if any.
std::optional<std::string> LiquidAtLowestTemperature(const Model& m) {
  const ColumnState& c = m.col;
  for (int n = 1; n <= c.NumNodes; ++n) {
    if (!(c.MassLiq(n) > 0.0) || c.Temperature(n) > kLowestEquilibriumT) continue;
    return "Node " + std::to_string(n) + " holds liquid at " +
           FormatNumber(c.Temperature(n) - kKelvin, "fixed") +
           " C, at or below the lowest equilibrium temperature (" +
           FormatNumber(kLowestEquilibriumT - kKelvin, "fixed") + " C): the run stops at iteration " +
           std::to_string(m.run.Iteration) + ".";
  }
  return std::nullopt;
}

// The passes of the run until one ends it.
RunOutcome Passes(RunState& r, const RunServices& s) {
  Model& m = r.m;
  ColumnState& c = m.col;
  ErrorFlags& f = m.flags;
  const auto& main = m.fields.MainForm;
  const auto& misc = m.fields.MiscForm;
  for (;;) {
    // 1. The iteration limit.
    if (!(1000.0 * MiscValue(m, 11) > m.run.Iteration)) {
      m.host().ShowMessage(
          "Iterations exceeds 1000 x Save Interval, execution stopped!\r\n"
          "Increase save interval and reload last iteration to continue.",
          MessageIcon::Exclamation);
      // A save of the last pass that failed is still told as a failure.
      return f.ErrorFlag ? RunOutcome::SaveFailed : RunOutcome::IterationLimit;
    }
    // 2. A stop, or a save that failed in the last pass.
    m.host().Yield();
    if (f.AbortRun) return RunOutcome::Halted;
    if (f.ErrorFlag) return RunOutcome::SaveFailed;

    // 3. The pass begins.
    if (m.run.Iteration == std::numeric_limits<std::int32_t>::max()) ThrowSysError(SysErrorKind::Overflow);
    ++m.run.Iteration;
    const std::int32_t it = m.run.Iteration;
    LogBeginIteration(m, it);
    m.budget.Clear();
    m.fields.MainForm.lblIteration = std::to_string(it) + "/" + std::to_string(it > 5 ? r.NextSave : it);
    m.host().RefreshRunLabels();
    f.PauseOnError = PauseOnErrorBox(m);

    const bool infiltrating = main.optionInfiltrate;
    if (infiltrating && !misc.optionBottomAccum) FindPileTop(m, c.TopNode);

    // 6.-7. The time step.
    if (ChooseTimeStep(m) == StepChoice::CompactionEnd) return RunOutcome::CompactionStopped;
    m.run.TotalTime += m.settings.boundary.TimeStep;
    WriteTimeLabels(m);

    // 8. Advection.
    if (main.chkSkipAdvection == kUnchecked) {
      MoveMarkersAndGas(m);
      if (s.Advect) s.Advect(m);
      if (YieldA(m)) return RunOutcome::Halted;
      if (StepFailed(m, kAdvectionText)) return RunOutcome::Halted;
    }
    ShowPileTop(m);
    UpdateViewNode(m);
    Redraw(m);
    if (main.optionInfiltrate && !misc.optionBottomAccum) FindPileTop(m, c.TopNode);

    // 11. The ends of the temperature profile.
    CoolBoundaries(m);

    // 12. Chemical diffusion.
    if (main.chkSkipMassDiffusion == kUnchecked) {
      if (s.MassDiffusion) s.MassDiffusion(m);
      if (YieldA(m)) return RunOutcome::Halted;
      if (StepFailed(m, kMassDiffusionText)) return RunOutcome::Halted;
    }
    Redraw(m);

    // 13. Heat conduction and the entropy correction.
    if (main.chkSkipTDiffusion == kUnchecked) {
      r.TempOld.Resize(Bounds(1, c.NumNodes));
      for (int i = 1; i <= c.NumNodes; ++i) r.TempOld(i) = c.Temperature(i);
      if (s.TDiffusion) s.TDiffusion(m);
      if (YieldB(m)) return RunOutcome::Halted;
      if (StepFailed(m, kThermalDiffusionText)) return RunOutcome::Halted;
      CorrectEntropies(m, r.TempOld);
    }
    Redraw(m);

    // 14.-15. Growth of the column, the pressures.
    if (m.fields.InflationForm.chkInflate == kChecked) GrowColumn(m, s);
    PGradient(m);

    // 16. Mixing of the magma above the pile.
    if (misc.optionMix && !misc.OptionDrip && c.TopNode < c.NumNodes - 1) {
      double SMix = 0.0;
      if (s.MixMagma) s.MixMagma(m, SMix);
      if (YieldB(m)) return RunOutcome::Halted;
      if (StepFailed(m, kMixMagmaText)) return RunOutcome::Halted;
    }
    Redraw(m);
    PGradient(m);

    // 18. Equilibration every k-th pass; the counter goes on while skipped.
    ++r.EquilibrationCounter;
    if (main.chkSkipEquilibration == kUnchecked && r.EquilibrationCounter >= CLng(MiscValue(m, 17))) {
      r.EquilibrationCounter = 0;
      if (s.Equilibrate) s.Equilibrate(m);
      if (YieldB(m)) return RunOutcome::Halted;
      if (StepFailed(m, kEquilibrateText)) return RunOutcome::Halted;
    }

    // A node that holds liquid at the lowest temperature of the equilibrium
    // calculation can no longer be equilibrated: its booked liquid is not
    // what its temperature supports, and every further pass would reject
    // it. The run stops and says why.
    if (const std::optional<std::string> why = LiquidAtLowestTemperature(m)) {
      m.sink.ErrorReport(*why, false);
      m.host().ShowMessage(*why, MessageIcon::Exclamation);
      return RunOutcome::ColumnTooCold;
    }

    // 19. Bulk properties and trace elements.
    if (main.chkSkipTrace == kUnchecked) {
      UpdateBulk(m, 1, c.NumNodes);
      for (int i = 1; i <= c.NumNodes; ++i) {
        for (int k = 1; k <= kNumOxides; ++k) r.LiqComp(k) = c.LiqOxide(i, k);
        UpdateTrace(m, i, r.LiqComp);
      }
      if (YieldB(m)) return RunOutcome::Halted;
      if (StepFailed(m, kUpdateTraceText)) return RunOutcome::Halted;
    }
    Redraw(m);

    // 21. Saving: passes up to 5 and every save interval.
    if (it >= r.NextSave || it <= 5) {
      // A failed save is told, never noted as saved; the run ends at the
      // next pass's test.
      if (!SaveIteration(m, r.folder, OutputStart::Append)) {
        m.fields.MainForm.txtbxLoadIteration = std::to_string(it);
        m.host().RefreshRunLabels();
        m.sink.Notice("  Saved iteration: " + std::to_string(it));
      }
      if (YieldA(m)) return RunOutcome::Halted;
      Redraw(m);
      if (it >= r.NextSave) r.NextSave += SaveInterval(m);
    }

    // 22. A snapshot asked for during the pass.
    if (m.run.SnapShotPending) {
      WriteSnapshot(m, r.folder, it);
      m.sink.ErrorReport("Snapshot saved as file: " + std::to_string(it) + ".tab", false);
      m.run.SnapShotPending = false;
      m.host().RefreshRunLabels();
    }
  }
}

RunOutcome Run(Model& m, const RunServices& s) {
  RunState r(m);
  ColumnState& c = m.col;
  m.run.SaveFailure.clear();
  m.flags.PauseOnError = PauseOnErrorBox(m);
  if (!CheckInputs(m)) return RunOutcome::InputRefused;
  // The listed infiltrant and the inflation magma enter with the entropy and
  // density of their oxides at their temperatures: found again where those
  // stored are not theirs, the run refused where they cannot be found (or
  // halted during the magma's minimisation). Before the setup file is
  // written, so that it holds what the run injects. A stop left from before
  // does not halt the magma's minimisation: the set-up clears it anyway.
  std::string refusal;
  m.flags.AbortRun = false;
  if (!BringInfiltrantUpToDate(m, r.InfiltrantNote, refusal) ||
      !BringMagmaUpToDate(m, r.MagmaNote, refusal)) {
    if (refusal.empty()) return RunOutcome::Halted;
    Refuse(m, refusal);
    return RunOutcome::InputRefused;
  }
  try {
    UpdateSetupFile(m, r.folder);
  } catch (const std::exception& e) {
    if (!m.flags.TrapErrors) throw;
    m.host().Beep();
    m.host().ShowMessage(e.what(), MessageIcon::Exclamation);
    return SaveFailed(m, r.folder,
                      "The setup file '" + (r.folder / kSetupFileName).string() + "' could not be written");
  }

  m.settings.boundary.TimeStep = 0.0;
  m.settings.boundary.FLiqAccum = MiscValue(m, 0);
  // A new initial state is found on the column the setup describes, not on
  // a grid that an earlier run grew or shrank.
  if (m.run.NeedInitial || m.run.InitNodeCount != c.NumNodes)
    if (const double length = ValueOf(c.ColumnLengthV); length > 0.0 && std::isfinite(length))
      c.ColumnLength = length;
  c.NodeSpacing = Div(c.ColumnLength, c.NumNodes);
  SetUpTimeStep(m);
  if (!InfiltrantComplete(m)) {
    Refuse(m, "Infiltration parameters not all set...\r\n            Check 'Setup - Infiltrant' window!");
    return RunOutcome::InputRefused;
  }
  SetUpGasVelocity(m);

  EquilibriumState& eq = m.ws.eq;
  eq.PhaseWt.Fill(0.0);
  eq.PhaseMoles.Fill(0.0);
  eq.SolidMoles.Fill(0.0);
  r.TempOld.Resize(Bounds(1, c.NumNodes));
  eq.TargetH = eq.TargetS = eq.TargetV = 0.0;
  m.flags.ErrorFlag = false;
  m.flags.AbortRun = false;
  m.host().SetStatusText("Running calculation...");

  const bool fresh = NewInitialStateDue(m);
  if (auto end = PrepareInitialState(r, s)) return *end;

  m.run.NeedInitial = false;
  for (int i = c.TopNode + 1; i <= c.NumNodes; ++i) {
    c.VLiquid(i) = 0.0;
    c.VSolid(i) = 0.0;
  }
  m.run.BottomNode = 1;
  // The diffusion coefficients of a column whose initial state was found just
  // now are judged on that state, before the first pass moves anything; a
  // refusal keeps the state as Find Init. Eq. would, and the graphs show it.
  if (fresh && !DiffusionCoefficientsTaken(m, true)) {
    m.run.InitNodeCount = c.NumNodes;
    m.host().RedrawGraphs();
    return RunOutcome::InputRefused;
  }
  const long next = static_cast<long>(m.run.Iteration) + SaveInterval(m);
  if (next > std::numeric_limits<std::int32_t>::max()) ThrowSysError(SysErrorKind::Overflow);
  r.NextSave = static_cast<std::int32_t>(next);
  return Passes(r, s);
}

}  // namespace

RunServices DefaultRunServices() {
  RunServices s;
  s.FindInitial = [](Model& m) { FindInitial(m); };
  s.Advect = [](Model& m) {
    Advect(m, m.col.VLiquid, m.col.VSolid, m.run.VGas, m.col.PhaseComp, m.run.BottomNode, m.col.TopNode);
  };
  s.MassDiffusion = [](Model& m) {
    MassDiffusion(m, m.run.BottomNode, m.settings.diffusion.MassD, m.settings.diffusion.SoretCoef,
                  m.run.CurrentT, m.run.CurrentP);
  };
  s.TDiffusion = [](Model& m) { TDiffusion(m); };
  s.InflateColumn = [](Model& m, double time, double oldSpacing, double& newSpacing) {
    InflateColumn(m, time, oldSpacing, newSpacing);
  };
  s.MixMagma = [](Model& m, double& SMix) { MixMagma(m, SMix); };
  s.Equilibrate = [](Model& m) { Equilibrate(m); };
  return s;
}

RunOutcome ZVControl(Model& m) { return ZVControl(m, DefaultRunServices()); }

RunOutcome ZVControl(Model& m, const RunServices& services) {
  try {
    return Run(m, services);
  } catch (const std::exception& e) {
    if (!m.flags.TrapErrors) throw;
    // The report goes into "ZVlog.txt" too: after the earlier log and what
    // the initial state it ended had reported (held for a new log that is
    // now not started), or appended when the run ended before it opened the
    // log (a set-up step).
    m.log.AppendHeld();
    if (!m.log.IsOpen() && !m.program.AppPath.empty()) {
      m.log.SetFolder(m.program.AppPath);
      m.log.OpenAppend();
    }
    m.sink.ErrorReport(SubroutineError(e, "ZVControl"), false);
    return RunOutcome::HandlerEnded;
  }
}

void CloseRunFiles(Model& m) { m.log.Close(); }

StartResult CmdStart(Model& m) { return CmdStart(m, DefaultRunServices()); }

std::optional<std::string> StatusAfterStart(const Model& m, RunOutcome Outcome) {
  if (m.flags.AbortRun) return std::string("Calculation Aborted.");
  if (Outcome == RunOutcome::SaveFailed) return m.run.SaveFailure;
  if (Outcome == RunOutcome::HandlerEnded) return std::nullopt;  // the handler's report stays
  if (Outcome == RunOutcome::ColumnTooCold) return LiquidAtLowestTemperature(m);
  return std::string();
}

StartResult CmdStart(Model& m, const RunServices& services) {
  ErrorFlags& f = m.flags;
  f.ErrorFlag = false;
  f.AbortRun = false;
  m.run.FindInitialOnly = false;
  m.host().Yield();
  StartResult result;
  result.Outcome = ZVControl(m, services);
  m.host().Yield();
  if (const auto status = StatusAfterStart(m, result.Outcome)) m.host().SetStatusText(*status);
  CloseRunFiles(m);
  result.StartAllowed = !f.AbortRun;
  m.host().SetModuleText("Idle");
  f.PauseOnError = true;
  f.ErrorFlag = false;
  f.AbortRun = false;
  return result;
}

FindInitialResult CmdFindInitial(Model& m) { return CmdFindInitial(m, DefaultRunServices()); }

void BeginFindInitial(Model& m) {
  m.run.FindInitialOnly = true;
  m.run.NeedInitial = true;
  m.run.BottomNode = 0;
  m.col.TopNode = 0;
  m.col.PileTop = 0.0;
  m.fields.MainForm.txtbxLoadIteration = "";
}

FindInitialResult EndFindInitial(Model& m, std::optional<RunOutcome> outcome) {
  FindInitialResult result;
  if (outcome) result.Outcome = *outcome;
  m.host().SetModuleText("");
  m.fields.MainForm.txtbxLoadIteration = "0";
  const ErrorFlags& f = m.flags;
  if (f.ErrorFlag || f.AbortRun || outcome == RunOutcome::HandlerEnded) {
    // A run ended by its handler, or by a file it could not write, keeps
    // that report in the status box.
    const bool told = outcome == RunOutcome::HandlerEnded || outcome == RunOutcome::SaveFailed;
    if (!told) m.host().SetStatusText("Find inital assemblage aborted.");
    if (outcome == RunOutcome::SaveFailed) {
      result.Message = m.run.SaveFailure;
    } else if (!f.AbortRun) {
      result.Message = "Problem finding initial assemblage, adjust input paramters!";
      if (!m.run.InitialFailure.empty()) result.Message += "\r\n" + m.run.InitialFailure;
    }
  } else {
    m.run.InitNodeCount = m.col.NumNodes;
    m.run.NeedInitial = false;
    m.host().SetStatusText("Inital assemblage successfully calculated!");
    result.Message = "Initial assemblage found successfully!";
    result.Succeeded = true;
  }
  m.run.FindInitialOnly = false;
  // The halt has been told and ends with the command: left standing, it
  // would stop the next dialog calculation (Find 1st node liquid, Find
  // Properties, a liquidus search) at its first yield and tell it halted.
  m.flags.AbortRun = false;
  m.host().RefreshRunLabels();
  // The graphs show what the command leaves: the initial profiles, the pile
  // top and its initial mark.
  m.host().RedrawGraphs();
  return result;
}

FindInitialResult CmdFindInitial(Model& m, const RunServices& services) {
  BeginFindInitial(m);
  const RunOutcome outcome = ZVControl(m, services);
  CloseRunFiles(m);
  return EndFindInitial(m, outcome);
}

}  // namespace zelvane
