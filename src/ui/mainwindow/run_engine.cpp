#include "ui/mainwindow/run_engine.h"

#include <chrono>
#include <thread>

#include "database/database.h"
#include "driver/startup.h"
#include "files/setup_file.h"
#include "state/field_rules.h"
#include "state/run_labels.h"

namespace zelvane::ui {

void InitiallizeFormsModel(Model& m, const std::filesystem::path& folder,
                           const std::function<void()>& tablesBuilt) {
  m.program.VersionText = "7.03";
  m.settings.thermo.SilicaLiqSlope = 0;
  m.flags.TrapErrors = true;
  m.col.NumNodes = 1;
  m.col.NodeSpacing = 1.0;
  // The database window's build, the machine precision and the second build.
  LoadDatabase(m);
  if (tablesBuilt) tablesBuilt();
  DimensionArrays(m);
  m.host().SetStatusText("Loading database... done.");
  m.run.NeedInitial = true;
  m.program.AppPath = folder.string();
  m.program.AppDrive = "/";
  SetOption(m, RunConstraintOption::Compact, true);
  // The oxide, trace and graph pick lists start on MgO, Cl and the four
  // default graphs (the store's initial values).
  double topT = 0, bottomT = 0;
  int nodes = 0;
  ReadSetupFile(m, folder, topT, bottomT, nodes);
  CompactForm_SetScaledValues(m.fields.CompactForm);
  FillRunLabels(m);
}

void CoreEngine::InitiallizeForms(Model& m, const std::filesystem::path& folder,
                                  const std::function<void()>& tablesBuilt) {
  last_.reset();
  zelvane::InitiallizeForms(m, folder, tablesBuilt);
}

void StandInEngine::ZVControl(Model& m) {
  while (!m.flags.AbortRun) {
    m.host().Yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace zelvane::ui
