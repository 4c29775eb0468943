#include "driver/startup.h"

#include "database/database.h"
#include "files/setup_file.h"
#include "state/field_rules.h"
#include "state/model.h"
#include "state/run_labels.h"
#include "state/setting_ranges.h"
#include "state/sys_error.h"

namespace zelvane {

void InitiallizeForms(Model& m, const std::filesystem::path& folder,
                      const std::function<void()>& tablesBuilt) {
  m.program.VersionText = "7.03";
  m.settings.thermo.SilicaLiqSlope = 0.0;
  m.flags.TrapErrors = true;
  m.col.NumNodes = 1;
  m.col.NodeSpacing = 1.0;
  // The database window's build, the machine precision, the second build,
  // the low-Ca pyroxene's three end-members, the MgCr2O4-H2O interaction and
  // the activity-model options.
  LoadDatabase(m);
  if (tablesBuilt) tablesBuilt();
  DimensionArrays(m);
  m.host().SetStatusText("Loading database... done.");
  m.run.NeedInitial = true;
  m.program.AppPath = folder.string();
  m.program.AppDrive = "/";
  m.log.Close();
  m.log.SetFolder(folder);
  SetOption(m, RunConstraintOption::Compact, true);
  // The pick lists show MgO and Cl; the four panes their first graphs.
  auto& main = m.fields.MainForm;
  main.comboOxideSelect.Set(m.db.species.OxideName(8));
  main.comboTraceSelect.Set(m.db.phases.TraceSymbol(1));
  main.GraphSelect(1).Set("Mass - Phases");
  main.GraphSelect(2).Set("Mass - Gas");
  main.GraphSelect(3).Set("Trace - Gas");
  main.GraphSelect(4).Set("Oxide wt % - Bulk");
  if (ReadSetupFile(m, folder, m.run.CurrentT, m.run.CurrentP, m.run.InitNodeCount) !=
      SetupReadResult::Missing)
    TellSettingsOutOfRange(m);  // a file read in part too: what was read is checked
  CompactForm_SetScaledValues(m.fields.CompactForm);
  FillRunLabels(m);
}

bool StartUp(Model& m, const std::filesystem::path& folder, const std::function<void()>& tablesBuilt) {
  try {
    InitiallizeForms(m, folder, tablesBuilt);
    return true;
  } catch (const std::exception& e) {
    m.host().Beep();
    m.flags.ErrorFlag = true;
    m.host().ShowMessage(
        ErrorText(e) + " error initallizing...\r\n            Try deleting the file 'Zvsetup.zvd'.",
        MessageIcon::Exclamation);
    return false;
  }
}

void CloseThemAll(Model& m) { m.log.Close(); }

}  // namespace zelvane
