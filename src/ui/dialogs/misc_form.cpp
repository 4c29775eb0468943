/*
 * Builds the window for the miscellaneous run settings, made of numbered boxes and two groups of
 * options, and keeps it in step with the model's fields. A box's text goes through MiscCheck and
 * an option's click through SetOption; Refresh copies the stored texts, colours and options back
 * to the controls. The box numbers tie everything together: tooltips, layout, tab order and the
 * farfield rules all use them. A changed farfield takes effect only at OK, which re-sizes it,
 * redraws the graphs and writes the setup file.
 */
#include "ui/dialogs/misc_form.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "files/setup_file.h"
#include "state/field_rules.h"
#include "ui/dialogs/settings_rules.h"

namespace zelvane::ui {

namespace {

// The position in this list is the box number, so an entry must not be moved on its own: entry 14
// describes the relative thickness, which is box 14 in the thermal frame.
const char* const kToolTips[kMiscBoxes] = {
    "Inital liquid fraction used for bottom accumulation of crystals",
    "Thermal diffusivity constant",
    "T at top will not be allowed to go above this limit",
    "T at bottom will not be allowed to go above this limit",
    "T at top will not be allowed to go below this limit",
    "T at bottom will not be allowed to go below this limit",
    "Cooling rate at top, C/day",
    "Cooling rate at bottom, C/day",
    "Maximum allowable enthalpy error  from equilbration",
    "Constant multiplier used to modify program-determined time step.",
    "Phase equilbration with liquid will be skiped when liquid fraction falls below this value",
    "Saves every X iteration; Max iterations = 1000 * X",
    "Vapor velocity  (-1 moves 1 node/iteration).",
    "Minimum value for F(liq) at which top node will fall to top of crystal pile.",
    "Thickness of thermal slabs relative to that of magma column.",
    "Initial temperature of top of thermal farfield.",
    "Initial temperature bottom of thermal farfield.",
    "Number of iterations before phases are equlibrated."};

// Turns a stored colour into a style sheet rule; 255, 255, 0 gives "background-color: rgb(255,
// 255, 0);".
QString Css(Rgb c) { return QStringLiteral("background-color: rgb(%1, %2, %3);").arg(c.r).arg(c.g).arg(c.b); }

// The boxes in the order the window shows them: the thermal frame row by row,
// then the crystal frame's two boxes, then the boxes below the frames. (OK
// takes Enter, so the boxes have no Enter order of their own.)
constexpr int kThermalTabOrder[] = {2, 3, 4, 5, 6, 7, 1, 8, 14, 15, 16};
constexpr int kCrystalTabOrder[] = {0, 13};
// Together the three lists name boxes 0 to 17 once each (11, 2 and 5 of them). A new box has to be
// added to one of them or it stays out of the tab chain.
constexpr int kOtherTabOrder[] = {9, 10, 11, 12, 17};

}  // namespace

MiscForm::MiscForm(Model& model, Prompts& prompts, BusyState& busy, QWidget* parent)
    : QWidget(parent, Qt::Window), m_(model), prompts_(prompts), busy_(busy) {
  setObjectName(QStringLiteral("MiscForm"));
  setWindowTitle(QStringLiteral(" Setup Miscellaneous"));

  NumericFieldSpec spec;
  spec.check = [this](int index, const std::string& text) {
    // The result is kept and returned unchanged at the end. An accepted text can alter whether the
    // farfield temperatures apply, so boxes 15 and 16 are brought up to date straight away.
    NumericCheck r = MiscCheck(m_, index, text);
    if (r.accepted) UpdateFarfieldBoxes();
    if (index == 14)  // after the check and its own message, if any
      QTimer::singleShot(0, this, [this] {
        // The message is composed when the timer fires, from the fields as they are then. With
        // this dialog as the timer's context, nothing runs if the dialog has been destroyed first.
        prompts_.Message(this, ShownText(MiscFarfieldMessage(m_.fields)), MessageIcon::Exclamation);
      });
    return r;
  };
  boxes_ = new NumericFamily(std::move(spec), prompts_, this);
  // All boxes are made before any layout, since the frames below pick them by number and not in
  // order of creation.
  for (int i = 0; i < kMiscBoxes; ++i) {
    auto* box = boxes_->Create(i, QStringLiteral("tbInput"), this);
    box->setToolTip(QString::fromLatin1(kToolTips[i]));
    box->setMinimumWidth(80);
  }
  auto label = [this](const char* text, const char* tip = nullptr) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    if (tip) l->setToolTip(QString::fromLatin1(tip));
    return l;
  };

