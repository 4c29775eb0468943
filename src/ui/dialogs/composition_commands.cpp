#include "ui/dialogs/composition_commands.h"

#include <exception>
#include <string>

#include "files/setup_file.h"
#include "state/model.h"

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

}  // namespace zelvane::ui
