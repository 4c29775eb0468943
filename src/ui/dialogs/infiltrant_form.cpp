/*
 * Lays out the infiltrant dialog in Qt and connects its boxes and buttons to the command functions
 * that do the calculating. The record in the model decides what is shown: a box stores its entry
 * through its spec, a command changes the record, and UpdateInfiltrant writes the controls anew
 * from it. The Find handlers and OK ask the shared BusyState before they start, and ApplyBusy,
 * called on its changes, greys the controls that must not act meanwhile. Halt works beside that
 * through halting_ and halted_, which are set around the dialog's own two searches.
 */
#include "ui/dialogs/infiltrant_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <vector>

#include "state/field_rules.h"
#include "ui/common/width_give_back.h"
#include "ui/dialogs/composition_grid.h"
#include "ui/dialogs/infiltrant_commands.h"

namespace zelvane::ui {

// The model, prompts, busy state and liquidus form are held by reference and must outlive the
// dialog. The order of the body matters: the number families exist before the layout asks them for
// boxes, the tab order needs the finished boxes, and ApplyBusy and UpdateInfiltrant come last
// because they use the boxes, switches and labels made above them.
InfiltrantForm::InfiltrantForm(Model& model, Prompts& prompts, BusyState& busy, LiquidusForm& liquidus,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), m_(model), prompts_(prompts), busy_(busy), liquidus_(liquidus) {
  setObjectName(QStringLiteral("InfiltrantForm"));
  setWindowTitle(QStringLiteral(" Setup Infiltrant Liquid"));
  new WidthGiveBack(this);  // a long total widens the dialog only while it is shown

  txtbxFluxRate_ = new NumericFamily(InfiltrantFluxSpec(m_), prompts_, this);
  txtbxTInfiltrant_ = new NumericFamily(InfiltrantTemperatureSpec(m_), prompts_, this);
  NumericFieldSpec oxides = InfiltrantOxideSpec(m_);
  // Runs after an oxide is stored. It captures this and reads the members when called, so it may
  // name the total label and the trace family although both are assigned further down. The
  // record's rules can change other values, for example a trace concentration of 0 to 1, so those
  // boxes are rewritten too.
  oxides.afterStore = [this](int) {
    lblTotal_->setText(QString::fromStdString(InfiltrantTotalText(m_)));
    ::zelvane::ui::UpdateInfiltrant(m_);
    // The other boxes take the record's refilled values after this check.
    for (int k = 1; k <= kNumTrace; ++k)
      if (auto* b = txtbxTraceLiquid_->Box(k))
        b->setText(QString::fromStdString(StoredText(Traces().Spec(), k)));
    // The record's rules turn a negative flux into 0, so the flux box is rewritten as well. It
    // returns to the scientific form here, even if it still showed the plain form of a fresh
    // entry.
    if (auto* b = txtbxFluxRate_->Box(0)) b->setText(QString::fromStdString(InfiltrantFluxText(m_)));
  };
  txtbxOxideInfiltrant_ = new NumericFamily(std::move(oxides), prompts_, this);
  txtbxTraceLiquid_ = new NumericFamily(InfiltrantTraceSpec(m_), prompts_, this);

  auto* layout = new QVBoxLayout(this);

  // --- options, flux and temperature
  auto* top = new QHBoxLayout;
  auto* optFrame = new QGroupBox(QStringLiteral("Infiltration options"), this);
  auto* og = new QGridLayout(optFrame);
  optionUseListed_ = new QRadioButton(QStringLiteral("Use listed composition"), optFrame);
  optionUseListed_->setObjectName(QStringLiteral("optionUseListed"));
  optionUseFirstLiq_ = new QRadioButton(QStringLiteral("Use equiibrium liquid of bottom node"), optFrame);
  optionUseFirstLiq_->setObjectName(QStringLiteral("optionUseFirstLiq"));
  // With Qt's own exclusion on, setChecked(false) on the checked button of a group has no effect,
  // and the buttons could not show a record in which neither source is set. ShowSource sets both
  // from the record instead.
  optionUseListed_->setAutoExclusive(false);
  optionUseFirstLiq_->setAutoExclusive(false);
  og->addWidget(optionUseListed_, 0, 0, 1, 2);
  og->addWidget(optionUseFirstLiq_, 1, 0, 1, 2);
  auto* fluxLabel = new QLabel(QStringLiteral("Flux rate (cm/day)"), optFrame);
  auto* flux = txtbxFluxRate_->Create(0, QStringLiteral("txtbxFluxRate"), optFrame);
  flux->setToolTip(QStringLiteral("Rate at which liquid enters from the bottom."));
  fluxLabel->setBuddy(flux);
  og->addWidget(fluxLabel, 2, 0);
  og->addWidget(flux, 2, 1);
  auto* tLabel = new QLabel(QStringLiteral("T (infiltrant)"), optFrame);
  tLabel->setToolTip(QStringLiteral("Temperature of teh infiltrant liquid."));
  auto* tBox = txtbxTInfiltrant_->Create(0, QStringLiteral("txtbxTInfiltrant"), optFrame);
  tLabel->setBuddy(tBox);
  og->addWidget(tLabel, 3, 0);
  og->addWidget(tBox, 3, 1);
  og->addWidget(new QLabel(QStringLiteral("Entropy (J/C-g):"), optFrame), 4, 0);
  lblHinfiltrant_ = ValueLabel(optFrame, "lblHinfiltrant");
  og->addWidget(lblHinfiltrant_, 4, 1);
  og->addWidget(new QLabel(QStringLiteral("Density (g/cm3):"), optFrame), 5, 0);
  lblRhoInfiltrant_ = ValueLabel(optFrame, "lblRhoInfiltrant");
  og->addWidget(lblRhoInfiltrant_, 5, 1);
  top->addWidget(optFrame);

  auto* cmdFrame = new QVBoxLayout;
  cmdFindProperties_ =
      MakeButton(this, "cmdFindProperties", "Find Infiltrant &Properties",
                 "Calculate enthalpy and density of infiltrant liquid at listed temperature.");
  cdFindLiquid_ = MakeButton(this, "cdFindLiquid", "Find &1st node liquid...",
                             "Find equilibrium liquid of teh bottom node.");
  cmdFindLiquidusT_ = MakeButton(this, "cmdFindLiquidusT", "Find &Liquidus T",
                                 "Find the liquidus temperature for the listed oxide wts.");
  cmdHalt_ = MakeButton(this, "cmdHalt", "&Halt", "Stop calculation of the liquidus temperature.");
  cmdHalt_->setEnabled(false);  // only while this dialog's own search runs
  cmdFrame->addWidget(cmdFindProperties_);
  cmdFrame->addWidget(cdFindLiquid_);
  cmdFrame->addWidget(cmdFindLiquidusT_);
  cmdFrame->addWidget(cmdHalt_);
  cmdFrame->addStretch(1);
  top->addLayout(cmdFrame);
  layout->addLayout(top);

  // --- oxides
  lblTotal_ = ValueLabel(this, "lblTotal");
  const OxideGrid oxGrid =
      MakeOxideGrid(this, QStringLiteral("Infiltrate Oxide Wts."), *txtbxOxideInfiltrant_,
                    QStringLiteral("txtbxOxideInfiltrant"), lblTotal_, "NormalizeInfiltrant");
  QPushButton* normalize = oxGrid.normalize;
  layout->addWidget(oxGrid.frame);

  // --- trace elements
  layout->addWidget(new QLabel(QStringLiteral("Liquid Trace conc.:"), this));
  layout->addLayout(MakeTraceGrid(this, *txtbxTraceLiquid_, QStringLiteral("txtbxTraceLiquid"), LabelTrace_));

  auto* bottom = new QHBoxLayout;
  pboxStatus_ = new PictureBox(this);
  pboxStatus_->setObjectName(QStringLiteral("pboxStatus"));
  bottom->addWidget(pboxStatus_, 1);
  cmdOK_ = MakeButton(this, "cmdOK", "&OK");
  bottom->addWidget(cmdOK_);
  layout->addLayout(bottom);

  // Without auto-exclusion, a click on the button that is already on switches it off. SetOption is
  // therefore called with true whatever the button now shows, and ShowSource brings both buttons
  // back in line with the record.
  connect(optionUseListed_, &QRadioButton::clicked, this, [this] {
    SetOption(m_, InfiltrantSourceOption::UseListed, true);
    ShowSource();
  });
  connect(optionUseFirstLiq_, &QRadioButton::clicked, this, [this] {
    SetOption(m_, InfiltrantSourceOption::UseFirstLiq, true);
    ShowSource();
  });
  connect(cmdFindProperties_, &QPushButton::clicked, this, [this] { cmdFindProperties_Click(); });
  connect(cdFindLiquid_, &QPushButton::clicked, this, [this] { cdFindLiquid_Click(); });
  connect(cmdFindLiquidusT_, &QPushButton::clicked, this, [this] { cmdFindLiquidusT_Click(); });
  connect(cmdHalt_, &QPushButton::clicked, this, [this] { cmdHalt_Click(); });
  connect(normalize, &QPushButton::clicked, this, [this] { NormalizeInfiltrant_Click(); });
  connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });

  // Tab: the source switches, then the fields in the order of their families
  // (flux, temperature, oxides 1 to 15, trace elements 1 to 40), then the
  // buttons.
  std::vector<QWidget*> tabOrder = {optionUseListed_, optionUseFirstLiq_, flux, tBox};
  for (int i = 1; i <= kNumOxides; ++i) tabOrder.push_back(txtbxOxideInfiltrant_->Box(i));
  for (int k = 1; k <= kNumTrace; ++k) tabOrder.push_back(txtbxTraceLiquid_->Box(k));
  for (QWidget* b : std::initializer_list<QWidget*>{cmdFindProperties_, cdFindLiquid_, cmdFindLiquidusT_,
                                                    cmdHalt_, normalize, cmdOK_})
    tabOrder.push_back(b);
  ChainTabOrder(tabOrder);

  // OK is the default button; there is no cancel button.
  DialogKeys::Install(this, cmdOK_, nullptr);
  busy_.Listen([this](Calculation) { ApplyBusy(); });
  // Called once directly, so that a dialog built while a calculation goes on starts with its
  // controls disabled.
  ApplyBusy();
  UpdateInfiltrant();
}

