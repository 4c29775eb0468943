/*
 * Builds the main window, shows the model's field store in it and turns clicks into model changes,
 * engine runs or calls to hooks. RefreshRunLabels copies the store to the widgets, while
 * ApplyControlStates derives the locked controls from the busy state and startAllowed_. A
 * calculation runs inside its own click handler under a BusyScope; meanwhile Halt and Quit just
 * raise AbortRun, and the handler cleans up once the engine returns. A quit asked for in that time
 * is remembered in quitPending_ and carried out when the busy state returns to None.
 */
#include "ui/mainwindow/main_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "files/event_log_file.h"
#include "files/text_file.h"
#include "files/text_forms.h"
#include "state/field_rules.h"

namespace zelvane::ui {
namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// A state that is neither kChecked nor kGreyed is shown as unchecked.
Qt::CheckState ToCheckState(int state) {
  return state == kChecked ? Qt::Checked : state == kGreyed ? Qt::PartiallyChecked : Qt::Unchecked;
}

// One run label: caption label and value label.
struct RunLabelRow {
  // Both names become object names and keys in labels_. Captions are keyed too because
  // RefreshRunLabels rewrites the text of two of them.
  const char* captionName;
  const char* caption;
  const char* captionTip;
  const char* valueName;
  // An empty string means no tooltip. BuildRunLabels reads the first character of both tip fields,
  // so neither may be null.
  const char* valueTip;
};

// The order here is the order of the rows on screen. RefreshRunLabels looks labels up by these
// names, so a name changed here has to be changed there as well.
constexpr RunLabelRow kRunLabels[] = {
    {"Label1", "Nodes:", " Number of nodes total lenght is divided into ", "lblSteps", ""},
    {"Label2", "Total lenght (m):", " Total length of system ", "lblLength", ""},
    {"Label3", "Flux Rate (cm/day):", " Rate of liquid inflitration up from bottom ", "lblFluxRate",
     "Infiltration flux rate (grayed if infiltration constraint not active)"},
    {"Label4", "Iter./Next save:", " Current iteration being calculated ", "lblIteration",
     "Current iteration in calculation"},
    {"lblTStepLabel", "Time step (days):", " Current time step length ", "lblTimeStep",
     "Current calcuated time interval"},
    {"lblTTimeLable", "Total time (days):", " Total time elapsed since start of run ", "lblTotalTime",
     "Total time elapsed"},
    {"Label9", "Top of pile (m):", " Current location of the top of the crystal pile ", "lblPileTop", ""},
    {"Label6", "Top of pile (node):", " Node that contains the top of the crystal pile ", "lblTopNode", ""},
    {"Label12", "Top cool rate:", " Cooling rate from top, nominal C/day ", "lblTopCoolRate",
     "Cooling rate of the top node, C/day"},
    {"Label13", "Bottom cool rate:", " Cooling rate from bottom, nominal C/day ", "lblBottomCoolRate",
     "Cooling rate of the bottom node, C/day"},
    {"Label5", "V(gas) (cm/day):", "", "lblVwater", ""},
    {"Label15", "Mixing behavior:", "", "lblMixing", ""},
    {"Label17", "Xtl'n behavior:", "", "lblSettling", ""},
    {"Label19", "Column inflation:", "", "lblInflation", ""},
    {"Label21", "Last pile addition (cm):", "", "lblLastAddition", ""},
};

}  // namespace

