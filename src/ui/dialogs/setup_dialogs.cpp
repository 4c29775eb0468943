/*
 * Builds the setup windows for diffusion coefficients, activity models, excluded phases, partition
 * coefficients and BigD, and opens them from the main window's menu hooks. Every dialog refers to
 * the same Model: its constructor builds the widgets and ends in Refresh, which shows the stored
 * values, while clicks and edits are written back at once through rule functions or the field
 * store. OK is therefore left with final checks, the setup file or a rebuild, and hiding the
 * window. SetupDialogs creates the windows on demand and links them, so that excluding a phase
 * redraws the activity options and a BigD run redraws the partition coefficients.
 */
#include "ui/dialogs/setup_dialogs.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "files/setup_file.h"
#include "files/text_forms.h"
#include "state/field_rules.h"
#include "state/setting_ranges.h"
#include "ui/dialogs/setup_dialog_rules.h"

namespace zelvane::ui {

namespace {

// Literals are read as UTF-8, whatever the local 8-bit encoding is.
QString Q(const char* s) { return QString::fromUtf8(s); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

QColor ToColor(const Rgb& c) { return QColor(c.r, c.g, c.b); }

void SetTextColor(QWidget* w, const Rgb& c) {
  // The palette is copied, changed and set back, so the widget's other roles keep their colours.
  // Three roles are set because Qt widgets draw their text from different ones: edit fields from
  // Text, labels from WindowText, buttons from ButtonText. That lets one helper serve both the
  // number boxes and the check boxes.
  QPalette p = w->palette();
  p.setColor(QPalette::Text, ToColor(c));
  p.setColor(QPalette::WindowText, ToColor(c));
  p.setColor(QPalette::ButtonText, ToColor(c));
  w->setPalette(p);
}

// The background of an enabled box (a disabled one keeps the style's).
void SetBackColor(QWidget* w, const Rgb& c) {
  QPalette p = w->palette();
  // setColor without a group would change the Disabled colours too, so the two enabled groups are
  // named one by one.
  p.setColor(QPalette::Active, QPalette::Base, ToColor(c));
  p.setColor(QPalette::Inactive, QPalette::Base, ToColor(c));
  w->setPalette(p);
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* tip = nullptr) {
  auto* b = new QPushButton(Q(caption), parent);
  b->setObjectName(Q(name));
  if (tip) b->setToolTip(Q(tip));
  return b;
}

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  // Without wrapping, the longest line of the text would set the label's minimum width and widen
  // the whole window.
  l->setWordWrap(true);
  return l;
}

// A model text (padded, "\r\n") as a caption.
QString Shown(const std::string& s) { return ShownText(s).trimmed(); }

// Makes Tab visit the controls in the order given.
void SetTabChain(const QList<QWidget*>& chain) {
  // Each step links one control to the one before it, so the list must hold the complete order. An
  // empty list or a single entry does nothing.
  for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace

void ShowCheckState(QCheckBox* box, int state) {
  // Blocking the signals keeps a redraw from looking like a change by the user to anything
  // connected to the box.
  const QSignalBlocker block(box);
  // Tristate is switched on only for a stored grey and off again otherwise, so an ordinary box
  // moves between just two states when it is clicked.
  box->setTristate(state == kGreyed);
  box->setCheckState(state == kChecked  ? Qt::Checked
                     : state == kGreyed ? Qt::PartiallyChecked
                                        : Qt::Unchecked);
}

// Qt's partly checked state falls into the second case, so a click can store kChecked or
// kUnchecked but not kGreyed.
int ClickedState(const QCheckBox* box) { return box->checkState() == Qt::Checked ? kChecked : kUnchecked; }

// --- diffusion ----------------------------------------------------------------------

DiffusionDialog::DiffusionDialog(Model& m, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), m_(m), prompts_(prompts) {
  setObjectName(Q("SetupDiffusionForm"));
  setWindowTitle(Q(" Setup Diffusion Coefficients"));
  // One family serves all 32 number boxes of this window. The index passed to get, set and check
  // is the number given to Create, and DiffusionStored, DiffusionStore and DiffusionCheck use it
  // to find the value.
  NumericFieldSpec spec;
  spec.emptyText = "0.00";
  spec.displayPattern = spec.restorePattern = "scientific";
  spec.get = [this](int i) { return DiffusionStored(m_, i); };
  spec.set = [this](int i, double v) { DiffusionStore(m_, i, v); };
  spec.afterStore = [this](int) { Mark(); };
  // The colours are renewed after a check as well as after a store. Mark goes over all the oxide
  // and Soret boxes, so a box other than the one just edited can change colour too.
  spec.check = [this](int i, const std::string& text) {
    NumericCheck r = DiffusionCheck(m_, i, text);
    Mark();
    return r;
  };
  // The family has to exist before the loops below, which get their boxes from it. The lambdas
  // capture this and not the family, so Mark looks up family_ only when it runs.
  family_ = new NumericFamily(std::move(spec), prompts_, this);

  auto* grid = new QGridLayout;
  auto* dFrame = new QGroupBox(Q("Diffusion Coefficients"), this);
  auto* sFrame = new QGroupBox(Q("Soret Coefficients"), this);
  auto* dGrid = new QGridLayout(dFrame);
  auto* sGrid = new QGridLayout(sFrame);
  // Each oxide gets a row in both frames. Its diffusion box has number i and its Soret box i +
  // kNumOxides, so the two sets share one family without clashing; grid rows count from 0, hence i
  // - 1.
  for (int i = 1; i <= kNumOxides; ++i) {
    const QString oxide = Shown(m_.db.species.OxideName(i));
    dGrid->addWidget(new QLabel(oxide, dFrame), i - 1, 0);
    dGrid->addWidget(family_->Create(i, Q("txtbxOxide"), dFrame), i - 1, 1);
    sGrid->addWidget(new QLabel(oxide, sFrame), i - 1, 0);
    sGrid->addWidget(family_->Create(i + kNumOxides, Q("txtbxOxide"), sFrame), i - 1, 1);
  }
  grid->addWidget(dFrame, 0, 0);
  grid->addWidget(sFrame, 0, 1);

  auto* right = new QVBoxLayout;
  auto* Label7 = WrappedLabel(ShownText(DiffusionInstructions()), this);
  Label7->setObjectName(Q("Label7"));
  Label7->setMinimumWidth(260);
  right->addWidget(Label7);
  auto* extra = new QGridLayout;
  extra->addWidget(new QLabel(Q("D(liquid) - trace elements"), this), 0, 0);
  // Numbers 31 and 32 are fixed and follow directly on the oxide boxes only while 2 * kNumOxides
  // is 30. A change in the number of oxides has to move these two and the Tab loop below as well.
  auto* box31 = family_->Create(31, Q("txtbxOxide"), this);
  box31->setToolTip(Q("D for all trace elements - set to 0.0 to skip trace element diffusion"));
  extra->addWidget(box31, 0, 1);
  auto* gasLabel = new QLabel(Q("D(gas) - major and trace elements"), this);
  gasLabel->setToolTip(
      Q("D for all oxides and trace lements in gas phase  - set to 0.0 to skip gas diffusion"));
  extra->addWidget(gasLabel, 1, 0);
  extra->addWidget(family_->Create(32, Q("txtbxOxide"), this), 1, 1);
  right->addLayout(extra);
  chkUseSoret_ = new QCheckBox(Q("Include Soret diffusion"), this);
  chkUseSoret_->setObjectName(Q("chkUseSoret"));
  // Qt emits clicked for a user's click but not for setCheckState, so Refresh does not bring up
  // the note. The new state is stored first because SoretSwitchNote judges the model as it then
  // stands.
  connect(chkUseSoret_, &QCheckBox::clicked, this, [this] {
    m_.fields.SetupDiffusionForm.chkUseSoret = ClickedState(chkUseSoret_);
    if (const std::optional<std::string> note = SoretSwitchNote(m_))
      prompts_.Message(this, ShownText(*note), MessageIcon::Exclamation);
  });
  right->addWidget(chkUseSoret_);
  right->addStretch();
  auto* buttons = new QHBoxLayout;
  cmdOK_ = Button(this, "cmdOK", "&OK", "Save new diffusion coefficients and exit.");
  cmdCancel_ = Button(this, "cmdCancel", "&Cancel", "Exit without saving new coefficients.");
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdCancel_);
  right->addLayout(buttons);
  grid->addLayout(right, 0, 2);
  grid->setColumnStretch(2, 1);
  // The grid was made without a parent. This call hands it to the dialog, together with the
  // layouts nested in it.
  setLayout(grid);
  connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  // Tab runs down the diffusion column, then the Soret column (the rows were
  // built side by side), then the trace and gas boxes, the switch, the buttons.
  QList<QWidget*> tab;
  for (int i = 1; i <= 32; ++i) tab << family_->Box(i);
  tab << chkUseSoret_ << cmdOK_ << cmdCancel_;
  SetTabChain(tab);
  DialogKeys::Install(this, cmdOK_, nullptr);
  Refresh();
}

// Colours only the oxide and Soret boxes; 31 and 32 are left out. The test for null lets it run
// while some boxes have not been created. Black is set explicitly so that a box loses its red once
// DiffusionBoxRed no longer holds.
void DiffusionDialog::Mark() {
  for (int i = 1; i <= 2 * kNumOxides; ++i)
    if (auto* box = family_->Box(i)) SetTextColor(box, DiffusionBoxRed(m_, i) ? kRed : kBlack);
}

// The colours come last. Call this after the model or the field store has changed from outside,
// since the boxes do not follow the model by themselves.
void DiffusionDialog::Refresh() {
  family_->Refill();
  ShowCheckState(chkUseSoret_, m_.fields.SetupDiffusionForm.chkUseSoret);
  Mark();
}

// The window closes only if both steps succeed. A refusal returns before the setup file is
// touched, and an exception from UpdateSetupFile is shown as a message, so in either case the user
// stays in the window and can try again. Values typed in the boxes were already handed to
// DiffusionStore during editing.
void DiffusionDialog::cmdOK_Click() {
  if (const std::optional<std::string> refusal = DiffusionOkRefusal(m_)) {
    prompts_.Message(this, ShownText(*refusal), MessageIcon::Exclamation);
    return;
  }
  try {
    UpdateSetupFile(m_, m_.program.AppPath);
  } catch (const std::exception& e) {
    prompts_.Message(this, Q(e.what()), MessageIcon::Exclamation);
    return;
  }
  hide();
}

// --- activity-model options ------------------------------------------------------

OptionsDialog::OptionsDialog(Model& m, Prompts& prompts, BusyState& busy, QWidget* parent)
    : QWidget(parent, Qt::Window), m_(m), prompts_(prompts), busy_(busy) {
  setObjectName(Q("OptionsForm"));
  setWindowTitle(Q("Mineral Activity Options"));
  auto* outer = new QVBoxLayout(this);
  auto* models = new QGroupBox(Q("Activity Models"), this);
  auto* mGrid = new QGridLayout(models);
  auto* pyx = new QGroupBox(Q("Pyroxenes"), models);
  auto* pyxLayout = new QVBoxLayout(pyx);
  const char* pyxCaptions[] = {"Simple", "Quadrilateral Components", "8 Components"};
  for (int k = 1; k <= 3; ++k) {
    auto* b = new QRadioButton(Q(pyxCaptions[k - 1]), pyx);
    b->setObjectName(QStringLiteral("optPyx(%1)").arg(k));
    b->installEventFilter(this);
    // All three flags are rewritten on each click so that exactly one is true: a click on the
    // second button (k = 2) stores false, true, false. The store counts from 1, while optPyx_
    // counts from 0.
    connect(b, &QRadioButton::clicked, this, [this, k] {
      for (int j = 1; j <= 3; ++j) m_.fields.OptionsForm.optPyx(j) = j == k;
    });
    pyxLayout->addWidget(b);
    optPyx_[k - 1] = b;
  }
  mGrid->addWidget(pyx, 0, 1, 4, 1);
  // The first number is the phase's index in the model, used for the stored state, the object name
  // and the slot in chkPhase_. The indices have gaps, so slots such as 3 stay null and code that
  // walks the array must allow for that.
  const std::pair<int, const char*> phases[] = {{1, "Olivine"},   {2, "Feldspars"}, {6, "Rhombohedral Oxide"},
                                                {7, "Spinel"},    {11, "Garnet"},   {12, "Hem - Ilm"},
                                                {13, "Mt - Usp"}, {29, "Gas"}};
  int row = 0;
  for (const auto& [p, caption] : phases) {
    auto* c = new QCheckBox(Q(caption), models);
    c->setObjectName(QStringLiteral("chkPhase(%1)").arg(p));
    c->installEventFilter(this);
    // Olivine gets no click handler either, so its stored state is shown here but not changed from
    // this window.
    if (p == 1) {
      c->setEnabled(false);
      c->setToolTip(Q("This phase uses a fixed activity model: no options."));
    } else {
      c->setToolTip(Q("Check to use a simple solid solution model for this phase."));
      connect(c, &QCheckBox::clicked, this,
              [this, c, p] { m_.fields.OptionsForm.chkPhase(p) = ClickedState(c); });
    }
    mGrid->addWidget(c, row++, 0);
    chkPhase_[static_cast<std::size_t>(p)] = c;
  }
  outer->addWidget(new QLabel(Q("Checked phases will use a simple solid solution model"), this));
  outer->addWidget(models);
  outer->addWidget(
      WrappedLabel(Q("Right-click on mineral to see details of solid solution options.  Those in RED "
                     "are phases currently excluded from precipitating.  Those not shown use ideal "
                     "activity models."),
                   this));
  auto* buttons = new QHBoxLayout;
  cmdOK_ = Button(this, "cmdOK", "&OK");
  cmdCancel_ = Button(this, "cmdCancel", "&Cancel");
  cmdDefault_ = Button(this, "cmdDefault", "Use &Default", "Resets solid solution models to default values.");
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdCancel_);
  buttons->addWidget(cmdDefault_);
  outer->addLayout(buttons);
  connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdDefault_, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
  // Tab reads the frame from the left: the phase boxes, then the pyroxene
  // options, then the buttons.
  QList<QWidget*> tab;
  for (const auto& [p, caption] : phases) tab << chkPhase_[static_cast<std::size_t>(p)];
  for (QRadioButton* b : optPyx_) tab << b;
  tab << cmdOK_ << cmdCancel_ << cmdDefault_;
  SetTabChain(tab);
  DialogKeys::Install(this, cmdOK_, nullptr);
  // OK rebuilds the end-member tables: not while a calculation uses them.
  QPointer<QPushButton> ok = cmdOK_;
  busy_.Listen([ok](Calculation c) {
    if (ok) ok->setEnabled(c == Calculation::None);
  });
  // The listener reports changes; this line sets the state for a window created while a
  // calculation is already running.
  cmdOK_->setEnabled(!busy_.Busy());
  Refresh();
}

QCheckBox* OptionsDialog::Phase(int p) const { return chkPhase_.at(static_cast<std::size_t>(p)); }

void OptionsDialog::Refresh() {
  const auto& f = m_.fields.OptionsForm;
  for (int k = 1; k <= 3; ++k) {
    const QSignalBlocker block(optPyx_[k - 1]);
    // Qt ignores setChecked(false) on the checked button of an auto-exclusive group. If the first
    // button is shown but the third is stored, the pass for k = 1 changes nothing, and the pass
    // for k = 3 checks the third and thereby clears the first. The display thus relies on one flag
    // being true.
    optPyx_[k - 1]->setChecked(f.optPyx(k));
  }
  for (std::size_t p = 1; p < chkPhase_.size(); ++p) {
    // Phases without a box in this window have a null slot.
    if (!chkPhase_[p]) continue;
    ShowCheckState(chkPhase_[p], f.chkPhase(static_cast<int>(p)));
    SetTextColor(chkPhase_[p], f.chkPhaseForeColor(static_cast<int>(p)));
  }
}

void OptionsDialog::cmdOK_Click() {
  // The method is public and can be called without the button, so the disabled button alone does
  // not keep it from running during a calculation.
  if (busy_.Busy()) {
    prompts_.Beep();
    return;
  }
  OptionsForm_cmdOK(m_);
  hide();
}

// The defaults go into the field store and are shown from there; the window stays open.
// OptionsForm_cmdOK is left to the OK button.
void OptionsDialog::cmdDefault_Click() {
  OptionsForm_DefaultPhaseActivity(m_.fields.OptionsForm);
  Refresh();
}

// Turns a right-click on a phase or pyroxene button into its help text. The widget is found by
// comparing pointers; null slots cannot match, because watched is a real object. Other events,
// left clicks included, go on to the widget as usual.
bool OptionsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::RightButton) {
      std::string text;
      for (int k = 1; k <= 3; ++k)
        if (watched == optPyx_[k - 1]) text = OptionsPyxHelp(k);
      for (std::size_t p = 1; p < chkPhase_.size(); ++p)
        if (watched == chkPhase_[p]) text = OptionsPhaseHelp(static_cast<int>(p));
      // A quick second right-click arrives as a double-click event. It is swallowed like the first
      // but shows no second message. An empty help text also shows nothing.
      if (!text.empty() && event->type() == QEvent::MouseButtonPress)
        prompts_.Message(this, ShownText(text), MessageIcon::None);
      return true;  // the box stays as it was
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- excluded phases -----------------------------------------------------------

ExcludeDialog::ExcludeDialog(Model& m, std::function<void()> changed, QWidget* parent)
    : QWidget(parent, Qt::Window), m_(m), changed_(std::move(changed)) {
  setObjectName(Q("ExcludeForm"));
  setWindowTitle(Q("Excluded Phases"));
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(
      new QLabel(Q("---   Checked phases will NOT be allowed to precipitate from the liquid   ---"), this));
  auto* frame = new QGroupBox(Q("Excluded Phases"), this);
  auto* grid = new QGridLayout(frame);
  constexpr int kRows = 13;
  for (int p = 1; p <= kNumPhases; ++p) {
    auto* c = new QCheckBox(Q(ExcludeCaption(p)), frame);
    c->setObjectName(QStringLiteral("Check(%1)").arg(p));
    // These two boxes only display their stored state; the user cannot change it here.
    if (p == 8 || p == 9) c->setEnabled(false);
    // The order matters: the rule stores the click, Refresh redraws all the boxes in case the rule
    // changed others too, and only then are other windows told, so that they read the finished
    // state. The callback may be empty.
    connect(c, &QCheckBox::clicked, this, [this, c, p] {
      SetExcludeCheck(m_, p, ClickedState(c));
      Refresh();
      if (changed_) changed_();
    });
    // The boxes fill columns of 13 from top to bottom: phase 13 is at row 12, column 0, and phase
    // 14 starts column 1 at row 0.
    grid->addWidget(c, (p - 1) % kRows, (p - 1) / kRows);
    Check_[static_cast<std::size_t>(p)] = c;
  }
  outer->addWidget(frame);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  Command1_ = Button(this, "Command1", "&OK");
  buttons->addWidget(Command1_);
  outer->addLayout(buttons);
  // OK only hides the window, as each click has already been stored.
  connect(Command1_, &QPushButton::clicked, this, [this] { hide(); });
  DialogKeys::Install(this, Command1_, Command1_);
  Refresh();
}

void ExcludeDialog::Refresh() {
  for (int p = 1; p <= kNumPhases; ++p)
    ShowCheckState(Check_[static_cast<std::size_t>(p)], m_.fields.ExcludeForm.Check(p));
}

// --- partition coefficients ------------------------------------------------------

PartitionDialog::PartitionDialog(Model& m, Prompts& prompts, std::function<void()> showBigD, QWidget* parent)
    : QWidget(parent, Qt::Window), m_(m), prompts_(prompts) {
  setObjectName(Q("PartitionCoefsForm"));
  setWindowTitle(Q("Parition Coefficients"));
  NumericFieldSpec spec;
  spec.displayPattern = spec.restorePattern = "0.0000";
  // Its four decimals would lose a small coefficient.
  spec.emptyRestores = true;
  spec.inRange = [](int, double v) { return PartitionCoefInRange(v); };
  // phase_ is read at the time of each call, so the same boxes serve every phase. An edit goes to
  // the phase that phase_ names at that moment, which is why UpdateDisplay sets it before
  // refilling.
  spec.get = [this](int e) { return m_.db.trace.PartitionD(e, phase_); };
  spec.set = [this](int e, double v) { m_.db.trace.PartitionD(e, phase_) = v; };
  family_ = new NumericFamily(std::move(spec), prompts_, this);

  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(Q("Phase"), this));
  ComboboxPhases_ = new QComboBox(this);
  ComboboxPhases_->setObjectName(Q("ComboboxPhases"));
  ComboboxPhases_->setToolTip(Q("Select a phase to view or change the partition coefficient"));
  for (int p = 1; p <= kNumPhases; ++p) ComboboxPhases_->addItem(Shown(m_.db.phases.PhaseName(p)));
  top->addWidget(ComboboxPhases_);
  top->addWidget(
      WrappedLabel(Q("Select a phase from the pull-down list at left to enter or edit the partition "
                     "coefficients for that phase.  Alternatively, you can set up to use BigD program "
                     "of Quillet or those of Tormane."),
                   this),
      1);
  outer->addLayout(top);
  auto* frame = new QGroupBox(Q("Partition coefficients"), this);
  auto* grid = new QGridLayout(frame);
  for (int e = 1; e <= kNumTrace; ++e) {
    auto* label = new QLabel(Shown(m_.db.phases.TraceSymbol(e)), frame);
    label->setObjectName(QStringLiteral("lblTrace(%1)").arg(e));
    auto* box = family_->Create(e, Q("tbInput"), frame);
    // Ten elements go in each block, with the label and its box side by side. Element 25 has (25 -
    // 1) % 10 = 4 and (25 - 1) / 10 = 2, so its label is at row 4, column 4 and its box in column
    // 5.
    grid->addWidget(label, (e - 1) % 10, 2 * ((e - 1) / 10));
    grid->addWidget(box, (e - 1) % 10, 2 * ((e - 1) / 10) + 1);
  }
  outer->addWidget(frame);
  auto* bottom = new QHBoxLayout;
  auto* bigd = new QGroupBox(Q("BigD"), this);
  auto* bigdLayout = new QHBoxLayout(bigd);
  chkDisableBigD_ = new QCheckBox(Q("Disable &BigD"), bigd);
  chkDisableBigD_->setObjectName(Q("chkDisableBigD"));
  chkDisableBigD_->setToolTip(
      Q("When checked, program uses constant distribution coeficients specified for each element"));
  cmdSetupBigD_ =
      Button(bigd, "cmdSetupBigD", "&Setup BigD Options...", "Sets options for the BigD subroutine");
  bigdLayout->addWidget(chkDisableBigD_);
  bigdLayout->addWidget(cmdSetupBigD_);
  bottom->addWidget(bigd);
  cmdDefault_ = Button(this, "cmdDefault", "Load &Tormane D's...", "Use partition coeficients of Tormane");
  CmdOK_ = Button(this, "CmdOK", "&OK");
  bottom->addStretch();
  bottom->addWidget(cmdDefault_);
  bottom->addWidget(CmdOK_);
  outer->addLayout(bottom);

  // Connected after the list was filled, so adding the phases does not call UpdateDisplay. The
  // first display comes from Refresh at the end.
  connect(ComboboxPhases_, &QComboBox::currentIndexChanged, this, [this](int) { UpdateDisplay(); });
  connect(chkDisableBigD_, &QCheckBox::clicked, this,
          [this] { SetDisableBigDCheck(m_, ClickedState(chkDisableBigD_)); });
  // The callback is moved into the handler, so the parameter must not be used after this point. An
  // empty callback makes the button do nothing.
  connect(cmdSetupBigD_, &QPushButton::clicked, this, [showBigD = std::move(showBigD)] {
    if (showBigD) showBigD();
  });
  connect(cmdDefault_, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
  connect(CmdOK_, &QPushButton::clicked, this, [this] { hide(); });
  DialogKeys::Install(this, CmdOK_, nullptr);
  Refresh();
}

void PartitionDialog::UpdateDisplay() {
  // With nothing selected, the first phase is taken, so phase_ does not become 0. List positions
  // count from 0 and phases from 1: position 4 is phase 5.
  if (ComboboxPhases_->currentIndex() < 0) ComboboxPhases_->setCurrentIndex(0);
  phase_ = ComboboxPhases_->currentIndex() + 1;
  family_->Refill();
}

void PartitionDialog::Refresh() {
  UpdateDisplay();
  ShowCheckState(chkDisableBigD_, m_.fields.PartitionCoefsForm.chkDisableBigD);
}

// Answering no leaves everything as it was. After loading, the whole window is refreshed, switch
// included, before the closing message, so the user reads it with the new coefficients already on
// show.
void PartitionDialog::cmdDefault_Click() {
  if (!prompts_.AskYesNo(this, ShownText(TormaneQuestion()), MessageIcon::None)) return;
  PartitionCoefsForm_LoadTormane(m_);
  Refresh();
  prompts_.Message(this, ShownText(TormaneDoneMessage()), MessageIcon::None);
}

// --- BigD options --------------------------------------------------------------

BigDDialog::BigDDialog(Model& m, Prompts& prompts, std::function<void()> partitionRefresh, QWidget* parent)
    : QWidget(parent, Qt::Window), m_(m), prompts_(prompts), partitionRefresh_(std::move(partitionRefresh)) {
  setObjectName(Q("BigDform"));
  setWindowTitle(Q("Setup BigD ....."));
  NumericFieldSpec spec;
  spec.emptyText = "0.00";
  spec.inRange = [](int, double v) { return kBigDTiO2Range.Holds(v); };
  spec.get = [this](int i) { return BigDTiO2Stored(m_, i); };
  spec.set = [this](int i, double v) { BigDTiO2Store(m_, i, v); };
  family_ = new NumericFamily(std::move(spec), prompts_, this);

  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(Q("Use BigD for selected minerals"), this), 0, 0);
  auto* tiLabel = WrappedLabel(Q("Calculate Ti  in pyroxene (best for low P assemblages)"), this);
  auto* reeLabel = WrappedLabel(
      Q("Calculate Sc, Y and REE based on entered TiO2 content of pyroxene (best for high P assemblages)"),
      this);
  // The grid sizes the wrapped headings at other widths than it shows them
  // with, and clipped their first and last lines: each is given the height
  // of its lines at the narrowest width it may take.
  const auto holdLines = [](QLabel* label, const QString& widestLine) {
    const int width = label->fontMetrics().horizontalAdvance(widestLine);
    label->setMinimumWidth(width);
    label->setMinimumHeight(label->heightForWidth(width));
  };
  holdLines(tiLabel, Q("Calculate Ti  in pyroxene"));
  holdLines(reeLabel, Q("content of pyroxene (best for high"));
  grid->addWidget(tiLabel, 0, 1);
  grid->addWidget(reeLabel, 0, 2, 1, 2);
  const char* captions[] = {"Oli&vine", "&Plagioclase", "O&rthopyroxene", "Pi&geonite",
                            "&Augite",  "&Ilmentite",   "&Magnetite",     "Apa&tite"};
  auto makeBox = [this](int i, const QString& caption) {
    auto* c = new QCheckBox(caption, this);
    c->setObjectName(QStringLiteral("chkOption(%1)").arg(i));
    // The click is stored by rule and the whole window redrawn, since the option boxes, the TiO2
    // texts and their background colours are all read from the store.
    connect(c, &QCheckBox::clicked, this, [this, c, i] {
      SetBigDOption(m_, i, ClickedState(c));
      Refresh();
    });
    chkOption_[static_cast<std::size_t>(i)] = c;
    return c;
  };
  for (int i = 1; i <= 8; ++i) grid->addWidget(makeBox(i, Q(captions[i - 1])), i, 0);
  // The pyroxene rows: orthopyroxene (3), pigeonite (4), augite (5).
  for (int k = 1; k <= 3; ++k) {
    const int row = k + 2;
    grid->addWidget(makeBox(7 + 2 * k, QString()), row, 1);
    grid->addWidget(makeBox(8 + 2 * k, QString()), row, 2);
    auto* ti = family_->Create(k, Q("txtbxTi"), this);
    // Its row's options have no caption: the box is named by the mineral.
    ti->setAccessibleName(QString::fromUtf8(captions[row - 1]).remove(QLatin1Char('&')) + Q(" TiO2 (wt%)"));
    grid->addWidget(ti, row, 3);
  }
  family_->Box(1)->setToolTip(Q("Enter typical opx TiO2 content"));
  family_->Box(3)->setToolTip(Q("Enter typical cpx TiO2 content"));
  // Together these are the complete pigeonite row: its mineral box, its two options and its TiO2
  // box.
  for (QWidget* w : {static_cast<QWidget*>(chkOption_[4]), static_cast<QWidget*>(chkOption_[11]),
                     static_cast<QWidget*>(chkOption_[12]), static_cast<QWidget*>(family_->Box(2))})
    w->setEnabled(false);
  outer->addLayout(grid);
  outer->addWidget(
      WrappedLabel(Q("BigD is the bulk partition-coefficient model of Quillet (1992). Only the simple "
                     "end-member mineral components that the BigD routine uses are calculated here."),
                   this));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  cmdOK_ = Button(this, "cmdOK", "&OK");
  buttons->addWidget(cmdOK_);
  outer->addLayout(buttons);
  connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  // Tab runs row by row: each pyroxene is followed by its two options and its
  // TiO2 box.
  QList<QWidget*> tab;
  for (int i = 1; i <= 8; ++i) {
    tab << chkOption_[static_cast<std::size_t>(i)];
    // Row i belongs to pyroxene k = i - 2. For augite, i = 5 gives k = 3, and box 5 is followed by
    // 13, 14 and TiO2 box 3. Disabled controls are in the chain as well, but Tab passes over them.
    if (i >= 3 && i <= 5) {
      const int k = i - 2;
      tab << chkOption_[static_cast<std::size_t>(7 + 2 * k)]
          << chkOption_[static_cast<std::size_t>(8 + 2 * k)] << family_->Box(k);
    }
  }
  tab << cmdOK_;
  SetTabChain(tab);
  DialogKeys::Install(this, cmdOK_, nullptr);
  Refresh();
}

