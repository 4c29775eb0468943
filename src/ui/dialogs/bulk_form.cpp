/*
 * Lays out the bulk set-up window and connects its boxes and buttons to the model functions in
 * bulk_commands. Values live in the store, not in the widgets: a box stores its entry through its
 * family's callbacks, a button runs its command through Guarded, and RefillFromStore then copies
 * the results back into the window. Both the boxes and the commands act on the store's ShownNode,
 * so showing another node changes what they read and write. During a calculation, ApplyBusy locks
 * everything that could change the column, while the node navigation stays open.
 */
#include "ui/dialogs/bulk_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <vector>

#include "files/text_forms.h"
#include "state/field_rules.h"
#include "state/setting_ranges.h"
#include "ui/dialogs/bulk_commands.h"
#include "ui/dialogs/composition_grid.h"
#include "ui/common/width_give_back.h"

namespace zelvane::ui {

namespace {

// The commands that change the column or its set-up: every command but the
// node navigation.
constexpr const char* kColumnCommands[] = {"Liquidus",      "cmdUniformT",   "cmdUniformBulk",
                                           "NormalizeBulk", "cmdSameAsNext", "cmdSameAsPrevious",
                                           "cmdOK"};

}  // namespace

// The order of the steps matters: the families must exist before their boxes are created in the
// layout, and the boxes before the tab order can chain them. The busy state and the first refill
// come last, because they reach for widgets made earlier.
BulkForm::BulkForm(Model& model, Prompts& prompts, BusyState& busy, LiquidusForm& liquidus, QWidget* parent)
    : QWidget(parent, Qt::Window), m_(model), prompts_(prompts), busy_(busy), liquidus_(liquidus) {
  setObjectName(QStringLiteral("BulkForm"));
  setWindowTitle(QStringLiteral(" Setup Initial Bulk Composition"));
  // No pointer is kept: the watcher is a child of this window, and Qt deletes it with its parent.
  new WidthGiveBack(this);  // a long total widens the dialog only while it is shown
  BulkFormFields& f = m_.fields.BulkForm;

  // --- the three families of boxes
  NumericFieldSpec inputs;
  inputs.emptyText = "0.00";
  inputs.inRange = [this](int i, double v) { return BulkInputInRange(m_, i, v); };
  inputs.refusalNote = [](int i) { return BulkInputRangeNote(i); };
  inputs.set = [this](int i, double v) { BulkStoreInput(m_, i, v); };
  inputs.text = [this](int i, bool refusal) { return BulkInputText(m_, i, refusal); };
  // Refills the whole window, since one entry can change others: a new length alters the step
  // length, and another shown node replaces its temperature, oxides and trace elements.
  inputs.afterStore = [this](int) { RefillFromStore(); };
  tbInput_ = new NumericFamily(std::move(inputs), prompts_, this);

  NumericFieldSpec oxides;
  oxides.emptyText = "0.000";
  oxides.inRange = [](int, double v) { return kCompositionRange.Holds(v); };
  oxides.displayPattern = oxides.restorePattern = "#0.000";
  // ShownNode is read at each call, so the same boxes serve whichever node is shown. The captured
  // fields belong to the model, which has to outlive this window.
  oxides.get = [this, &f](int i) { return m_.col.InputBulkOxide(f.ShownNode, i); };
  oxides.set = [this, &f](int i, double v) {
    m_.col.InputBulkOxide(f.ShownNode, i) = v;
    // The text has to follow the stored value, because BulkUniformComposition spreads the texts;
    // with an old text it would spread the old figure.
    f.txtbxOxBulk(i) = FormatNumber(v, "#0.000");
  };
  oxides.afterStore = [this, &f](int) {
    // Added up afresh from the stored values of the shown node, so the total cannot drift as
    // single entries change.
    double total = 0.0;
    for (int i = 1; i <= kNumOxides; ++i) total += m_.col.InputBulkOxide(f.ShownNode, i);
    f.lblTotal = FormatNumber(total, "fixed");
    lblTotal_->setText(QString::fromStdString(f.lblTotal));
  };
  txtbxOxBulk_ = new NumericFamily(std::move(oxides), prompts_, this);

  NumericFieldSpec traces;
  traces.emptyText = "0.000";
  traces.inRange = [](int, double v) { return kCompositionRange.Holds(v); };
  traces.displayPattern = "fixed";
  // Unlike the oxides, which use one pattern for both, the trace elements have a separate pattern
  // for restoring a value.
  traces.restorePattern = "##.000";
  traces.get = [this, &f](int k) { return m_.col.TraceBulkInit(f.ShownNode, k); };
  traces.set = [this, &f](int k, double v) {
    m_.col.TraceBulkInit(f.ShownNode, k) = v;
    f.txtbxTraceBulk(k) = FormatNumber(v, "fixed");
  };
  txtbxTraceBulk_ = new NumericFamily(std::move(traces), prompts_, this);

  auto* layout = new QVBoxLayout(this);

  // --- node setup, temperature and pressure
  auto* top = new QHBoxLayout;
  auto* nodeFrame = new QGroupBox(QStringLiteral("Node setup"), this);
  auto* ng = new QGridLayout(nodeFrame);
  // The label and box become children of the group box that owns the grid, so the grid must have
  // been created on its frame before this is called.
  auto addInput = [this](QGridLayout* g, int row, int index, const char* label, const char* tooltip) {
    auto* l = new QLabel(QString::fromUtf8(label), g->parentWidget());
    NumericField* box = tbInput_->Create(index, QStringLiteral("tbInput"), g->parentWidget());
    if (tooltip) box->setToolTip(QString::fromUtf8(tooltip));
    l->setBuddy(box);
    g->addWidget(l, row, 0);
    g->addWidget(box, row, 1);
    return box;
  };
  addInput(ng, 0, 1, "Number of nodes", "Number of steps total length will be divided into.");
  addInput(ng, 1, 2, "Total Length (m)", "Total length of system.");
  ng->addWidget(new QLabel(QStringLiteral("Step length (cm)"), nodeFrame), 2, 0);
  lblSteplength_ = new QLabel(nodeFrame);
  lblSteplength_->setObjectName(QStringLiteral("lblSteplength"));
  ng->addWidget(lblSteplength_, 2, 1);
  top->addWidget(nodeFrame);

  // The doubled ampersand shows as a single one; alone it would mark a shortcut letter.
  auto* tFrame = new QGroupBox(QStringLiteral("Temperature && pressure setup"), this);
  auto* tg = new QGridLayout(tFrame);
  addInput(tg, 0, 3, "T (top)", "Initial temperature at top of the system.");
  addInput(tg, 1, 4, "T (bottom)", "Initial temperature at teh bottom of the system.");
  addInput(tg, 2, 5, "Pressure (bars, top)", "Pressure at top of system.");
  auto* note = new QLabel(
      QStringLiteral("Addiitonal thermal properteis can be set in 'Misc. Setup' window. "), tFrame);
  note->setWordWrap(true);
  tg->addWidget(note, 3, 0, 1, 2);
  Liquidus_ =
      MakeButton(tFrame, "Liquidus", "Find &Liquidus T", "Compute liquidus temperature of displayed node");
  cmdHalt_ = MakeButton(tFrame, "cmdHalt", "&Halt", "Stop Calculation of Liquidus temperature.");
  // Enabled only while Liquidus_Click runs. It is missing from kColumnCommands on purpose, as
  // ApplyBusy would otherwise disable it during a calculation.
  cmdHalt_->setEnabled(false);
  auto* cmdUniformT =
      MakeButton(tFrame, "cmdUniformT", "Make uniform &T gradient",
                 "Set a unifrom temperature gradient betowen T(top) and T(bottom) for all interior "
                 "nodes.");
  tg->addWidget(Liquidus_, 0, 2);
  tg->addWidget(cmdHalt_, 1, 2);
  tg->addWidget(cmdUniformT, 2, 2);
  top->addWidget(tFrame, 1);
  layout->addLayout(top);

  // --- the shown node
  auto* nodeRow = new QGridLayout;
  auto* nodeLabel = new QLabel(QStringLiteral("Node"), this);
  auto* nodeBox = tbInput_->Create(6, QStringLiteral("tbInput"), this);
  nodeLabel->setBuddy(nodeBox);
  auto* tLabel = new QLabel(QStringLiteral("Temperature"), this);
  auto* tBox = tbInput_->Create(0, QStringLiteral("tbInput"), this);
  tLabel->setBuddy(tBox);
  auto* cmdPrevious = MakeButton(this, "cmdPrevious", "<< &Previous node", "View previous node.");
  auto* cmdNextNode = MakeButton(this, "cmdNextNode", "Ne&xt node >>", "View next node.");
  nodeRow->addWidget(nodeLabel, 0, 0);
  nodeRow->addWidget(nodeBox, 0, 1);
  nodeRow->addWidget(tLabel, 0, 2);
  nodeRow->addWidget(tBox, 0, 3);
  nodeRow->addWidget(cmdPrevious, 0, 4);
  nodeRow->addWidget(cmdNextNode, 0, 5);
  layout->addLayout(nodeRow);
  tbInput_->SetNextAfterLast(tbInput_, 1);

  // --- bulk oxides
  lblTotal_ = new QLabel(this);
  lblTotal_->setObjectName(QStringLiteral("lblTotal"));
  const OxideGrid oxGrid = MakeOxideGrid(this, QStringLiteral("Bulk Oxide Wts."), *txtbxOxBulk_,
                                         QStringLiteral("txtbxOxBulk"), lblTotal_, "NormalizeBulk");
  // Box 1 is created by MakeOxideGrid, so the tooltip can be set only after that call.
  txtbxOxBulk_->Box(1)->setToolTip(QStringLiteral("SiO2 permissible values: 30 to 80"));
  QPushButton* normalize = oxGrid.normalize;
  layout->addWidget(oxGrid.frame);
  txtbxOxBulk_->SetNextAfterLast(txtbxTraceBulk_, 1);

  // --- bulk trace elements
  layout->addWidget(new QLabel(QStringLiteral("Bulk Trace Conc.:"), this));
  layout->addLayout(MakeTraceGrid(this, *txtbxTraceBulk_, QStringLiteral("txtbxTraceBulk"), LabelTrace_));
  // Closes a ring: the last oxide leads to the first trace element, and the last trace element
  // back to the first oxide.
  txtbxTraceBulk_->SetNextAfterLast(txtbxOxBulk_, 1);

  // --- copies and OK
  auto* buttons = new QHBoxLayout;
  auto* cmdSameAsNext = MakeButton(this, "cmdSameAsNext", "Make bulk sa&me as next node");
  auto* cmdSameAsPrevious = MakeButton(this, "cmdSameAsPrevious", "Make bulk &same as previous node",
                                       "Copies values from previous node to current node.");
  auto* cmdUniformBulk = MakeButton(this, "cmdUniformBulk", "Make &uniform bulk comp.",
                                    "Make all nodes the same bulk composition as current node.");
  cmdOK_ = MakeButton(this, "cmdOK", "&OK");
  buttons->addWidget(cmdSameAsNext);
  buttons->addWidget(cmdSameAsPrevious);
  buttons->addWidget(cmdUniformBulk);
  buttons->addStretch(1);
  buttons->addWidget(cmdOK_);
  layout->addLayout(buttons);

  pboxStatus_ = new PictureBox(this);
  pboxStatus_->setObjectName(QStringLiteral("pboxStatus"));
  layout->addWidget(pboxStatus_);

  connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(Liquidus_, &QPushButton::clicked, this, [this] { Liquidus_Click(); });
  connect(cmdUniformT, &QPushButton::clicked, this, [this] { cmdUniformT_Click(); });
  connect(cmdUniformBulk, &QPushButton::clicked, this, [this] { cmdUniformBulk_Click(); });
  connect(normalize, &QPushButton::clicked, this, [this] { NormalizeBulk_Click(); });
  connect(cmdNextNode, &QPushButton::clicked, this, [this] { cmdNextNode_Click(); });
  connect(cmdPrevious, &QPushButton::clicked, this, [this] { cmdPrevious_Click(); });
  connect(cmdSameAsNext, &QPushButton::clicked, this, [this] { cmdSameAsNext_Click(); });
  connect(cmdSameAsPrevious, &QPushButton::clicked, this, [this] { cmdSameAsPrevious_Click(); });

  // Tab follows the moves of Enter: the column fields from the shown node's
  // temperature (whose Enter leads to the node count) to the shown node, the
  // oxides, then the trace elements; then the buttons as they stand.
  std::vector<QWidget*> tabOrder;
  // This family counts from 0, the two below from 1.
  for (int i = 0; i <= 6; ++i) tabOrder.push_back(tbInput_->Box(i));
  for (int i = 1; i <= kNumOxides; ++i) tabOrder.push_back(txtbxOxBulk_->Box(i));
  for (int k = 1; k <= kNumTrace; ++k) tabOrder.push_back(txtbxTraceBulk_->Box(k));
  for (QWidget* b :
       std::initializer_list<QWidget*>{Liquidus_, cmdHalt_, cmdUniformT, cmdPrevious, cmdNextNode, normalize,
                                       cmdSameAsNext, cmdSameAsPrevious, cmdUniformBulk, cmdOK_})
    tabOrder.push_back(b);
  ChainTabOrder(tabOrder);

  // No default button: Enter stays in the boxes, and clicks a button that has
  // the focus (as in the main window); Esc clicks OK.
  DialogKeys::Install(this, nullptr, cmdOK_);
  busy_.Listen([this](Calculation) { ApplyBusy(); });
  // Called directly as well, so that a window built during a calculation starts with the right
  // boxes locked.
  ApplyBusy();
  RefillFromStore();
}

// Looks the button up by its object name among all descendants, including those in group boxes. It
// returns null when no button has that name, so callers test the result.
QPushButton* BulkForm::Button(const char* name) const {
  return findChild<QPushButton*>(QString::fromUtf8(name));
}

// Refills first, so the window does not open with texts from before a change made elsewhere.
// Raising and activating bring it forward if it is already open behind another window.
void BulkForm::ShowDialog() {
  RefillFromStore();
  show();
  raise();
  activateWindow();
}

// The two labels are copied from the store's texts and not recomputed here, so a command has to
// update those texts before this runs.
void BulkForm::RefillFromStore() {
  const BulkFormFields& f = m_.fields.BulkForm;
  tbInput_->Refill();
  txtbxOxBulk_->Refill();
  txtbxTraceBulk_->Refill();
  lblSteplength_->setText(QString::fromStdString(f.lblSteplength));
  lblTotal_->setText(QString::fromStdString(f.lblTotal));
  ShowTraceSymbols(LabelTrace_, m_.db.phases.TraceSymbol);
}

void BulkForm::ShowStatus(const std::string& text) {
  // Cleared first, so that the new text replaces the old one.
  pboxStatus_->Cls();
  pboxStatus_->Print(QString::fromStdString(text));
}

// Commands change the store and not the widgets, so the refill after each one is what makes its
// result visible.
void BulkForm::Guarded(const std::function<void()>& command) {
  RunOrTell(prompts_, this, command);
  RefillFromStore();
}

void BulkForm::ApplyBusy() {
  // While a calculation goes on it reads the column and its set-up (the
  // initial state reads the set-up node by node), so nothing may change them;
  // only another node can be shown.
  const bool idle = !busy_.Busy();
  // Stops at 5 because box 6, the shown node, must stay usable during a calculation.
  for (int i = 0; i <= 5; ++i)
    if (NumericField* box = tbInput_->Box(i)) box->setEnabled(idle);
  for (NumericFamily* family : {txtbxOxBulk_, txtbxTraceBulk_})
    for (int i = 1; i <= (family == txtbxOxBulk_ ? kNumOxides : kNumTrace); ++i)
      if (NumericField* box = family->Box(i)) box->setEnabled(idle);
  // The names must match the object names given in the constructor; a name without a button is
  // skipped, and that button would stay enabled.
  for (const char* name : kColumnCommands)
    if (QPushButton* b = Button(name)) b->setEnabled(idle);
}

void BulkForm::cmdOK_Click() {
  if (busy_.Busy()) return;
  // Stays false unless BulkOK reports success, so the window closes only over saved data. The
  // status is shown in either case, as BulkOK also names the node at which it stopped.
  bool saved = false;
  Guarded([&] {
    std::string status;
    saved = BulkOK(m_, Folder(), status);
    if (!status.empty()) ShowStatus(status);
  });
  if (saved) hide();
}

void BulkForm::Liquidus_Click() {
  if (busy_.Busy()) return;
  // The search runs inside Guarded, before control returns here, so Halt is enabled exactly around
  // it.
  cmdHalt_->setEnabled(true);
  Guarded([&] {
    // The returned status is not needed: BulkFindLiquidus has already shown it through the second
    // callback, once before the search and once after it.
    BulkFindLiquidus(
        m_,
        [this](const Array1<double>& ox, double T, double P) { return liquidus_.Find_Liquidus(ox, T, P); },
        [this](const std::string& s) { ShowStatus(s); });
  });
  cmdHalt_->setEnabled(false);
}

void BulkForm::cmdUniformT_Click() {
  if (busy_.Busy()) return;
  // This command returns no text, so the status line keeps what it showed.
  Guarded([&] { BulkUniformGradient(m_); });
}

void BulkForm::cmdUniformBulk_Click() {
  if (busy_.Busy()) return;
  Guarded([&] {
    const std::string s = BulkUniformComposition(m_);
    // An empty text means the command was refused with a message; the status line is then left
    // alone.
    if (!s.empty()) ShowStatus(s);
  });
}

void BulkForm::NormalizeBulk_Click() {
  if (busy_.Busy()) return;
  Guarded([&] { BulkNormalize(m_); });
}

void BulkForm::cmdNextNode_Click() {
  // Has no busy check, unlike the column commands: it moves only the shown node and leaves the
  // column data a calculation reads unchanged.
  Guarded([&] { BulkNextNode(m_); });
}

void BulkForm::cmdPrevious_Click() {
  Guarded([&] { BulkPreviousNode(m_); });
}

void BulkForm::cmdSameAsNext_Click() {
  if (busy_.Busy()) return;
  Guarded([&] {
    const std::string s = BulkSameAsNext(m_);
    if (!s.empty()) ShowStatus(s);
  });
}

void BulkForm::cmdSameAsPrevious_Click() {
  if (busy_.Busy()) return;
  // The copy changes the column's set-up, so it waits for any calculation to end.
  Guarded([&] {
    const std::string s = BulkSameAsPrevious(m_);
    if (!s.empty()) ShowStatus(s);
  });
}

}  // namespace zelvane::ui
