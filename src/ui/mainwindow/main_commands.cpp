#include "ui/mainwindow/main_commands.h"

#include "files/setup_file.h"
#include "state/field_rules.h"
#include "state/run_labels.h"
#include "state/setting_ranges.h"

#ifndef ZELVANE_UPDATES_ADDRESS
#define ZELVANE_UPDATES_ADDRESS "https://example.org/zelvane/updates"
#endif

namespace zelvane::ui {

MainControlStates ControlStates(Calculation busy, bool startAllowed) {
  MainControlStates s;
  s.CmdStart = startAllowed;
  if (busy == Calculation::None) return s;
  s.CmdStart = s.cmdFindInitial = s.cmdLoadLastIteration = s.cmdShowMovie = false;
  s.mnuFile = s.mnuSetup = s.mnuExcludedPhases = s.mnuOptions = false;
  switch (busy) {
    case Calculation::Run:
      s.cmdHalt = true;
      s.cmdSnapShotVisible = true;
      s.Frame1Enabled = s.Frame1Visible = false;
      break;
    case Calculation::Replay:
      s.cmdHalt = true;
      s.Frame1Enabled = s.Frame1Visible = false;
      break;
    case Calculation::FindInitial:
      s.cmdHalt = true;
      s.Frame1Visible = false;
      break;
    case Calculation::Dialog:
    case Calculation::None:
      break;
  }
  return s;
}

const char* UpdatesAddress() { return ZELVANE_UPDATES_ADDRESS; }

std::string AboutText(const ProgramValues& program) {
  return program.VersionText + "\r\nUpdates available at \r\n    " + UpdatesAddress();
}

std::string SnapshotNotice(long iteration) {
  return "Snapshot will be saved as file: " + std::to_string(iteration) + ".tab";
}

void SetupBulkModel(Model& m) {
  if (ReadSetupFile(m, m.program.AppPath, m.run.CurrentT, m.run.CurrentP, m.run.InitNodeCount) !=
      SetupReadResult::Missing)
    TellSettingsOutOfRange(m);  // a file read in part too: what was read is checked
  m.run.InitNodeCount = m.col.NumNodes;
  m.run.NeedInitial = true;
  // The pile top, its node and the bottom node are forgotten with the rest
  // of the run, and the labels show the column the setup file holds.
  StartAsFreshColumn(m);
  for (int i = m.col.PhaseOrder.Lower(); i <= m.col.PhaseOrder.Upper(); ++i) m.col.PhaseOrder(i) = 0;
  BulkForm_UpdateFields(m);
}

}  // namespace zelvane::ui
