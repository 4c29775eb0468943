#include "ui/mainwindow/program.h"

#include <QApplication>

#include "state/sys_error.h"

namespace zelvane::ui {

Program::Program(std::filesystem::path programFolder, Prompts* prompts, RunEngine* engine)
    : folder_(std::move(programFolder)),
      ownPrompts_(prompts ? nullptr : std::make_unique<QtPrompts>()),
      prompts_(prompts ? prompts : ownPrompts_.get()),
      ownEngine_(engine ? nullptr : std::make_unique<StandInEngine>()),
      engine_(engine ? engine : ownEngine_.get()),
      host_(*prompts_),
      model_(std::make_unique<Model>(host_)) {
  main_ = std::make_unique<MainWindow>(*model_, host_, *prompts_, *engine_, busy_);
  host_.SetView(main_.get());
  main_->hooks.quit = [this] { Shutdown(); };
}

Program::~Program() {
  host_.SetView(nullptr);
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
