#include "files/setup_commands.h"

#include <system_error>

#include "files/setup_file.h"
#include "files/text_file.h"
#include "state/field_rules.h"
#include "state/run_labels.h"
#include "state/setting_ranges.h"
#include "state/sys_error.h"

namespace zelvane {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileError = "File error!";

void FileError(Model& m, SetupFileNames& names) {
  names.SetupFileName.clear();
  m.host().ShowMessage(kFileError, MessageIcon::Exclamation);
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const bool same = fs::equivalent(a, b, ec);
  return !ec && same;
}

// The host of the scratch read: the user hears and sees what the reader
// tells, but no window shows the scratch model (labels, graphs, dialogs).
class ScratchHost : public Host {
 public:
  explicit ScratchHost(Host& user) : user_(user) {}
  void Beep() override { user_.Beep(); }
  void ShowMessage(const std::string& text, MessageIcon icon) override { user_.ShowMessage(text, icon); }
  bool AskYesNo(const std::string& text, MessageIcon icon) override { return user_.AskYesNo(text, icon); }
  bool AskOkCancel(const std::string& text, MessageIcon icon) override {
    return user_.AskOkCancel(text, icon);
  }

 private:
  Host& user_;
};

// Reads the chosen file into a model of its own: whether it reads whole.
// The reader tells the user what failed, naming the file.
bool ReadsWhole(Model& m, const fs::path& chosen) {
  ScratchHost host(m.host());
  Model trial(host);
  trial.program = m.program;
  trial.db = m.db;
  trial.settings = m.settings;
  trial.flags.TrapErrors = m.flags.TrapErrors;
  double T = 0, P = 0;
  int nodes = 0;
  const fs::path folder = chosen.parent_path().empty() ? fs::path(".") : chosen.parent_path();
  return ReadSetupFile(trial, folder, T, P, nodes, chosen.filename().string()) == SetupReadResult::Complete;
}

// A save the user asks for: the working file takes the settings as they
// stand, those of a setup read in part included, which are from then on the
// user's own.
void WriteWorkingFile(Model& m, const fs::path& app) {
  WriteSetupFile(m, app);
  m.run.SetupReadInPart = false;
  m.run.SetupReadStop.clear();
}

}  // namespace

fs::path ChooserFolder(SetupFileNames& names, const fs::path& appPath) {
  std::error_code ec;
  if (names.LastFolder.empty() || !fs::is_directory(names.LastFolder, ec))
    names.LastFolder = appPath.string();
  return names.LastFolder;
}

void CopySetupFile(const fs::path& from, const fs::path& to, const fs::path& appPath) {
  const std::string text = ReadTextFile(from);
  if (SameFolder(to.parent_path().empty() ? fs::path(".") : to.parent_path(), appPath))
    ReplaceFile(to, text, appPath / kSetupCopyName);
  else
    ReplaceFile(to, text);
}

bool SaveSetupCommand(Model& m, SetupFileNames& names) {
  const fs::path app = m.program.AppPath;
  try {
    WriteWorkingFile(m, app);
    if (names.SetupFileName.empty()) return true;
    ChooserFolder(names, app);
    CopySetupFile(app / kSetupFileName, names.SetupFileName, app);
    m.fields.MainForm.Caption = " Zelvane [" + names.SetupFileName + "]";
    m.host().RefreshRunLabels();
    return true;
  } catch (const std::exception&) {
    FileError(m, names);
    return false;
  }
}

bool SaveAsWriteWorking(Model& m, SetupFileNames& names) {
  // A setup read in part is written only where the user chooses: a Save As
  // cancelled in its chooser leaves the user's file as it was.
  if (m.run.SetupReadInPart) return true;
  try {
    WriteWorkingFile(m, m.program.AppPath);
    return true;
  } catch (const std::exception&) {
    FileError(m, names);
    return false;
  }
}

bool SaveAsCopy(Model& m, SetupFileNames& names, const fs::path& chosen) {
  const fs::path app = m.program.AppPath;
  names.SetupFileName = chosen.string();
  names.LastFolder = chosen.parent_path().string();
  try {
    if (m.run.SetupReadInPart) WriteWorkingFile(m, app);
    CopySetupFile(app / kSetupFileName, chosen, app);
    return true;
  } catch (const std::exception&) {
    FileError(m, names);
    return false;
  }
}

bool OpenSetupCommand(Model& m, SetupFileNames& names, const fs::path& chosen) {
  const fs::path app = m.program.AppPath;
  names.LastFolder = chosen.parent_path().string();
  try {
    ReadTextFile(chosen);  // a file that cannot be read is told as not found
    if (!ReadsWhole(m, chosen)) {
      names.SetupFileName.clear();
      return false;
    }
    CopySetupFile(chosen, app / kSetupFileName, app);
    names.SetupFileName = chosen.string();
    StartAsFreshColumn(m);
    ReadSetupFile(m, app, m.run.CurrentT, m.run.CurrentP, m.run.InitNodeCount);
    // The compaction scales and the run labels follow the opened column as
    // they follow the file read at start-up: node count, length, flux, gas
    // velocity and the rest.
    CompactForm_SetScaledValues(m.fields.CompactForm);
    m.host().RefreshDialogs();
    UpdateSetupFile(m, app);
    m.fields.MainForm.Caption = "Zelvane [" + chosen.filename().string() + "]";
    FillRunLabels(m);
    TellSettingsOutOfRange(m);
    return true;
  } catch (const std::exception& e) {
    names.SetupFileName.clear();
    m.host().ShowMessage(ErrorText(e) + " No file found!", MessageIcon::Exclamation);
    return false;
  }
}

}  // namespace zelvane