// Searches the children at any depth by object name; the result is null when no button carries the
// name.
QPushButton* InfiltrantForm::Button(const char* name) const {
  return findChild<QPushButton*>(QString::fromUtf8(name));
}

// The refill comes before show, so changes made to the record while the dialog was hidden appear
// at once. For a window that is already open the same calls refill it and bring it to the front.
void InfiltrantForm::ShowDialog() {
  UpdateInfiltrant();
  show();
  raise();
  activateWindow();
}

void InfiltrantForm::ShowSource() {
  optionUseListed_->setChecked(m_.fields.InfiltrantForm.optionUseListed);
  optionUseFirstLiq_->setChecked(m_.fields.InfiltrantForm.optionUseFirstLiq);
}

// The record's rules run first, so the controls show corrected values. The call needs its full
// qualification because this method hides the free function of the same name. The flux box is
// filled from InfiltrantFluxText to get the scientific form. Box(0) must already exist, which
// holds once the constructor has built the layout.
void InfiltrantForm::UpdateInfiltrant() {
  ::zelvane::ui::UpdateInfiltrant(m_);
  txtbxFluxRate_->Box(0)->setText(QString::fromStdString(InfiltrantFluxText(m_)));
  txtbxTInfiltrant_->Refill();
  txtbxOxideInfiltrant_->Refill();
  txtbxTraceLiquid_->Refill();
  ShowTraceSymbols(LabelTrace_, m_.db.phases.TraceSymbol);
  lblTotal_->setText(QString::fromStdString(InfiltrantTotalText(m_)));
  lblHinfiltrant_->setText(QString::fromStdString(InfiltrantEntropyText(m_)));
  lblRhoInfiltrant_->setText(QString::fromStdString(InfiltrantDensityText(m_)));
  ShowSource();
}

