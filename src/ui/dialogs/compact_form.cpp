/*
 * Builds the compaction settings window and keeps its widgets in step with the model's CompactForm
 * fields, which hold the box texts, the two switches and the three scales. A box's text goes to
 * CompactCheck together with those fields, a switch writes its own field when toggled, and Refresh
 * carries the stored state back to the widgets. Of the handlers here only OK writes the setup
 * file, and it does so from the model, not from the widgets.
 */
#include "ui/dialogs/compact_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/setup_file.h"
#include "ui/dialogs/settings_rules.h"

namespace zelvane::ui {

CompactForm::CompactForm(Model& model, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), m_(model), prompts_(prompts) {
  setObjectName(QStringLiteral("CompactForm"));
  setWindowTitle(QStringLiteral(" Setup Compaction Parameters"));

  NumericFieldSpec spec;
  // The check works on the store's fields, not just on the text it is given, so Refresh follows it
  // to show whatever box texts or scales the store now holds. The result is kept first and handed
  // back to the family afterwards.
  spec.check = [this](int index, const std::string& text) {
    NumericCheck r = CompactCheck(m_.fields.CompactForm, index, text);
    Refresh();
    return r;
  };
  boxes_ = new NumericFamily(std::move(spec), prompts_, this);
  boxes_->SetNextAfterLast(boxes_, 1);  // Enter never leads into box 0

  // Entry i labels box i, and Refresh fills that box from txtbxInput(i), so the order here has to
  // follow the store's indices.
  static const char* kLabels[kCompactBoxes] = {"Maximum liquid fraction (0.0 - 1.0)",
                                               "Minimum liquid fraction (0.001 - 0.05 typ.)",
                                               "Grain radius (mm)",
                                               "Solid 'compaction' viscosity (Pa s)",
                                               "Liquid viscosity (Pa s)",
                                               "Permeability constant (Ko)",
                                               "Density difference (g/cc)"};
  auto* grid = new QGridLayout;
  for (int i = 0; i < kCompactBoxes; ++i) {
    auto* box = boxes_->Create(i, QStringLiteral("txtbxInput"), this);
    box->setMinimumWidth(110);
    grid->addWidget(new QLabel(QString::fromUtf8(kLabels[i]), this), i, 0);
    grid->addWidget(box, i, 1);
  }
  constantVis_ = new QCheckBox(QStringLiteral("Use constant liquid viscosity"), this);
  constantVis_->setObjectName(QStringLiteral("chkConstantVis"));
  constantRho_ = new QCheckBox(QStringLiteral("Use constant density difference"), this);
  constantRho_->setObjectName(QStringLiteral("chkConstantRho"));
  // A toggle changes only its field in the store; the scales are not refreshed and no file is
  // written at this point.
  connect(constantVis_, &QCheckBox::toggled, this,
          [this](bool on) { m_.fields.CompactForm.chkConstantVis = on ? kChecked : kUnchecked; });
  connect(constantRho_, &QCheckBox::toggled, this,
          [this](bool on) { m_.fields.CompactForm.chkConstantRho = on ? kChecked : kUnchecked; });

  auto* scales = new QGroupBox(QStringLiteral("Characteristic dimensions "), this);
  auto* sg = new QGridLayout(scales);
  auto scaleLabel = [&](int row, const char* caption, const char* name) {
    auto* value = new QLabel(scales);
    value->setObjectName(QString::fromLatin1(name));
    value->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    value->setMinimumWidth(100);
    sg->addWidget(new QLabel(QString::fromLatin1(caption), scales), row, 0);
    sg->addWidget(value, row, 1);
    return value;
  };
  length_ = scaleLabel(0, "Compaction length scale (m):", "lblLengthScale");
  time_ = scaleLabel(1, "Compaction time scale (days):", "lblTimeScale");
  velocity_ = scaleLabel(2, "Compaction velocity (cm/s):", "lblVelocity");

  parvell_ = new QPushButton(QStringLiteral("Use &Parvell..."), this);
  parvell_->setObjectName(QStringLiteral("cmdParvell"));
  parvell_->setToolTip(QStringLiteral("This load in the values used by Parvell Rovaradiz Sill study."));
  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  ok_->setObjectName(QStringLiteral("cmdOK"));
  connect(parvell_, &QPushButton::clicked, this, [this] { cmdParvell_Click(); });
  connect(ok_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(parvell_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(constantVis_);
  layout->addWidget(constantRho_);
  layout->addWidget(scales);
  layout->addStretch();
  layout->addLayout(buttons);

  // Without a default button Enter stays with the focused control: in a box
  // it moves on to the next box, on a button it clicks that button.
  DialogKeys::Install(this, nullptr, nullptr);
  // Must come after all widgets exist: Refresh checks the boxes for null, but uses the check boxes
  // and scale labels without a test.
  Refresh();
}

void CompactForm::Refresh() {
  const CompactFormFields& f = m_.fields.CompactForm;
  // Only a box whose text differs from the store is written, so a Refresh that comes from a box's
  // own check leaves the matching boxes untouched. An index without a box is skipped.
  for (int i = 0; i < kCompactBoxes; ++i)
    if (auto* box = boxes_->Box(i); box && box->text().toStdString() != f.txtbxInput(i).Text())
      box->setText(QString::fromStdString(f.txtbxInput(i).Text()));
  // setChecked emits toggled when the state changes; the blockers keep that from running the
  // handlers that write to the store, so showing the store never modifies it.
  const QSignalBlocker b1(constantVis_), b2(constantRho_);
  constantVis_->setChecked(f.chkConstantVis == kChecked);
  constantRho_->setChecked(f.chkConstantRho == kChecked);
  length_->setText(QString::fromStdString(f.lblLengthScale));
  time_->setText(QString::fromStdString(f.lblTimeScale));
  velocity_->setText(QString::fromStdString(f.lblVelocity));
}

// Any answer but yes leaves the store as it is. After a yes the new values are in the store and on
// screen, but reach the setup file only with a later write such as OK.
void CompactForm::cmdParvell_Click() {
  if (!prompts_.AskYesNo(this,
                         QStringLiteral("Do you wish to use the values from Parvell's Rovaradiz study?"),
                         MessageIcon::None))
    return;
  CompactUseParvell(m_.fields.CompactForm);
  Refresh();
}

// The window is hidden before the write starts, so it is closed whatever comes of the write, and
// the settings remain in the store.
void CompactForm::cmdOK_Click() {
  hide();
  RunOrTell(prompts_, this, [this] { UpdateSetupFile(m_, m_.program.AppPath); });
}

}  // namespace zelvane::ui