void BigDDialog::Refresh() {
  const auto& f = m_.fields.BigDform;
  for (int i = 1; i <= 14; ++i) ShowCheckState(chkOption_[static_cast<std::size_t>(i)], f.chkOption(i));
  for (int k = 1; k <= 3; ++k) {
    auto* box = family_->Box(k);
    // Text and background are taken from the field store rather than through Refill, so an entry
    // is shown again just as the store keeps it, along with the colour set for it.
    box->setText(Q(f.txtbxTi(k)));
    SetBackColor(box, f.txtbxTiBackColor(k));
  }
}

// BigDform_CheckInput works on the model, not on the widgets, and fills in the message that is
// shown when it fails. Both OK and the window's close button go through here.
bool BigDDialog::CheckInput() {
  std::string message;
  if (BigDform_CheckInput(m_, message)) return true;
  prompts_.Message(this, ShownText(message), MessageIcon::Exclamation);
  return false;
}

// The preview and the partition refresh run even when the check failed, and an exception from the
// preview is reported without stopping the refresh. Only the result of the check decides whether
// the window closes.
void BigDDialog::cmdOK_Click() {
  const bool ok = CheckInput();
  try {
    BigDform_Preview(m_);
  } catch (const std::exception& e) {
    prompts_.Message(this, Q(e.what()), MessageIcon::Exclamation);
  }
  if (partitionRefresh_) partitionRefresh_();
  if (ok) hide();
}