  // Thermal properties.
  auto* thermal = new QGroupBox(QStringLiteral("Thermal Properties"), this);
  auto* tg = new QGridLayout(thermal);
  tg->addWidget(label("Top"), 0, 1);
  tg->addWidget(label("Bottom"), 0, 2);
  const struct {
    const char* caption;
    int top, bottom;
  } rows[] = {{"Maximum T", 2, 3}, {"Minimum T", 4, 5}, {"T Step (C/day)", 6, 7}};
  // Row 0 holds the column headings. The loop fills rows 1 to 3, then diffusivity takes 4, the
  // entropy error 5, the farfield heading 6, its thickness 7 and its temperatures 8. The r++
  // stands in the last statement of a row, so that a label and its box share one.
  int r = 1;
  for (const auto& row : rows) {
    tg->addWidget(label(row.caption), r, 0);
    tg->addWidget(Box(row.top), r, 1);
    tg->addWidget(Box(row.bottom), r, 2);
    ++r;
  }
  tg->addWidget(label("Diffusivity (cm2 sec-1)"), r, 0);
  tg->addWidget(Box(1), r++, 1);
  tg->addWidget(label("Allowable equilibration entropy error (0.01 J/C typical)"), r, 0);
  tg->addWidget(Box(8), r++, 1);
  tg->addWidget(label("Thermal Farfield:"), r++, 0);
  tg->addWidget(label("Relative thickness (0 - 3)"), r, 0);
  tg->addWidget(Box(14), r++, 1);
  tg->addWidget(label("Initial T Farfield       (0 - 2500 C)", "Initial Farfield temperature."), r, 0);
  tg->addWidget(Box(15), r, 1);
  tg->addWidget(Box(16), r, 2);
  // Row 9 is empty and takes the spare height, which keeps the rows above together at the top.
  tg->setRowStretch(r + 1, 1);

  // Crystal behaviour.
  auto* crystal = new QGroupBox(QStringLiteral("Magma crystallization behavior"), this);
  auto* cg = new QGridLayout(crystal);
  // The options are children of their group boxes. Qt makes radio buttons with the same parent
  // exclude each other, so the crystal and the mixing choice stay independent.
  settling_ = new QRadioButton(QStringLiteral("&Crystal settling"), crystal);
  settling_->setObjectName(QStringLiteral("optionBottomAccum"));
  settling_->setToolTip(QStringLiteral("Crystals can accumulate on bottom."));
  drip_ = new QRadioButton(QStringLiteral("D&rip off top"), crystal);
  drip_->setObjectName(QStringLiteral("OptionDrip"));
  drip_->setToolTip(QStringLiteral("Top node will fall to bottom when F(liq) falls below set value."));
  local_ = new QRadioButton(QStringLiteral("&Local equilibrium"), crystal);
  local_->setObjectName(QStringLiteral("optionLocal"));
  local_->setToolTip(QStringLiteral("Crystals stay in current node"));
  cg->addWidget(settling_, 0, 0);
  cg->addWidget(
      label("Initial liquid fraction", "Initial liquid fractio for bottom accumulation of crystals."), 0, 1);
  cg->addWidget(Box(0), 0, 2);
  cg->addWidget(drip_, 1, 0);
  cg->addWidget(label("F(liq) for drip"), 1, 1);
  cg->addWidget(Box(13), 1, 2);
  cg->addWidget(local_, 2, 0);

  auto* mixing = new QGroupBox(QStringLiteral("Mixing behavior"), this);
  auto* mg = new QVBoxLayout(mixing);
  mix_ = new QRadioButton(QStringLiteral("&Mix magma"), mixing);
  mix_->setObjectName(QStringLiteral("optionMix"));
  mix_->setToolTip(QStringLiteral("Liquid coming out of pile mixes with overlying liquid."));
  displace_ = new QRadioButton(QStringLiteral("&Displace magma"), mixing);
  displace_->setObjectName(QStringLiteral("optionDisplace"));
  displace_->setToolTip(
      QStringLiteral("Liquid coming out of crystal pile displaces overlying liquid upward."));
  mg->addWidget(mix_);
  mg->addWidget(displace_);

  // The option's type is left open so that one helper serves both enums. It connects to clicked,
  // which setChecked does not emit, so the Refresh at the end of a click cannot start another.
  auto click = [this](QRadioButton* b, auto option) {
    connect(b, &QRadioButton::clicked, this, [this, option] {
      SetOption(m_, option, true);
      m_.host().RefreshRunLabels();
      Refresh();
    });
  };
  click(settling_, CrystalOption::BottomAccum);
  click(drip_, CrystalOption::Drip);
  click(local_, CrystalOption::Local);
  click(mix_, MixingOption::Mix);
  click(displace_, MixingOption::Displace);