// Clears before printing, so a message replaces the previous one instead of following it.
void InfiltrantForm::ShowStatus(const std::string& text) {
  pboxStatus_->Cls();
  pboxStatus_->Print(QString::fromStdString(text));
}

// Handlers put whatever must follow the command, such as SetHalting(false) or ShowSource, after
// this call and not inside the lambda, so that it does not depend on how far the command got.
void InfiltrantForm::Guarded(const std::function<void()>& command) { RunOrTell(prompts_, this, command); }

// Halt is not in the list because SetHalting governs it: it has to work just while this dialog's
// own search makes the state busy.
void InfiltrantForm::ApplyBusy() {
  const bool idle = !busy_.Busy();
  for (QPushButton* b : {cmdFindProperties_, cdFindLiquid_, cmdFindLiquidusT_, cmdOK_}) b->setEnabled(idle);
  // A run injects the listed oxides with the entropy and density found for
  // them at the listed temperature; while it goes on they cannot be found
  // again, so neither they nor the source may change under it.
  for (QRadioButton* b : {optionUseListed_, optionUseFirstLiq_}) b->setEnabled(idle);
  if (NumericField* box = txtbxTInfiltrant_->Box(0)) box->setEnabled(idle);
  for (int i = 1; i <= kNumOxides; ++i)
    if (NumericField* box = txtbxOxideInfiltrant_->Box(i)) box->setEnabled(idle);
}