// Closing from the title bar is refused while the input fails the check, and it does not run the
// preview. hide() sends no close event, so OK does not check twice.
void BigDDialog::closeEvent(QCloseEvent* e) {
  if (CheckInput())
    e->accept();
  else
    e->ignore();
}

// --- the set -------------------------------------------------------------------

SetupDialogs::SetupDialogs(Model& m, QtHost& host, Prompts& prompts, BusyState& busy)
    : m_(m), host_(host), prompts_(prompts), busy_(busy) {
  // A handler already in place is kept by value and called first, so other users of the same host
  // hook go on working.
  auto previous = host_.onRefreshDialogs;
  host_.onRefreshDialogs = [this, previous] {
    if (previous) previous();
    RefreshAll();
  };
}

SetupDialogs::~SetupDialogs() = default;

void SetupDialogs::Wire(MainWindow::Hooks& hooks) {
  hooks.setupDiffusion = [this] { ShowDiffusion(); };
  hooks.partitionCoefs = [this] { ShowPartition(); };
  hooks.excludedPhases = [this] { ShowExclude(); };
  hooks.activityModels = [this] { ShowOptions(); };
}

// Windows not created yet are skipped; they read the store in their constructor when they are
// first needed.
void SetupDialogs::RefreshAll() {
  if (diffusion_) diffusion_->Refresh();
  if (options_) options_->Refresh();
  if (exclude_) exclude_->Refresh();
  if (partition_) partition_->Refresh();
  if (bigd_) bigd_->Refresh();
}

