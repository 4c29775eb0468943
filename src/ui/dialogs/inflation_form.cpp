/*
 * Lays out the inflation dialog and carries values between its controls and the model's store. An
 * accepted box value, a click on a switch or a finished command first changes the model, and the
 * controls are then filled again from the store, so they hold no state of their own beyond what is
 * being typed. Two things decide what may be used meanwhile: the shared busy state, applied by
 * ApplyBusy, and halting_, which is true only while this dialog's own calculation runs and so
 * decides whether Halt acts.
 */
#include "ui/dialogs/inflation_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <vector>

#include "state/field_rules.h"
#include "ui/common/width_give_back.h"
#include "ui/dialogs/composition_grid.h"
#include "ui/dialogs/inflation_commands.h"

namespace zelvane::ui {

// The number families come first because the layout code below asks them to create its boxes.
// UpdateInflation comes last because it writes into widgets that must all exist by then.
InflationForm::InflationForm(Model& model, Prompts& prompts, BusyState& busy, LiquidusForm& liquidus,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), m_(model), prompts_(prompts), busy_(busy), liquidus_(liquidus) {
  setObjectName(QStringLiteral("InflationForm"));
  setWindowTitle(QStringLiteral("inflation setup"));
  new WidthGiveBack(this);  // a long total widens the dialog only while it is shown

  NumericFieldSpec inputs = InflationInputSpec(m_);
  // The spec's own setter is copied before it is replaced. The new one calls the copy, then
  // refreshes the dialog, since one value can change others: a maximum height of 500 m for a 1000
  // m column is stored, then raised to 2000 m by the refill, and the box must show that.
  auto storeInput = inputs.set;
  inputs.set = [this, storeInput](int i, double v) {
    storeInput(i, v);
    UpdateInflation();
  };
  tbInput_ = new NumericFamily(std::move(inputs), prompts_, this);
  NumericFieldSpec oxides = InflationOxideSpec(m_);
  auto storeOxide = oxides.set;
  oxides.set = [this, storeOxide](int i, double v) {
    storeOxide(i, v);
    UpdateInflation();
  };
  tbOxide_ = new NumericFamily(std::move(oxides), prompts_, this);
  // The trace elements keep the spec's own setter, so editing one does not refill the dialog; the
  // total, a sum of the oxides, does not depend on them.
  tbTrace_ = new NumericFamily(InflationTraceSpec(m_), prompts_, this);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* left = new QGridLayout;
  chkInflate_ = new QCheckBox(QStringLiteral("Inflation active "), this);
  chkInflate_->setObjectName(QStringLiteral("chkInflate"));
  left->addWidget(chkInflate_, 0, 0, 1, 2);
  auto addInput = [this, left](int row, int index, const char* label, const char* tooltip = nullptr) {
    auto* l = new QLabel(QString::fromUtf8(label), this);
    if (tooltip) l->setToolTip(QString::fromUtf8(tooltip));
    NumericField* box = tbInput_->Create(index, QStringLiteral("tbInput"), this);
    l->setBuddy(box);
    left->addWidget(l, row, 0);
    left->addWidget(box, row, 1);
  };
  addInput(1, 0, "Maximum column height (m)");
  addInput(2, 1, "Time to reach max height (yrs)");
  addInput(3, 2, "T (magma)", "Temperature of teh infiltrant liquid.");
  cmdGetBulkNode_ = MakeButton(this, "cmdGetBulkNode", "Load initial bulk node:");
  left->addWidget(cmdGetBulkNode_, 4, 0);
  // Box 3 is made outside addInput because a button, not a label, stands to its left.
  left->addWidget(tbInput_->Create(3, QStringLiteral("tbInput"), this), 4, 1);
  left->addWidget(new QLabel(QStringLiteral("Bulk entropy (J/C-g):"), this), 5, 0);
  lblHinflate_ = ValueLabel(this, "lblHinflate");
  left->addWidget(lblHinflate_, 5, 1);
  left->addWidget(new QLabel(QStringLiteral("Bulk density (g/cm3):"), this), 6, 0);
  lblRhoInflate_ = ValueLabel(this, "lblRhoInflate");
  left->addWidget(lblRhoInflate_, 6, 1);
  top->addLayout(left);

  auto* right = new QVBoxLayout;
  auto* fill = new QGroupBox(QStringLiteral("Fill"), this);
  auto* fl = new QVBoxLayout(fill);
  optFillTop_ = new QRadioButton(QStringLiteral("Fill from top"), fill);
  optFillTop_->setObjectName(QStringLiteral("optFillTop"));
  optFillCenter_ = new QRadioButton(QStringLiteral("Fill from center"), fill);
  optFillCenter_->setObjectName(QStringLiteral("optFillCenter"));
  // Without auto-exclusion each button takes its state from the store alone. In an exclusive group
  // Qt ignores setChecked(false) on the checked button. A click on a button that is already on
  // would turn it off here, but its handler sets the option to true again and the refresh restores
  // the mark.
  optFillTop_->setAutoExclusive(false);
  optFillCenter_->setAutoExclusive(false);
  fl->addWidget(optFillTop_);
  fl->addWidget(optFillCenter_);
  right->addWidget(fill);
  cmdFindProperties_ =
      MakeButton(this, "cmdFindProperties", "Find  &Properties",
                 "Calculate enthalpy and density of infiltrant liquid at listed temperature.");
  cmdFindLiquidusT_ = MakeButton(this, "cmdFindLiquidusT", "Find &Liquidus T",
                                 "Find the liquidus temperature for the listed oxide wts.");
  cmdHalt_ = MakeButton(this, "cmdHalt", "&Halt", "Stop calculation of the liquidus temperature.");
  right->addWidget(cmdFindProperties_);
  right->addWidget(cmdFindLiquidusT_);
  right->addWidget(cmdHalt_);
  right->addStretch(1);
  top->addLayout(right);
  layout->addLayout(top);

  // The total's label is made before the grid because MakeOxideGrid takes it as an argument.
  lblTotal_ = ValueLabel(this, "lblTotal");
  const OxideGrid oxGrid = MakeOxideGrid(this, QStringLiteral("Magma Composition"), *tbOxide_,
                                         QStringLiteral("tbOxide"), lblTotal_, "Normalize");
  QPushButton* normalize = oxGrid.normalize;
  layout->addWidget(oxGrid.frame);

  layout->addWidget(new QLabel(QStringLiteral("Liquid Trace conc.:"), this));
  layout->addLayout(MakeTraceGrid(this, *tbTrace_, QStringLiteral("tbTrace"), LabelTrace_));

  auto* bottom = new QHBoxLayout;
  pboxStatus_ = new PictureBox(this);
  pboxStatus_->setObjectName(QStringLiteral("pboxStatus"));
  bottom->addWidget(pboxStatus_, 1);
  cmdOK_ = MakeButton(this, "cmdOK", "&OK");
  bottom->addWidget(cmdOK_);
  layout->addLayout(bottom);

  // The switches listen to clicked, which setChecked does not emit. UpdateInflation can therefore
  // set them from the store without starting these handlers again.
  connect(chkInflate_, &QCheckBox::clicked, this, [this](bool on) {
    SetInflateCheck(m_, on ? kChecked : kUnchecked);
    m_.host().RefreshRunLabels();
    UpdateInflation();
  });
  connect(optFillTop_, &QRadioButton::clicked, this, [this] {
    SetOption(m_, FillOption::Top, true);
    UpdateInflation();
  });
  connect(optFillCenter_, &QRadioButton::clicked, this, [this] {
    SetOption(m_, FillOption::Center, true);
    UpdateInflation();
  });
  connect(cmdFindProperties_, &QPushButton::clicked, this, [this] { cmdFindProperties_Click(); });
  connect(cmdFindLiquidusT_, &QPushButton::clicked, this, [this] { cmdFindLiquidusT_Click(); });
  connect(cmdHalt_, &QPushButton::clicked, this, [this] { cmdHalt_Click(); });
  connect(cmdGetBulkNode_, &QPushButton::clicked, this, [this] { cmdGetBulkNode_Click(); });
  connect(normalize, &QPushButton::clicked, this, [this] { Normalize_Click(); });
  connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });

  // Tab: the switches (inflation, fill), then the fields in the order of
  // their families (0 to 3, oxides 1 to 15, trace elements 1 to 40), then the
  // buttons.
  std::vector<QWidget*> tabOrder = {chkInflate_, optFillTop_, optFillCenter_};
  // Box 3 follows box 2 here although it sits beside a button, and that button comes later with
  // the others. The chain holds 3 switches, 4 inputs, 15 oxides, 40 trace elements and 6 buttons,
  // 68 widgets in all.
  for (int i = 0; i <= 3; ++i) tabOrder.push_back(tbInput_->Box(i));
  for (int i = 1; i <= kNumOxides; ++i) tabOrder.push_back(tbOxide_->Box(i));
  for (int k = 1; k <= kNumTrace; ++k) tabOrder.push_back(tbTrace_->Box(k));
  for (QWidget* b : std::initializer_list<QWidget*>{cmdGetBulkNode_, cmdFindProperties_, cmdFindLiquidusT_,
                                                    cmdHalt_, normalize, cmdOK_})
    tabOrder.push_back(b);
  ChainTabOrder(tabOrder);

  // OK is the default button; there is no cancel button.
  DialogKeys::Install(this, cmdOK_, nullptr);
  busy_.Listen([this](Calculation) { ApplyBusy(); });
  // This call gives the controls the right state at once if a calculation is already running when
  // the dialog is built.
  ApplyBusy();
  UpdateInflation();
}

