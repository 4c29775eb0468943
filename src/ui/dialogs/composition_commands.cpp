#include "ui/dialogs/composition_commands.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "files/setup_file.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "state/model.h"
#include "state/sys_error.h"

namespace zelvane::ui {

ScaleOutcome ScaleOxidesTo100(Array1<double>& oxides) {
  double total = 0.0, largest = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) {
    if (!std::isfinite(oxides(i))) return ScaleOutcome::NotFinite;
    total += oxides(i);
    largest = std::max(largest, std::fabs(oxides(i)));
  }
  if (total == 0) return ScaleOutcome::ZeroTotal;
  const double factor = 100.0 / total;
  if (std::isfinite(total) && std::isfinite(factor) && factor != 0) {
    for (int i = 1; i <= kNumOxides; ++i) oxides(i) *= factor;
    return ScaleOutcome::Scaled;
  }
  // A total beyond the largest double (two oxides of 1e308) would scale
  // every oxide to 0, one of subnormal values to infinity: the oxides are
  // first taken relative to the largest of them, whose total is at most 15.
  double relative = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) relative += oxides(i) / largest;
  if (!(relative > 0) || !std::isfinite(relative)) return ScaleOutcome::NotFinite;
  for (int i = 1; i <= kNumOxides; ++i) oxides(i) = oxides(i) / largest / relative * 100.0;
  return ScaleOutcome::Scaled;
}

bool NormalizeOrTell(Model& m, Array1<double>& oxides) {
  const ScaleOutcome outcome = ScaleOxidesTo100(oxides);
  if (outcome == ScaleOutcome::NotFinite) m.host().ShowMessage(kNormalizeRefused, MessageIcon::Exclamation);
  return outcome == ScaleOutcome::Scaled;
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
  return m.sink.FirstReportSince(count);
}

}  // namespace zelvane::ui
