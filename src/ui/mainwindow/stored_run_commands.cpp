/*
 * Connects the main window's file and replay commands to the model's procedures. The constructor
 * puts its handlers into the window's hooks and filters the iteration box's events, so Enter and
 * the button reach the same load handler. Every command returns at once while a calculation is
 * busy. The setup file name and last folder travel through a SetupFileNames value that the model's
 * commands may change, and are stored back afterwards.
 */
#include "ui/mainwindow/stored_run_commands.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>

#include "driver/stored_iterations.h"
#include "files/setup_commands.h"

namespace zelvane::ui {

namespace fs = std::filesystem;

namespace {

// A name typed without a suffix takes the setup files' one.
fs::path WithSetupSuffix(const QString& chosen) {
  fs::path p = chosen.toStdString();
  // "run1" gets the suffix, but "run.1" counts as having an extension and stays as typed.
  if (!p.has_extension()) p += std::string(".") + kSetupSuffix;
  return p;
}

}  // namespace

StoredRunCommands::StoredRunCommands(MainWindow& main, Model& model, QtHost& host, Prompts& prompts,
                                     BusyState& busy)
    : QObject(&main), main_(main), m_(model), host_(host), prompts_(prompts), busy_(busy) {
  // findChild gives null when the window has no such box; the check and the load handler allow for
  // that.
  box_ = main.findChild<QLineEdit*>(QStringLiteral("txtbxLoadIteration"));
  if (box_) box_->installEventFilter(this);
  main.hooks.showMovie = [this] { cmdShowMovie_Click(); };
  main.hooks.loadIteration = [this] { cmdLoadLastIteration_Click(); };
  main.hooks.makeCurrentInitial = [this] { mnuMakeCurrentInitial_Click(); };
  main.hooks.open = [this] { mnuOpen_Click(); };
  main.hooks.save = [this] { mnuSave_Click(); };
  main.hooks.saveAs = [this] { mnuSaveAs_Click(); };
}

bool StoredRunCommands::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A refused text has already been reported and reset by the check, so nothing is loaded,
        // yet the key is still consumed.
        if (CheckIterationBox()) cmdLoadLastIteration_Click();
        return true;  // the key is swallowed
      }
    } else if (event->type() == QEvent::FocusIn) {
      // The whole text is selected, so that typing replaces it; after a mouse
      // click the box places the cursor first, so select once more afterwards.
      box_->selectAll();
      // The box is the timer's context object, so the call is dropped if the box is destroyed
      // first. The focus test covers focus moving on before the timer fires.
      QTimer::singleShot(0, box_, [box = box_] {
        if (box->hasFocus()) box->selectAll();
      });
    } else if (event->type() == QEvent::FocusOut) {
      // The result is not needed here: a refused text is reset and focus brought back inside the
      // check, and the event still goes on to the box.
      CheckIterationBox();
    }
  }
  return QObject::eventFilter(watched, event);
}

bool StoredRunCommands::CheckIterationBox() {
  if (!box_ || IterationBoxAccepts(box_->text().toStdString())) return true;
  // The text is put back before the message, so that the focus the message
  // box takes finds an acceptable text.
  box_->setText(QStringLiteral("0"));
  // The model's copy is reset together with the box, so the two do not disagree while the message
  // is open.
  m_.fields.MainForm.txtbxLoadIteration.assign(1, '0');  // not = "0": GCC 12 warns falsely
  prompts_.Beep();
  prompts_.Message(&main_, QStringLiteral("illegal value entered!"), MessageIcon::Exclamation);
  box_->setFocus();
  box_->selectAll();
  return false;
}

void StoredRunCommands::cmdShowMovie_Click() {
  // A stored run of another column is refused before the window is locked.
  if (busy_.Busy() || !StoredRunBelongs(m_, Folder())) return;
  bool halted = false;
  {
    // The inner block ends the busy scope before Start and the labels are updated below.
    BusyScope scope(busy_, Calculation::Replay);
    if (!scope.Active()) return;
    ReplayOutputFile(m_, Folder());
    // Read before AbortRun is cleared below; otherwise a halted replay would look like a completed
    // one and allow Start.
    halted = m_.flags.AbortRun;
  }
  main_.SetStartAllowed(!halted);
  host_.SetModuleText("");
  m_.flags.ErrorFlag = false;
  m_.flags.AbortRun = false;
  main_.RefreshRunLabels();
}