// Looks the button up by its object name, so renaming one in the constructor breaks its callers;
// an unknown name gives null.
QPushButton* InflationForm::Button(const char* name) const {
  return findChild<QPushButton*>(QString::fromUtf8(name));
}

// The store may have changed while the dialog was hidden, so it is read again before the window
// appears.
void InflationForm::ShowDialog() {
  UpdateInflation();
  show();
  raise();
  activateWindow();
}

// The model's function of the same name runs first: it corrects values and rewrites the store's
// texts, which the rest then copies to the controls. It needs its full name because this member
// hides it, and an unqualified call would recurse.
void InflationForm::UpdateInflation() {
  ::zelvane::ui::UpdateInflation(m_);
  // Halt follows halting_, not the busy state, so a refresh during someone else's calculation
  // leaves it disabled.
  cmdHalt_->setEnabled(halting_);
  const InflationFormFields& f = m_.fields.InflationForm;
  for (int i = 0; i <= 3; ++i)
    if (auto* b = tbInput_->Box(i)) b->setText(QString::fromStdString(f.tbInput(i).Text()));
  // Oxides and trace elements count from 1, unlike the inputs, which start at 0.
  for (int i = 1; i <= kNumOxides; ++i)
    if (auto* b = tbOxide_->Box(i)) b->setText(QString::fromStdString(f.tbOxide(i)));
  for (int k = 1; k <= kNumTrace; ++k)
    if (auto* b = tbTrace_->Box(k)) b->setText(QString::fromStdString(f.tbTrace(k)));
  // The symbols are read from the loaded phase data at each refresh, so the labels follow a change
  // of database.
  ShowTraceSymbols(LabelTrace_, m_.db.phases.TraceSymbol);
  lblTotal_->setText(QString::fromStdString(InflationTotalText(m_)));
  lblHinflate_->setText(QString::fromStdString(InflationEntropyText(m_)));
  lblRhoInflate_->setText(QString::fromStdString(InflationDensityText(m_)));
  chkInflate_->setChecked(f.chkInflate == kChecked);
  optFillTop_->setChecked(f.optFillTop);
  optFillCenter_->setChecked(f.optFillCenter);
}