// The menus and both columns are built before the first ApplyControlStates and RefreshRunLabels,
// since those two use the widget pointers without checking them.
MainWindow::MainWindow(Model& model, QtHost& host, Prompts& prompts, RunEngine& engine, BusyState& busy,
                       QWidget* parent)
    : QMainWindow(parent), m_(model), host_(host), prompts_(prompts), engine_(engine), busy_(busy) {
  setObjectName(QStringLiteral("MainForm"));
  BuildMenus();
  auto* central = new QWidget;
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(6, 6, 6, 6);
  auto* top = new QHBoxLayout;
  top->addWidget(BuildLeftColumn());
  top->addWidget(BuildRightColumn(), 1);
  outer->addLayout(top, 1);

  auto* statusRow = new QHBoxLayout;
  txtbxStatus_ = new QLineEdit(QStringLiteral("Text1"));
  txtbxStatus_->setObjectName(QStringLiteral("txtbxStatus"));
  txtbxStatus_->setReadOnly(true);
  txtbxModuleID_ = new QLineEdit;
  txtbxModuleID_->setObjectName(QStringLiteral("txtbxModuleID"));
  txtbxModuleID_->setReadOnly(true);
  statusRow->addWidget(txtbxStatus_, 3);
  statusRow->addWidget(txtbxModuleID_, 1);
  outer->addLayout(statusRow);
  setCentralWidget(central);

  // The zero timer fires from the event loop and not inside this callback, so the code that has
  // just ended the calculation can go on with its clean-up before the quit is handled.
  busy_.Listen([this](Calculation c) {
    ApplyControlStates();
    // A close asked for during the calculation: shut down once it has unwound.
    if (c == Calculation::None && quitPending_) QTimer::singleShot(0, this, [this] { RequestQuit(); });
  });
  // The listener hears about changes of the busy state; this call sets the controls for the state
  // at construction.
  ApplyControlStates();
  RefreshRunLabels();
  resize(1180, 800);
}

// --- building ---------------------------------------------------------------------