void StoredRunCommands::cmdLoadLastIteration_Click() {
  if (busy_.Busy() || reloading_) return;
  // The load may open a question box, whose event loop can deliver another click or Enter. No busy
  // scope is taken here, so this flag is what turns the second request away.
  reloading_ = true;
  const std::string text = box_ ? box_->text().toStdString() : m_.fields.MainForm.txtbxLoadIteration;
  const LoadOutcome outcome = LoadStoredIteration(m_, Folder(), text, [this](std::int32_t n) {
    return prompts_.AskYesNo(&main_, ShownText(LoadIterationQuestion(n)), MessageIcon::None);
  });
  reloading_ = false;
  // Any other outcome leaves Start as it was, so a declined load does not allow a start that a
  // halted replay had barred.
  if (outcome == LoadOutcome::Loaded) main_.SetStartAllowed(true);
  main_.RefreshRunLabels();
}

void StoredRunCommands::mnuMakeCurrentInitial_Click() {
  if (busy_.Busy()) return;
  MakeCurrentInitial(m_, Folder());
  main_.RefreshRunLabels();
}

void StoredRunCommands::mnuOpen_Click() {
  if (busy_.Busy()) return;
  SetupFileNames names{setupFileName_, main_.LastFolder().toStdString()};
  const fs::path start = ChooserFolder(names, Folder());
  // Stored before the chooser opens, so the folder is kept even if the user cancels.
  main_.SetLastFolder(QString::fromStdString(names.LastFolder));
  const QString chosen =
      prompts_.ChooseOpenFile(&main_, QStringLiteral("Open Setup File"),
                              QString::fromStdString(start.string()), QString::fromUtf8(kSetupFilter));
  if (chosen.isEmpty()) return;  // cancelled
  fs::path file = chosen.toStdString();
  std::error_code ec;
  // The name as typed wins if it exists. The suffixed name is tried only when it does not, and if
  // neither exists the typed name is passed on for OpenSetupCommand to deal with.
  if (!fs::exists(file, ec) && fs::exists(WithSetupSuffix(chosen), ec)) file = WithSetupSuffix(chosen);
  OpenSetupCommand(m_, names, file);
  setupFileName_ = names.SetupFileName;
  main_.SetLastFolder(QString::fromStdString(names.LastFolder));
  main_.RefreshRunLabels();
}

void StoredRunCommands::mnuSave_Click() {
  if (busy_.Busy()) return;
  SetupFileNames names{setupFileName_, main_.LastFolder().toStdString()};
  SaveSetupCommand(m_, names);
  setupFileName_ = names.SetupFileName;
  main_.SetLastFolder(QString::fromStdString(names.LastFolder));
  main_.RefreshRunLabels();
}

void StoredRunCommands::mnuSaveAs_Click() {
  if (busy_.Busy()) return;
  SetupFileNames names{setupFileName_, main_.LastFolder().toStdString()};
  // The working file is written before a name is asked for; when that does not succeed, the
  // chooser is not shown. The setup name is stored back in both cases, because the call may have
  // changed it.
  const bool written = SaveAsWriteWorking(m_, names);
  setupFileName_ = names.SetupFileName;
  if (!written) return;
  const fs::path start = ChooserFolder(names, Folder());
  main_.SetLastFolder(QString::fromStdString(names.LastFolder));
  const QString chosen =
      prompts_.ChooseSaveFile(&main_, QStringLiteral("Save Setup File As"),
                              QString::fromStdString(start.string()), QString::fromUtf8(kSetupFilter));
  if (chosen.isEmpty()) return;  // cancelled: the working file was written, unless read in part
  const fs::path file = WithSetupSuffix(chosen);
  std::error_code ec;
  // The chooser asked about the name as typed; a suffix added here names
  // another file, which is not replaced without asking.
  if (file != fs::path(chosen.toStdString()) && fs::exists(file, ec) &&
      !prompts_.AskYesNo(&main_,
                         QString::fromStdString(file.string()) +
                             QStringLiteral(" already exists.\nDo you want to replace it?"),
                         MessageIcon::Exclamation))
    return;
  SaveAsCopy(m_, names, file);
  setupFileName_ = names.SetupFileName;
  main_.SetLastFolder(QString::fromStdString(names.LastFolder));
  main_.RefreshRunLabels();
}

}  // namespace zelvane::ui