void InflationForm::ShowStatus(const std::string& text) {
  pboxStatus_->Cls();
  pboxStatus_->Print(QString::fromStdString(text));
}

// The five commands that change the model pass through here, so that each has this dialog as the
// parent of what RunOrTell shows.
void InflationForm::Guarded(const std::function<void()>& command) { RunOrTell(prompts_, this, command); }

void InflationForm::ApplyBusy() {
  const bool idle = !busy_.Busy();
  // Halt is left out on purpose: it has to work while the busy state is held, and SetHalting looks
  // after it.
  for (QPushButton* b : {cmdFindProperties_, cmdFindLiquidusT_, cmdGetBulkNode_, cmdOK_}) b->setEnabled(idle);
  // A run lays in the magma with the entropy and density found for its
  // oxides at its temperature, and only while inflation was active when it
  // started; while it goes on they cannot be found again, so neither they
  // nor the switch may change under it.
  chkInflate_->setEnabled(idle);
  // Of the four inputs only the temperature bears on the entropy and density; height, time and
  // node number stay editable during a run.
  if (NumericField* box = tbInput_->Box(2)) box->setEnabled(idle);
  for (int i = 1; i <= kNumOxides; ++i)
    if (NumericField* box = tbOxide_->Box(i)) box->setEnabled(idle);
}