void MainWindow::BuildMenus() {
  auto action = [this](QMenu* menu, const char* name, const char* caption, auto handler) {
    QAction* a = menu->addAction(Q(caption));
    a->setObjectName(Q(name));
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  // Turns a pointer to a Hooks member into a click handler. The hook is looked up at the moment of
  // the click, so it may be assigned after the menus are built, and an empty one does nothing.
  auto hook = [this](std::function<void()> Hooks::*h) {
    return [this, h] {
      if (hooks.*h) (hooks.*h)();
    };
  };
  QMenuBar* bar = menuBar();
  mnuFile_ = bar->addMenu(QStringLiteral("&File"));
  mnuFile_->setObjectName(QStringLiteral("mnuFile"));
  action(mnuFile_, "mnuOpen", "&Open Setup File...", hook(&Hooks::open));
  action(mnuFile_, "mnuSave", "&Save Setup File", hook(&Hooks::save));
  action(mnuFile_, "mnuSaveAs", "Save Setup File &As... ", hook(&Hooks::saveAs));
  action(mnuFile_, "mnuQuit", "&Quit", [this] { mnuQuit_Click(); });

  mnuSetup_ = bar->addMenu(QStringLiteral(" &Setup"));
  mnuSetup_->setObjectName(QStringLiteral("mnuSetup"));
  action(mnuSetup_, "mnuSetupBulk", "Setup &Bulk...", [this] { mnuSetupBulk_Click(); });
  action(mnuSetup_, "mnuSetupInfiltrant", "Setup &Infiltrant...", hook(&Hooks::setupInfiltrant));
  action(mnuSetup_, "mnuSetupCompaction", "Setup &Compaction...", hook(&Hooks::setupCompaction));
  action(mnuSetup_, "mnuInflation", "Setup I&nflation...", hook(&Hooks::setupInflation));
  action(mnuSetup_, "mnuSetupDiffusionCoefs", "Setup &Diffusion Coefs...", hook(&Hooks::setupDiffusion));
  action(mnuSetup_, "mnuPartitionCoefs", "Setup &Partition Coefficients...", hook(&Hooks::partitionCoefs));
  action(mnuSetup_, "mnuSetupMisc", "Setup &Misc...", hook(&Hooks::setupMisc));

  // This is a plain action on the menu bar with no menu under it, so a click on the bar entry runs
  // the hook directly.
  mnuExcludedPhases_ = bar->addAction(QStringLiteral(" &Excluded Phases"));
  mnuExcludedPhases_->setObjectName(QStringLiteral("mnuExcludedPhases"));
  connect(mnuExcludedPhases_, &QAction::triggered, this, hook(&Hooks::excludedPhases));

  mnuOptions_ = bar->addMenu(QStringLiteral(" &Options"));
  mnuOptions_->setObjectName(QStringLiteral("mnuOptions"));
  action(mnuOptions_, "mnuMakeCurrentInitial", "&Set Current State as Initial",
         hook(&Hooks::makeCurrentInitial));
  action(mnuOptions_, "mnuActivtyModels", "Phase &Activity Models...", hook(&Hooks::activityModels));

  // View Events and View Node are not kept in members and ApplyControlStates does not touch them,
  // so they stay available while a calculation goes on.
  QAction* viewErrors = bar->addAction(QStringLiteral(" View E&vents"));
  viewErrors->setObjectName(QStringLiteral("mnuViewErrors"));
  connect(viewErrors, &QAction::triggered, this, [this] { mnuViewErrors_Click(); });
  QAction* viewNode = bar->addAction(QStringLiteral(" &View Node"));
  viewNode->setObjectName(QStringLiteral("mnuViewNode"));
  connect(viewNode, &QAction::triggered, this, [this] { mnuViewNode_Click(); });

  mnuHelp1_ = bar->addMenu(QStringLiteral("      &Help"));
  mnuHelp1_->setObjectName(QStringLiteral("mnuHelp1"));
  action(mnuHelp1_, "mnuHelp", "&Help", [this] { mnuHelp_Click(); });
  action(mnuHelp1_, "mnuAbout", "&About Zelvane", [this] { mnuAbout_Click(); });
}

QCheckBox* MainWindow::AddOption(QGridLayout* grid, int row, int col, const RunOptionText& option) {
  // field is a pointer to a member of MainFormFields, so one handler can serve every option. It is
  // copied because the lambda outlives this call.
  const auto field = option.field;
  auto* box = new QCheckBox(Q(option.caption));
  box->setObjectName(Q(option.name));
  if (*option.tooltip) box->setToolTip(Q(option.tooltip));
  grid->addWidget(box, row, col);
  // RefreshRunLabels walks these pairs to copy the store back into the boxes.
  options_.emplace_back(field, box);
  // clicked comes from the user alone and setCheckState does not send it, so a refresh cannot
  // write back into the store through this handler.
  connect(box, &QCheckBox::clicked, this, [this, field, box](bool checked) {
    // A click toggles between clear and checked; a greyed box becomes checked.
    box->setTristate(false);
    const int state = checked ? kChecked : kUnchecked;
    Guarded([&] {
      // This one option is set through its own model function; the others are written to their
      // field directly.
      if (field == &MainFormFields::chkPauseOnError)
        SetPauseOnErrorBox(m_, state);
      else
        m_.fields.MainForm.*field = state;
    });
  });
  return box;
}

QWidget* MainWindow::BuildLeftColumn() {
  auto* column = new QWidget;
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);

  auto button = [this](const char* name, const char* caption, const char* tip, auto handler) {
    auto* b = new QPushButton(Q(caption));
    b->setObjectName(Q(name));
    b->setToolTip(Q(tip));
    // The window has no default button: Enter clicks the focused button.
    b->setAutoDefault(true);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  CmdStart_ = button("CmdStart", "&Start", " Starts the calculation. ", [this] { CmdStart_Click(); });
  cmdFindInitial_ = button(
      "cmdFindInitial", "&Find Init. Eq.",
      " Calculates the initial stable assemblage based on the bulk composition, then saved as 'Iteration 0' ",
      [this] { cmdFindInitial_Click(); });
  cmdHalt_ = button("cmdHalt", "&Halt", " Aborts the calculation. ", [this] { cmdHalt_Click(); });
  cmdSnapShot_ =
      button("cmdSnapShot", "&Take snap shot...", "Saves the state of system at end of current iteration",
             [this] { cmdSnapShot_Click(); });
  cmdShowMovie_ = button("cmdShowMovie", "Show &Movie",
                         " Shows the result of the last run by reloading succesive iterations. ", [this] {
                           if (hooks.showMovie) hooks.showMovie();
                         });
  auto* buttons = new QGridLayout;
  buttons->addWidget(CmdStart_, 0, 0);
  buttons->addWidget(cmdFindInitial_, 0, 1);
  buttons->addWidget(cmdHalt_, 1, 0);
  buttons->addWidget(cmdShowMovie_, 1, 1);
  buttons->addWidget(cmdSnapShot_, 2, 0, 1, 2);
  v->addLayout(buttons);

  Frame1_ = new QGroupBox(QStringLiteral("Load Iteration"));
  Frame1_->setObjectName(QStringLiteral("Frame1"));
  Frame1_->setToolTip(QStringLiteral("Resets the program to the desired iteration."));
  auto* f1 = new QHBoxLayout(Frame1_);
  txtbxLoadIteration_ = new QLineEdit;
  txtbxLoadIteration_->setObjectName(QStringLiteral("txtbxLoadIteration"));
  txtbxLoadIteration_->setToolTip(QStringLiteral(" Enter the desired iteration to load "));
  // textEdited reports typing but not setText or clear, so the store follows the user and is not
  // altered when the program changes the box.
  connect(txtbxLoadIteration_, &QLineEdit::textEdited, this,
          [this](const QString& t) { m_.fields.MainForm.txtbxLoadIteration = t.toStdString(); });
  cmdLoadLastIteration_ = button("cmdLoadLastIteration", "&Load iteration",
                                 "Load an iteration from the past calculation run.", [this] {
                                   if (hooks.loadIteration) hooks.loadIteration();
                                 });
  f1->addWidget(txtbxLoadIteration_);
  f1->addWidget(cmdLoadLastIteration_);
  v->addWidget(Frame1_);

  auto* frame2 = new QGroupBox(QStringLiteral("Run Constraint"));
  frame2->setObjectName(QStringLiteral("Frame2"));
  auto* f2 = new QHBoxLayout(frame2);
  optionInfiltrate_ = new QRadioButton(QStringLiteral("&Infiltration"));
  optionInfiltrate_->setObjectName(QStringLiteral("optionInfiltrate"));
  optionInfiltrate_->setToolTip(QStringLiteral(" Liquid infiltrates up from bottom, no compaction "));
  optionCompact_ = new QRadioButton(QStringLiteral("&Compaction"));
  optionCompact_->setObjectName(QStringLiteral("optionCompact"));
  optionCompact_->setToolTip(QStringLiteral("Bottom closed to mass transport, crystal pile can compact "));
  f2->addWidget(optionInfiltrate_);
  f2->addWidget(optionCompact_);
  // The labels are rewritten after the choice because the store decides what is shown, including
  // when SetOption threw and Guarded reported it.
  connect(optionInfiltrate_, &QRadioButton::clicked, this, [this] {
    Guarded([this] { SetOption(m_, RunConstraintOption::Infiltrate, true); });
    RefreshRunLabels();
  });
  connect(optionCompact_, &QRadioButton::clicked, this, [this] {
    Guarded([this] { SetOption(m_, RunConstraintOption::Compact, true); });
    RefreshRunLabels();
  });
  v->addWidget(frame2);

  auto* fOptions = new QGroupBox(QStringLiteral("Options"));
  fOptions->setObjectName(QStringLiteral("fOptions"));
  fOptions->setToolTip(QStringLiteral("Options to control or limit program behavior"));
  // Option k goes to row k % 7 and column k / 7, so index 9 lands in the third row of the second
  // column.
  auto* g = new QGridLayout(fOptions);
  g->setVerticalSpacing(2);
  // Two columns of seven, in the table's order.
  for (std::size_t k = 0; k < kRunOptionTexts.size(); ++k)
    AddOption(g, static_cast<int>(k % 7), static_cast<int>(k / 7), kRunOptionTexts[k]);
  v->addWidget(fOptions);
  v->addWidget(BuildRunLabels());
  v->addStretch(1);
  // The fixed horizontal policy keeps this column at its natural width, and extra window width
  // goes to the graphs.
  column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  return column;
}

QWidget* MainWindow::BuildRunLabels() {
  auto* box = new QGroupBox;
  auto* g = new QGridLayout(box);
  g->setVerticalSpacing(2);
  int row = 0;
  for (const RunLabelRow& r : kRunLabels) {
    auto* caption = new QLabel(Q(r.caption));
    caption->setObjectName(Q(r.captionName));
    if (*r.captionTip) caption->setToolTip(Q(r.captionTip));
    // The label's own name is a stand-by text that the first RefreshRunLabels replaces.
    auto* value = new QLabel(Q(r.valueName));
    value->setObjectName(Q(r.valueName));
    if (*r.valueTip) value->setToolTip(Q(r.valueTip));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g->addWidget(caption, row, 0);
    g->addWidget(value, row, 1);
    labels_[r.captionName] = caption;
    labels_[r.valueName] = value;
    ++row;
  }
  // Kept in a member because its tooltip, and not its text, is rewritten at each refresh.
  Label5_ = labels_.at("Label5");
  // The legend of the graphs' initial profiles.
  auto* legend =
      new QLabel(QStringLiteral("Initial profile: <span style='color:#ff0000'>&#8212;&#8212;</span>"));
  legend->setObjectName(QStringLiteral("Label14"));
  legend->setToolTip(QStringLiteral(" Red: Initial profile of graphed parameter, balck is current value "));
  // After the loop row is the first free one: the fifteen labels fill rows 0 to 14, so the legend
  // goes to row 15 across both columns.
  g->addWidget(legend, row, 0, 1, 2);
  g->setColumnStretch(1, 1);
  return box;
}

QWidget* MainWindow::BuildRightColumn() {
  auto* column = new QWidget;
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  graphPanel_ = new GraphPanel(m_, prompts_);
  graphArea_ = graphPanel_;
  // The panel numbers its panes and selectors from 1, while the arrays here start at 0. These are
  // shortcuts to the panel's own widgets.
  for (int i = 0; i < 4; ++i) {
    panes_[i] = graphPanel_->Pane(i + 1);
    GraphSelect_[i] = graphPanel_->GraphSelect(i + 1);
  }
  comboOxideSelect_ = graphPanel_->OxideSelect();
  comboTraceSelect_ = graphPanel_->TraceSelect();
  v->addWidget(graphArea_, 1);
  progress_ = new ProgressWidget(m_);
  progress_->setAccessibleName(QStringLiteral("Run progress"));
  v->addWidget(progress_);
  return column;
}

// --- showing the store ------------------------------------------------------------

void MainWindow::RefreshRunLabels() {
  // Data flows from the store to the widgets here. The signals connected to these buttons and
  // boxes report user actions, so setting the widgets starts none of their handlers.
  const auto& f = m_.fields.MainForm;
  setWindowTitle(QString::fromStdString(f.Caption));
  optionInfiltrate_->setChecked(f.optionInfiltrate);
  optionCompact_->setChecked(f.optionCompact);
  if (!f.optionInfiltrate && !f.optionCompact) {
    // Neither set: an exclusive group cannot show that, so show it unexclusively.
    optionInfiltrate_->setAutoExclusive(false);
    optionCompact_->setAutoExclusive(false);
    optionInfiltrate_->setChecked(false);
    optionCompact_->setChecked(false);
    // Exclusiveness is switched on again after both buttons are cleared; while it is on, Qt does
    // not let the checked button of a group be unchecked.
    optionInfiltrate_->setAutoExclusive(true);
    optionCompact_->setAutoExclusive(true);
  }
  for (auto& [field, box] : options_) {
    const int state = f.*field;
    // The third state is allowed just while the store says greyed; otherwise a click could step a
    // clear box into the greyed state.
    box->setTristate(state == kGreyed);
    box->setCheckState(ToCheckState(state));
  }
  auto set = [this](const char* name, const std::string& text) {
    labels_.at(name)->setText(ShownText(text));
  };
  set("lblSteps", f.lblSteps);
  set("lblLength", f.lblLength);
  set("lblFluxRate", f.lblFluxRate);
  // palette() gives a read-only reference, so a copy is changed and set back. The colour is taken
  // from the store like the text.
  QPalette pal = labels_.at("lblFluxRate")->palette();
  pal.setColor(QPalette::WindowText, ToColor(f.lblFluxRateForeColor));
  labels_.at("lblFluxRate")->setPalette(pal);
  set("lblTStepLabel", f.lblTStepLabel);
  set("lblTimeStep", f.lblTimeStep);
  set("lblTTimeLable", f.lblTTimeLable);
  set("lblTotalTime", f.lblTotalTime);
  set("lblIteration", f.lblIteration);
  set("lblPileTop", f.lblPileTop);
  set("lblTopNode", f.lblTopNode);
  set("lblTopCoolRate", f.lblTopCoolRate);
  set("lblBottomCoolRate", f.lblBottomCoolRate);
  set("lblVwater", f.lblVwater);
  labels_.at("lblVwater")->setToolTip(ShownText(f.lblVwaterToolTip));
  Label5_->setToolTip(ShownText(f.Label5ToolTip));
  set("lblMixing", f.lblMixing);
  set("lblSettling", f.lblSettling);
  set("lblInflation", f.lblInflation);
  set("lblLastAddition", f.lblLastAddition);
  // Typed text is not lost by this, because the textEdited handler has already put it into the
  // store.
  txtbxLoadIteration_->setText(ShownText(f.txtbxLoadIteration));
  graphPanel_->RefreshSelections();
  // The button stays disabled while a snapshot is pending, and the first refresh after the flag is
  // cleared enables it again.
  cmdSnapShot_->setEnabled(!m_.run.SnapShotPending);
}

void MainWindow::FillPickLists() {
  // Clearing first lets the lists be filled again without doubled entries.
  for (QComboBox* c : GraphSelect_) {
    c->clear();
    for (const char* name : kGraphNames) c->addItem(Q(name));
  }
  comboOxideSelect_->clear();
  const auto& oxides = m_.db.species.OxideName;
  // The entries come from the database arrays over their own bounds, so those arrays have to be
  // filled before this method is called.
  for (int i = oxides.Lower(); i <= oxides.Upper(); ++i) comboOxideSelect_->addItem(ShownText(oxides(i)));
  comboTraceSelect_->clear();
  const auto& traces = m_.db.phases.TraceSymbol;
  for (int i = traces.Lower(); i <= traces.Upper(); ++i) comboTraceSelect_->addItem(ShownText(traces(i)));
  // Refilling a combo box disturbs its current entry, so the selections held in the store are
  // shown again.
  RefreshRunLabels();
}

void MainWindow::SetStatusText(const std::string& text) { txtbxStatus_->setText(ShownText(text)); }
void MainWindow::SetModuleText(const std::string& text) { txtbxModuleID_->setText(ShownText(text)); }
void MainWindow::ShowProgress(const ProgressReport& report) { progress_->ShowProgress(report); }

void MainWindow::SetLengthLabel(const std::string& text) {
  // The store is written along with the label; otherwise the next RefreshRunLabels would bring the
  // old length back.
  m_.fields.MainForm.lblLength = text;
  labels_.at("lblLength")->setText(ShownText(text));
}

void MainWindow::RedrawGraphs() { graphPanel_->PlotResults(); }

// --- control states -----------------------------------------------------------------

void MainWindow::SetStartAllowed(bool allowed) {
  // The flag alone changes nothing on screen; the states have to be applied for Start to follow
  // it.
  startAllowed_ = allowed;
  ApplyControlStates();
}

void MainWindow::ApplyControlStates() {
  // During a run, for example, Start is disabled, Halt is enabled, the snapshot button is visible
  // and Frame1 is hidden. When idle, a false startAllowed_ disables Start and leaves the other
  // commands alone.
  const MainControlStates s = ControlStates(busy_.Current(), startAllowed_);
  CmdStart_->setEnabled(s.CmdStart);
  cmdFindInitial_->setEnabled(s.cmdFindInitial);
  cmdHalt_->setEnabled(s.cmdHalt);
  cmdSnapShot_->setVisible(s.cmdSnapShotVisible);
  cmdLoadLastIteration_->setEnabled(s.cmdLoadLastIteration);
  cmdShowMovie_->setEnabled(s.cmdShowMovie);
  Frame1_->setEnabled(s.Frame1Enabled);
  Frame1_->setVisible(s.Frame1Visible);
  // Each locked menu is switched together with its entry on the menu bar. mnuExcludedPhases_ is
  // itself a bar entry and needs a single call.
  mnuFile_->setEnabled(s.mnuFile);
  mnuFile_->menuAction()->setEnabled(s.mnuFile);
  mnuSetup_->setEnabled(s.mnuSetup);
  mnuSetup_->menuAction()->setEnabled(s.mnuSetup);
  mnuExcludedPhases_->setEnabled(s.mnuExcludedPhases);
  mnuOptions_->setEnabled(s.mnuOptions);
  mnuOptions_->menuAction()->setEnabled(s.mnuOptions);
}

// --- run commands ---------------------------------------------------------------------

void MainWindow::Guarded(const std::function<void()>& rule) {
  // Exceptions must not travel out of a Qt slot, so a refused change becomes a message here. A
  // caller that has to know whether the rule succeeded must record it inside the rule, as
  // mnuSetupBulk_Click does.
  try {
    rule();
  } catch (const std::exception& e) {
    prompts_.Message(this, QString::fromUtf8(e.what()), MessageIcon::Exclamation);
    // The clicked widget already shows the new choice although the rule threw, so the widgets are
    // set back to what the store holds.
    RefreshRunLabels();
  }
}

void MainWindow::RunEngineLoop() {
  try {
    // The call returns when the calculation has ended or was aborted, so the code after
    // RunEngineLoop in the two click handlers is the clean-up.
    engine_.ZVControl(m_);
  } catch (const std::exception& e) {
    // A thrown error is recorded in the flag and the status line as well as in the message, and
    // the caller carries on with its normal clean-up.
    m_.flags.ErrorFlag = true;
    host_.SetStatusText(e.what());
    prompts_.Message(this, QString::fromUtf8(e.what()), MessageIcon::Exclamation);
  }
}

void MainWindow::CmdStart_Click() {
  {
    // The scope marks the window busy until the closing brace. If it is not active the handler
    // leaves at once, with the flags untouched.
    BusyScope scope(busy_, Calculation::Run);
    if (!scope.Active()) return;
    // Flags left over from before are cleared so that an earlier Halt does not count against this
    // run.
    m_.flags.ErrorFlag = false;
    m_.flags.AbortRun = false;
    m_.run.FindInitialOnly = false;
    host_.Yield();
    RunEngineLoop();
    host_.Yield();
    // With an outcome, StatusAfterStart may give no text, and the status line then keeps what it
    // shows. Without one, AbortRun decides between the aborted text and an empty line.
    if (const auto outcome = engine_.LastOutcome()) {
      if (const auto status = StatusAfterStart(m_, *outcome)) SetStatusText(*status);
    } else {
      SetStatusText(m_.flags.AbortRun ? "Calculation Aborted." : "");
    }
    engine_.CloseFiles(m_);
    // This has to read AbortRun before it is cleared below, and to run inside the scope so that
    // the listener's ApplyControlStates sees the new value on the return to idle. After a Halt,
    // Start stays disabled until SetStartAllowed(true) or Find Init. Eq. allows it again.
    startAllowed_ = !m_.flags.AbortRun;
  }
  SetModuleText("Idle");
  // PauseOnError is set after every run, whatever its value was during the run.
  m_.flags.PauseOnError = true;
  m_.flags.ErrorFlag = false;
  m_.flags.AbortRun = false;
  AfterCalculation();
}

void MainWindow::cmdFindInitial_Click() {
  // BeginFindInitial changes the model before the scope exists, so the busy check has to come
  // first.
  if (busy_.Busy()) return;
  BeginFindInitial(m_);
  {
    BusyScope scope(busy_, Calculation::FindInitial);
    // This empties the box but not the stored text, which is shown again after EndFindInitial.
    txtbxLoadIteration_->clear();
    RunEngineLoop();
    // Start is allowed again whatever the outcome, even after an aborted search. It is set inside
    // the scope so that the listener applies it on the return to idle.
    startAllowed_ = true;
  }
  engine_.CloseFiles(m_);
  const FindInitialResult result = EndFindInitial(m_, engine_.LastOutcome());
  txtbxLoadIteration_->setText(QString::fromStdString(m_.fields.MainForm.txtbxLoadIteration));
  // With a quit waiting no message is put up, as a modal box would stand in the way of the
  // shutdown.
  if (!result.Message.empty() && !quitPending_)
    prompts_.Message(this, QString::fromStdString(result.Message), MessageIcon::Exclamation);
  AfterCalculation();
}

// Both handlers call this last, when their flags are final, so that the controls and labels show
// the state after the clean-up.
void MainWindow::AfterCalculation() {
  ApplyControlStates();
  RefreshRunLabels();
}

// The click raises the flag and returns. The handler that started the calculation is still on the
// call stack and does the clean-up once the engine comes back.
void MainWindow::cmdHalt_Click() {
  m_.flags.AbortRun = true;
  SetModuleText("");
}

void MainWindow::cmdSnapShot_Click() {
  if (prompts_.AskYesNo(this, ShownText(kSnapshotQuestion), MessageIcon::None, QString())) {
    // The request is merely noted here. At iteration 12 the notice names the file 12.tab, and the
    // button stays disabled until a refresh finds the flag cleared.
    m_.run.SnapShotPending = true;
    prompts_.Message(this, ShownText(SnapshotNotice(m_.run.Iteration)), MessageIcon::None);
    cmdSnapShot_->setEnabled(false);
  } else {
    m_.run.SnapShotPending = false;
  }
}

// --- menus ------------------------------------------------------------------------------

void MainWindow::mnuSetupBulk_Click() {
  if (busy_.Busy()) return;
  // Guarded swallows the exception, so done is the sign that SetupBulkModel reached its end. The
  // dialog hook is not called on a half-prepared model.
  bool done = false;
  Guarded([&] {
    SetupBulkModel(m_);
    done = true;
  });
  // The labels are refreshed in either case, since a failed setup may already have changed part of
  // the store.
  RefreshRunLabels();
  if (done && hooks.setupBulk) hooks.setupBulk();
}

void MainWindow::mnuViewErrors_Click() {
  lastFolder_ = QString::fromStdString(m_.program.AppPath);
  // The log is closed, loaded and opened again for appending; a missing or
  // unreadable log leaves the window's text as it was.
  if (auto text = ReloadEventLog(m_.log, m_.program.AppPath)) host_.SetEventLogText(std::move(*text));
  // The hook is called even if the log could not be read.
  if (hooks.viewEvents) hooks.viewEvents();
}

void MainWindow::mnuViewNode_Click() {
  // SetupBulkModel sets NeedInitial, so nodes cannot be viewed after Setup Bulk until that flag
  // has been cleared again.
  if (m_.run.NeedInitial) {
    prompts_.Message(this, ShownText(kViewNodeRefusal), MessageIcon::Exclamation);
    return;
  }
  if (hooks.viewNode) hooks.viewNode();
}

void MainWindow::mnuHelp_Click() { prompts_.Message(this, Q(kHelpText), MessageIcon::None); }

void MainWindow::mnuAbout_Click() {
  prompts_.Message(this, ShownText(AboutText(m_.program)), MessageIcon::None);
}

void MainWindow::mnuQuit_Click() { RequestQuit(); }

// The Quit menu, the window's close button and the waiting quit of the busy listener all come
// through here. While busy it just leaves a note and raises AbortRun; asking twice has no further
// effect.
void MainWindow::RequestQuit() {
  if (busy_.Busy()) {
    // Stop the calculation as Halt does; the handler that runs it shuts
    // down once it has unwound.
    quitPending_ = true;
    m_.flags.AbortRun = true;
    return;
  }
  if (hooks.quit) hooks.quit();
}

// The window does not close on the user's request: the event is ignored and turned into
// RequestQuit, which can wait for a calculation. Once closing_ is set, the close event is accepted
// and the window goes.
void MainWindow::closeEvent(QCloseEvent* e) {
  if (closing_) {
    e->accept();
    return;
  }
  e->ignore();
  RequestQuit();
}

}  // namespace zelvane::ui
