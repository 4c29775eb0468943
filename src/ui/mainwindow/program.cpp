/*
 * Builds the program's objects, joins them through callbacks and runs the start-up and the
 * shutdown. The constructor makes the model on the host, then the main window on both, and fills
 * the window's hooks so that menu commands reach the dialogs. Start shows the database window,
 * whose OK reveals the main window, while the engine does the model's half. Shutdown closes the
 * files first and the main window last.
 */
#include "ui/mainwindow/program.h"

#include <QApplication>

#include "driver/view_node.h"
#include "state/sys_error.h"
#include "ui/dialogs/bulk_dialogs.h"
#include "ui/dialogs/setup_dialogs.h"

namespace zelvane::ui {

namespace {
// Shows a modeless window and brings it to the front.
void ShowWindow(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
}
}  // namespace

// An object passed in stays the caller's and must outlive the program; the own pointer is then
// null. Otherwise the own pointer holds the default, and the raw pointer refers to it.
Program::Program(std::filesystem::path programFolder, Prompts* prompts, RunEngine* engine)
    : folder_(std::move(programFolder)),
      ownPrompts_(prompts ? nullptr : std::make_unique<QtPrompts>()),
      prompts_(prompts ? prompts : ownPrompts_.get()),
      ownEngine_(engine ? nullptr : std::make_unique<CoreEngine>()),
      engine_(engine ? engine : ownEngine_.get()),
      host_(*prompts_),
      model_(std::make_unique<Model>(host_)) {
  main_ = std::make_unique<MainWindow>(*model_, host_, *prompts_, *engine_, busy_);
  host_.SetView(main_.get());
  main_->hooks.quit = [this] { Shutdown(); };
  bulkDialogs_ = std::make_unique<BulkDialogs>(*model_, host_, *prompts_, busy_, *main_);
  setupDialogs_ = std::make_unique<SetupDialogs>(*model_, host_, *prompts_, busy_);
  // Wire gets the hooks before the assignments below, so those have the last word on any hook set
  // twice.
  setupDialogs_->Wire(main_->hooks);

  // Settings dialogs and the node viewer.
  main_->hooks.setupMisc = [this] { ShowWindow(&miscForm()); };
  main_->hooks.setupCompaction = [this] { ShowWindow(&compactForm()); };
  main_->hooks.viewNode = [this] {
    RunOrTell(*prompts_, main_.get(), [this] { UpdateViewNode(*model_); });
    ShowWindow(&viewNodeForm());
  };
  host_.onRefreshNodeViewer = [this] { viewNodeForm().Refresh(); };
  // The handler already present is copied and called first, so replacing it loses nothing. The
  // null tests keep a refresh from creating a dialog that was not yet opened.
  host_.onRefreshDialogs = [this, previous = host_.onRefreshDialogs] {
    if (previous) previous();
    if (misc_) misc_->Refresh();
    if (compact_) compact_->Refresh();
  };
  viewErrors_ = std::make_unique<ViewErrorsForm>(*model_, host_, *prompts_);
  main_->hooks.viewEvents = [this] { viewErrors_->ShowLog(); };
  storedRun_ = new StoredRunCommands(*main_, *model_, host_, *prompts_, busy_);
}

MiscForm& Program::miscForm() {
  if (!misc_) misc_ = new MiscForm(*model_, *prompts_, busy_, main_.get());
  return *misc_;
}

CompactForm& Program::compactForm() {
  if (!compact_) compact_ = new CompactForm(*model_, *prompts_, main_.get());
  return *compact_;
}

ViewNodeForm& Program::viewNodeForm() {
  if (!viewNode_) viewNode_ = new ViewNodeForm(*model_, *prompts_, busy_, main_.get());
  return *viewNode_;
}

// The callbacks capture this program, so they are cleared before the members go. The database
// window has no parent and must be deleted here, unless closing it already did so and emptied the
// QPointer.
Program::~Program() {
  host_.SetView(nullptr);
  host_.onRefreshDialogs = nullptr;
  host_.onRefreshNodeViewer = nullptr;
  bulkDialogs_.reset();
  host_.onEventLogChanged = nullptr;
  if (database_) delete database_.data();
}

bool Program::Start() {
  Model& m = *model_;
  m.program.VersionText = "7.03";
  main_->hide();
  database_ = new DatabaseWindow(QString::fromStdString(m.program.VersionText));
  database_->setAttribute(Qt::WA_DeleteOnClose);
  database_->onOk = [this] { main_->show(); };
  database_->show();
  auto enableOk = [this] {
    if (database_) database_->OkButton()->setEnabled(true);
    main_->FillPickLists();
  };
  try {
    engine_->InitiallizeForms(m, folder_, enableOk);
    main_->SetLastFolder(QString::fromStdString(folder_.string()));
    main_->RefreshRunLabels();
    return true;
  } catch (const std::exception& e) {
    if (database_) database_->OkButton()->setEnabled(true);
    prompts_->Beep();
    m.flags.ErrorFlag = true;
    prompts_->Message(database_,
                      QString::fromUtf8(e.what()) +
                          QStringLiteral(" error initallizing...\n            Try deleting the file "
                                         "'Zvsetup.zvd'."),
                      MessageIcon::Exclamation);
    main_->RefreshRunLabels();
    return false;
  }
}

void Program::Shutdown() {
  if (shutDown_) return;
  // Set before anything closes, so that a nested call made by a closing window returns at once.
  shutDown_ = true;
  engine_->CloseFiles(*model_);
  for (auto& w : windows_)
    if (w) w->close();
  if (database_) database_->close();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != main_.get() && w->isVisible()) w->close();
  main_->AllowClose();
  main_->close();
  QCoreApplication::exit(0);
}

}  // namespace zelvane::ui
