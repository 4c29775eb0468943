#include "ui/dialogs/composition_commands.h"

#include <exception>
#include <string>

#include "files/setup_file.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "state/model.h"
#include "state/sys_error.h"

namespace zelvane::ui {

bool ScaleOxidesTo100(Array1<double>& oxides) {
  double total = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) total += oxides(i);
  if (total == 0) return false;
  for (int i = 1; i <= kNumOxides; ++i) oxides(i) *= 100.0 / total;
  return true;
}

bool WriteSetupFileOrTell(Model& m, const std::filesystem::path& folder) {
  try {
    UpdateSetupFile(m, folder);
  } catch (const std::exception& e) {
    m.host().ShowMessage(std::string("The setup file could not be written: ") + e.what(),
                         MessageIcon::Exclamation);
    return false;
  }
  return true;
}

std::string RefusedLiquid(Model& m, Array1<double>& oxides, bool normalise) {
  Workspace& ws = m.ws;
  LiquidState& liq = ws.liq;
  // The conversion tells nothing here (the caller tells the refusal in its
  // dialog); "Show All Errors" is given back however it ends.
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{m.flags.PauseOnError, m.flags.PauseOnError};
  m.flags.PauseOnError = false;
  m.flags.ErrorFlag = false;
  liq.LiqMoles.Fill(0.0);  // no component of an earlier conversion is named
  try {
    if (normalise) NormalizeOxides(ws, oxides);
    OxideMoles(ws, oxides, liq.OxMoles);
    MolesComponents(ws, liq.OxMoles, liq.LiqMoles);
  } catch (const SysError& e) {
    m.flags.ErrorFlag = true;
    return ErrorText(e) + " in the conversion of the oxides to system components.";
  }
  for (int k = 1; k <= kNumOxides; ++k) {
    if (!(liq.LiqMoles(k) < 0.0)) continue;
    m.flags.ErrorFlag = true;
    const SpeciesTable& sp = m.db.species;
    return "Oxide concentration too low to make system components: " + sp.SpeciesName(k) + ", (" +
           sp.SpeciesFormula(k) + ") at " + FormatNumber(liq.LiqMoles(k), "scientific") + " mol.";
  }
  if (m.flags.ErrorFlag) return "Oxide amounts could not be converted to system components.";
  return {};
}

std::string LiquidusStatus(const std::string& head, const std::string& done, const LiquidusResult& r) {
  if (r.Found()) return done;
  return head + (r.outcome == LiquidusOutcome::Halted ? "halted!" : "no liquidus found!");
}

std::string ReportSince(const Model& m, std::uint64_t count) {
  return m.sink.ReportCount() != count ? m.sink.LastReport() : std::string();
}

}  // namespace zelvane::ui