void InfiltrantForm::cmdFindProperties_Click() {
  // The handler is public and can be called without its button, so the disabled button alone does
  // not keep it from starting during a calculation.
  if (busy_.Busy()) return;
  Guarded([&] {
    if (InfiltrantFindProperties(m_, [this](const std::string& s) { ShowStatus(s); })) UpdateInfiltrant();
  });
  ShowSource();
}

void InfiltrantForm::cdFindLiquid_Click() {
  // The scope holds the busy state until the handler returns, so the refill and the redraw below
  // still happen under it. It is inactive when the state could not be taken, and then nothing
  // starts.
  BusyScope scope(busy_, Calculation::Dialog);
  if (!scope.Active()) return;
  SetHalting(true);
  bool done = false;
  Guarded([&] {
    // The command reads halted_ through the second lambda to tell a press of Halt from a failed
    // minimisation. SetHalting(false) clears that flag, so it must wait until the command has
    // returned.
    done = InfiltrantFindFirstLiquid(
        m_, [this](const std::string& s) { ShowStatus(s); }, [this] { return halted_; });
  });
  SetHalting(false);
  // done stays false unless the command reports success, so a refused or halted search leaves the
  // boxes alone; the graphs are redrawn in either case.
  if (done) UpdateInfiltrant();
  ShowSource();
  m_.host().RedrawGraphs();
}

void InfiltrantForm::cmdFindLiquidusT_Click() {
  // No BusyScope is taken here, unlike in cdFindLiquid_Click, because the liquidus search takes
  // the busy state itself.
  if (busy_.Busy()) return;
  SetHalting(true);
  bool found = false;
  Guarded([&] {
    found = InfiltrantFindLiquidus(
        m_,
        [this](const Array1<double>& ox, double T, double P) { return liquidus_.Find_Liquidus(ox, T, P); },
        [this](const std::string& s) { ShowStatus(s); });
  });
  // Only the temperature box is refilled, as the search replaces nothing but TInfiltrant. Without
  // a liquidus the box shows the old value again.
  txtbxTInfiltrant_->Refill();
  SetHalting(false);
  (void)found;
}

// Clears halted_ on both switching on and switching off, so a press of Halt in one search cannot
// count for the next.
void InfiltrantForm::SetHalting(bool on) {
  halting_ = on;
  halted_ = false;
  cmdHalt_->setEnabled(on);
}

// ErrorFlag stops the minimiser or the search at its next yield. Outside
// this dialog's own calculation it would stop whatever else uses the flag
// (a node of a run), so a click then does nothing.
void InfiltrantForm::cmdHalt_Click() {
  if (!halting_) return;
  // During the liquidus search its window's Halt is the one the search
  // reads; the flag alone would read as an evaluation that failed.
  if (liquidus_.isVisible()) return liquidus_.cmdHalt_Click();
  // Both flags are needed: ErrorFlag makes the minimiser stop, and halted_ lets the command report
  // "halted" where ErrorFlag alone would read as a failure.
  m_.flags.ErrorFlag = true;
  halted_ = true;
}

void InfiltrantForm::NormalizeInfiltrant_Click() {
  Guarded([&] { InfiltrantNormalize(m_); });
  UpdateInfiltrant();
}

void InfiltrantForm::cmdOK_Click() {
  if (busy_.Busy()) return;
  bool saved = false;
  Guarded(
      [&] { saved = InfiltrantOK(m_, m_.program.AppPath, [this](const std::string& s) { ShowStatus(s); }); });
  // The refill shows what OK may have changed in the record: oxides rounded to the shown
  // precision, entropy and density found anew. The dialog is hidden, not destroyed, and ShowDialog
  // brings it back; after a refusal it stays open for correction.
  if (saved) {
    UpdateInfiltrant();
    hide();
  }
}

}  // namespace zelvane::ui