  auto* others = new QGridLayout;
  const struct {
    const char* caption;
    int box;
  } more[] = {{"Time step multiplier  (0.01 - 1.0 typical)", 9},
              {"Min. F(liq) for equilbration  (0.10 typical)", 10},
              {"Record save interval (1-10 typical)", 11},
              {"Vapor velocity parameter", 12},
              {"# iterations between equilibration (1 typical)", 17}};
  // The counter starts again because this is a separate grid: rows 0 to 4 take boxes 9, 10, 11, 12
  // and 17.
  r = 0;
  for (const auto& row : more) {
    others->addWidget(label(row.caption), r, 0);
    others->addWidget(Box(row.box), r++, 1);
  }

  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  ok_->setObjectName(QStringLiteral("cmdOK"));
  connect(ok_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });

  auto* right = new QVBoxLayout;
  right->addWidget(crystal);
  right->addWidget(mixing);
  right->addLayout(others);
  right->addStretch();
  auto* okRow = new QHBoxLayout;
  okRow->addStretch();
  okRow->addWidget(ok_);
  right->addLayout(okRow);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(thermal, 1);
  layout->addLayout(right, 1);

  // Tab runs through the window as it reads: the thermal frame, the crystal
  // options and their boxes, the mixing options, the other boxes, OK.
  QList<QWidget*> tab;
  for (int i : kThermalTabOrder) tab << Box(i);
  tab << settling_ << drip_ << local_;
  for (int i : kCrystalTabOrder) tab << Box(i);
  tab << mix_ << displace_;
  for (int i : kOtherTabOrder) tab << Box(i);
  tab << ok_;
  // Qt sets the tab order pair by pair, so each widget is linked to the one before it: 18 boxes, 5
  // options and OK make 24 widgets and 23 links.
  for (qsizetype i = 1; i < tab.size(); ++i) setTabOrder(tab[i - 1], tab[i]);

  DialogKeys::Install(this, ok_, nullptr);
  Refresh();
  // Refresh does not touch the enabled state, so the farfield boxes need this call of their own.
  UpdateFarfieldBoxes();
}

// Any value other than Drip and BottomAccum gives the local equilibrium button.
QRadioButton* MiscForm::Option(CrystalOption o) const {
  switch (o) {
    case CrystalOption::Drip:
      return drip_;
    case CrystalOption::BottomAccum:
      return settling_;
    default:
      return local_;
  }
}

QRadioButton* MiscForm::Option(MixingOption o) const { return o == MixingOption::Mix ? mix_ : displace_; }

// Boxes 15 and 16 hold the farfield's initial temperatures at top and bottom; both follow one rule
// evaluated on the stored fields.
void MiscForm::UpdateFarfieldBoxes() {
  const bool on = MiscFarfieldTemperaturesEnabled(m_.fields);
  Box(15)->setEnabled(on);
  Box(16)->setEnabled(on);
}

void MiscForm::Refresh() {
  const MiscFormFields& f = m_.fields.MiscForm;
  for (int i = 0; i < kMiscBoxes; ++i) {
    NumericField* box = Box(i);
    // A box whose text already matches is left alone, so a refresh does not disturb its cursor or
    // selection. The colour is set either way, as it can change while the text stays the same.
    if (box->text().toStdString() != f.tbInput(i).Text())
      box->setText(QString::fromStdString(f.tbInput(i).Text()));
    box->setStyleSheet(Css(f.tbInputBackColor(i)));
  }
  // Qt ignores setChecked(false) on the checked button of an exclusive group. Going from settling
  // to local, the first call does nothing and the call on local_ then clears settling_. This
  // relies on one stored option of each group being true.
  settling_->setChecked(f.optionBottomAccum);
  drip_->setChecked(f.OptionDrip);
  local_->setChecked(f.optionLocal);
  mix_->setChecked(f.optionMix);
  displace_->setChecked(f.optionDisplace);
}

void MiscForm::cmdOK_Click() {
  // Asked first because only a changed farfield conflicts with a running calculation; with an
  // unchanged one OK goes through even while busy.
  const bool farfieldChanged = MiscFarfieldChanged(m_);
  if (farfieldChanged && busy_.Busy()) {
    // Re-sizing the farfield would resize the temperature arrays under the
    // calculation and discard its initial state: refused, the window stays
    // open with the new texts until OK is pressed once it has ended.
    prompts_.Beep();
    prompts_.Message(this, ShownText(kMiscFarfieldBusyMessage), MessageIcon::Exclamation);
    return;
  }
  hide();
  RunOrTell(prompts_, this, [&] {
    // The farfield is re-sized before the graphs are redrawn and the setup file is written, so
    // that both follow the new dimensions.
    if (farfieldChanged) DimensionFarfield(m_);
    m_.host().RedrawGraphs();
    UpdateSetupFile(m_, m_.program.AppPath);
  });
}

}  // namespace zelvane::ui
