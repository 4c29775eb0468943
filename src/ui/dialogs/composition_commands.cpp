/*
 * Shared steps behind the composition dialogs' commands: scaling oxides to 100 wt%, writing the
 * setup file and wording the outcome of a calculation. Problems come back as an outcome or a bool,
 * and the OrTell functions also show a message through the model's host.
 */
#include "ui/dialogs/composition_commands.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "files/setup_file.h"
#include "state/model.h"

namespace zelvane::ui {

ScaleOutcome ScaleOxidesTo100(Array1<double>& oxides) {
  double total = 0.0, largest = 0.0;
  // Every oxide is tested before any is changed, so a refusal leaves the composition whole.
  for (int i = 1; i <= kNumOxides; ++i) {
    if (!std::isfinite(oxides(i))) return ScaleOutcome::NotFinite;
    total += oxides(i);
    largest = std::max(largest, std::fabs(oxides(i)));
  }
  if (total == 0) return ScaleOutcome::ZeroTotal;
  // In the ordinary case oxides totalling 80 get the factor 1.25, and one of 40 becomes 50.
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
  // Dividing by the largest first keeps each step in range: two oxides of 1e308 give a relative
  // total of 2, and each becomes 1 / 2 * 100 = 50.
  for (int i = 1; i <= kNumOxides; ++i) oxides(i) = oxides(i) / largest / relative * 100.0;
  return ScaleOutcome::Scaled;
}

// A zero total also gives false, but without a message.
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

std::string LiquidusStatus(const std::string& head, const std::string& done, const LiquidusResult& r) {
  if (r.Found()) return done;
  return head + (r.outcome == LiquidusOutcome::Halted ? "halted!" : "no liquidus found!");
}

std::string ReportSince(const Model& m, std::uint64_t count) { return m.sink.FirstReportSince(count); }

}  // namespace zelvane::ui