DiffusionDialog& SetupDialogs::Diffusion() {
  if (!diffusion_) diffusion_ = std::make_unique<DiffusionDialog>(m_, prompts_);
  return *diffusion_;
}

OptionsDialog& SetupDialogs::Options() {
  if (!options_) options_ = std::make_unique<OptionsDialog>(m_, prompts_, busy_);
  return *options_;
}

ExcludeDialog& SetupDialogs::Exclude() {
  // The options window shows excluded phases in red, so it is redrawn after each click here, but
  // it is not created just for that.
  if (!exclude_)
    exclude_ = std::make_unique<ExcludeDialog>(m_, [this] {
      if (options_) options_->Refresh();
    });
  return *exclude_;
}

PartitionDialog& SetupDialogs::Partition() {
  // The partition and BigD windows open or refresh each other through callbacks. Neither
  // constructor runs its callback, so creating one does not create the other, and there is no
  // endless loop.
  if (!partition_)
    partition_ = std::make_unique<PartitionDialog>(m_, prompts_, [this] {
      BigDDialog& d = BigDOptions();
      d.show();
      d.raise();
    });
  return *partition_;
}

BigDDialog& SetupDialogs::BigDOptions() {
  // Partition() creates the partition window if needed, without showing it, so the callback can be
  // used even if that window was never opened.
  if (!bigd_) bigd_ = std::make_unique<BigDDialog>(m_, prompts_, [this] { Partition().UpdateDisplay(); });
  return *bigd_;
}

namespace {
void Present(QWidget& w) {
  // All three calls are needed for a window that is already open but behind others: show() alone
  // would leave it there.
  w.show();
  w.raise();
  w.activateWindow();
}
}  // namespace

void SetupDialogs::ShowDiffusion() {
  // The model side is brought up to date first, because Refresh only copies what is stored.
  // ShowOptions follows the same order.
  SetupDiffusionForm_UpdateDiffusion(m_);
  Diffusion().Refresh();
  Present(Diffusion());
}

void SetupDialogs::ShowOptions() {
  OptionsForm_UpdateDisplay(m_);
  Options().Refresh();
  Present(Options());
}

void SetupDialogs::ShowExclude() {
  Exclude().Refresh();
  Present(Exclude());
}

void SetupDialogs::ShowPartition() {
  // BigD has no menu command here; it is reached from the button in this window.
  Partition().UpdateDisplay();
  Present(Partition());
}

}  // namespace zelvane::ui