// The busy state is taken before Halt is enabled, so a refused click leaves halting_ false and
// cannot make Halt act on another calculation. The scope lasts to the end of the method.
void InflationForm::cmdFindProperties_Click() {
  BusyScope scope(busy_, Calculation::Dialog);
  if (!scope.Active()) return;
  SetHalting(true);
  Guarded([&] { InflationFindProperties(m_, [this](const std::string& s) { ShowStatus(s); }); });
  SetHalting(false);
  // Of the values shown, the command stores only these two, so a full refresh is not needed. After
  // a failure they show the stored values again.
  lblHinflate_->setText(QString::fromStdString(InflationEntropyText(m_)));
  lblRhoInflate_->setText(QString::fromStdString(InflationDensityText(m_)));
}

void InflationForm::cmdFindLiquidusT_Click() {
  // The busy state is only tested here, not taken. Find_Liquidus takes it itself, and a scope held
  // here would make it refuse and hand back the starting temperature without a search.
  if (busy_.Busy()) return;
  SetHalting(true);
  Guarded([&] {
    InflationFindLiquidus(
        m_,
        [this](const Array1<double>& ox, double T, double P) { return liquidus_.Find_Liquidus(ox, T, P); },
        [this](const std::string& s) { ShowStatus(s); });
  });
  SetHalting(false);
  // A found liquidus replaces the magma's temperature, so box 2 has to be filled again.
  UpdateInflation();
}

// Flag and button change together. The flag is still needed because cmdHalt_Click is public and
// can be called without the button.
void InflationForm::SetHalting(bool on) {
  halting_ = on;
  cmdHalt_->setEnabled(on);
}

// As in the infiltrant dialog: outside this dialog's own calculation the
// flag would stop someone else's, so a click then does nothing.
void InflationForm::cmdHalt_Click() {
  if (!halting_) return;
  // During the liquidus search its window's Halt is the one the search
  // reads; the flag alone would read as an evaluation that failed.
  if (liquidus_.isVisible()) return liquidus_.cmdHalt_Click();
  // Reached when the liquidus window is not showing, as during Find Properties, which has no
  // window of its own to take the halt.
  m_.flags.ErrorFlag = true;
}

// The refresh follows a refused node as well, which puts the fill node back into box 3 when its
// text names no node of the column.
void InflationForm::cmdGetBulkNode_Click() {
  Guarded([&] { InflationLoadBulkNode(m_); });
  UpdateInflation();
}

// Oxides of 50 and 30 sum to 80 and become 62.5 and 37.5; the refresh then shows them with a total
// of 100.
void InflationForm::Normalize_Click() {
  Guarded([&] { InflationNormalize(m_); });
  UpdateInflation();
}

void InflationForm::cmdOK_Click() {
  // Noted before the busy state is taken, because ApplyBusy may disable the focused box and Qt
  // then takes the focus from it. QPointer turns null if the widget is destroyed in the meantime.
  QPointer<QWidget> focused = QApplication::focusWidget();
  // Set only by what InflationOK returns, so a command that does not come to its normal end leaves
  // the dialog open.
  bool saved = false;
  {
    // OK may find the magma's properties: a minimisation, as Find Properties.
    BusyScope scope(busy_, Calculation::Dialog);
    if (!scope.Active()) return;
    Guarded([&] {
      saved = InflationOK(m_, m_.program.AppPath, [this](const std::string& s) { ShowStatus(s); });
    });
  }
  // The inner block has ended, so the busy state is released and the boxes are enabled again;
  // setFocus below would have no effect on a disabled box. The labels are rewritten because OK may
  // have replaced the entropy and density.
  lblHinflate_->setText(QString::fromStdString(InflationEntropyText(m_)));
  lblRhoInflate_->setText(QString::fromStdString(InflationDensityText(m_)));
  if (saved)
    hide();
  else if (focused)
    focused->setFocus();  // the box the busy state took it from
}

}  // namespace zelvane::ui
