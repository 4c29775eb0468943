/*
 * Builds the node window and connects its boxes and buttons to a ViewNodeEditor, which does the
 * reading, checking and storing. A typed value passes from its box family through a spec into the
 * editor and the column; the result comes back as text when Refresh() copies a fresh ViewNodeShown
 * into the widgets. Refresh() touches nearly all the widgets, so the constructor calls it only
 * after creating them. The busy state decides whether a liquid may be evaluated, both when a
 * button is clicked and when Normalize is enabled.
 */
#include "ui/dialogs/view_node_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "driver/view_node.h"
#include "files/text_forms.h"

namespace zelvane::ui {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
// The degree sign is given as UTF-8 bytes. The literal is split after it because C is a hex digit
// and would otherwise be read as part of the escape.
const char* const kMiscLabels[10] = {"Node",
                                     "T (\xC2\xB0"
                                     "C)",
                                     "P (bar)",
                                     "S (liquid)",
                                     "S (solid)",
                                     "Density (liq)",
                                     "Density (solid)",
                                     "F(liquid)",
                                     "S (gas)",
                                     "Density (gas)"};
// Entry 0 is a filler, so that the index equals the species number, which starts at 1.
const char* const kGasNames[7] = {"", "H2O", "CO2", "H2S", "SO2", "CO", "CH4"};
// Enter in the node box checks it and leaves the focus there.
class NodeBoxEnter : public QObject {
 public:
  // The box is the filter's parent as well, so Qt deletes the filter along with it and box_ cannot
  // dangle.
  explicit NodeBoxEnter(NumericField* box) : QObject(box), box_(box) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Key_Return is the main key and Key_Enter the one on the keypad; both have to be tested.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        box_->CommitEdit();
        // Swallows the key. Qt runs the filter installed last first, so filters put on the box
        // earlier do not see Enter and cannot move the focus on.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  NumericField* box_;
};

}  // namespace

// Qt::Window makes this a window of its own even when it has a parent. The families are created
// first, then the boxes they make are laid out, and the Enter and Tab orders follow once the boxes
// exist.
ViewNodeForm::ViewNodeForm(Model& model, Prompts& prompts, BusyState& busy, QWidget* parent)
    : QWidget(parent, Qt::Window), m_(model), prompts_(prompts), busy_(busy), editor_(model) {
  setObjectName(QStringLiteral("ViewNodeForm"));
  setWindowTitle(QStringLiteral(" View Node"));

  // The node box refreshes the window itself; the others store and update totals.
  NumericFieldSpec miscSpec;
  // r is declared outside the guarded call, so a default result is still returned if the check is
  // cut short by an exception.
  miscSpec.check = [this](int i, const std::string& t) {
    NumericCheck r;
    Guard([&] { r = editor_.CheckMisc(i, t); });
    return r;
  };
  misc_ = new NumericFamily(std::move(miscSpec), prompts_, this);
  NumericFieldSpec ox = editor_.OxideSpec();
  // oxideTotal_ is created further down; the callback can name it already because it runs only
  // after a value has been stored.
  ox.afterStore = [this](int) {
    oxideTotal_->setText(Q(FormatNumber(editor_.ShownOxideTotal(), "###.000")));
  };
  oxide_ = new NumericFamily(std::move(ox), prompts_, this);
  trace_ = new NumericFamily(editor_.TraceSpec(), prompts_, this);
  NumericFieldSpec gs = editor_.GasSpec();
  // A gas mass affects the gas total and, in the gas view, the oxides derived from it, so the
  // whole window is read again.
  gs.afterStore = [this](int) { Refresh(); };
  gas_ = new NumericFamily(std::move(gs), prompts_, this);
  NumericFieldSpec ps;
  ps.check = [this](int i, const std::string& t) {
    // The family counts downwards from the top box: index 0 is slot 10, index 7 is slot 3 and
    // index 10 is the gas mass. Enter thus follows the column as it appears on screen.
    NumericCheck r = editor_.CheckPhase(10 - i, t);
    // A refused entry has changed nothing in the model, so only an accepted one needs new totals.
    if (r.accepted) Refresh();
    return r;
  };
  phase_ = new NumericFamily(std::move(ps), prompts_, this);

  // Node state.
  auto* state = new QGridLayout;
  for (int i = 0; i < 10; ++i) {
    state->addWidget(new QLabel(QString::fromUtf8(kMiscLabels[i]), this), i, 0);
    auto* b = misc_->Create(i, QStringLiteral("tbMisc"), this);
    b->setMinimumWidth(80);
    state->addWidget(b, i, 1);
  }
  auto* viewBox = new QGroupBox(this);
  auto* vl = new QHBoxLayout(viewBox);
  // These captions and the names below must keep the order of NodeView, because the position is
  // cast to the enum when a button is clicked.
  const char* viewCaptions[4] = {"&Bulk", "&Liquid", "&Solid", "&Gas"};
  const char* viewNames[4] = {"optBulk", "optLiquid", "optSolid", "optGas"};
  for (int v = 0; v < 4; ++v) {
    auto* b = new QRadioButton(QString::fromLatin1(viewCaptions[v]), viewBox);
    b->setObjectName(QString::fromLatin1(viewNames[v]));
    views_[static_cast<std::size_t>(v)] = b;
    vl->addWidget(b);
    // clicked, unlike toggled, does not fire for setChecked or for the button being switched off,
    // so one choice gives one update. The view is set before UpdateViewNode, whose refresh reads
    // it.
    connect(b, &QRadioButton::clicked, this, [this, v] {
      editor_.view = static_cast<NodeView>(v);
      Guard([this] { UpdateViewNode(m_); });
    });
  }
  // Matches the editor's initial view, which is Bulk.
  views_[0]->setChecked(true);
  state->addWidget(viewBox, 10, 0, 1, 2);

  // Oxides and trace elements.
  auto* oxides = new QGridLayout;
  for (int i = 1; i <= kNumOxides; ++i) {
    // The labels stay blank if the oxide names are not loaded when the window is built; Refresh()
    // does not set them later.
    oxides->addWidget(
        new QLabel(Q(m_.db.species.OxideName.Empty() ? std::string() : m_.db.species.OxideName(i)), this),
        i - 1, 0);
    auto* b = oxide_->Create(i, QStringLiteral("txtbxOxBulk"), this);
    b->setMinimumWidth(70);
    oxides->addWidget(b, i - 1, 1);
  }
  Oxide(1)->setToolTip(QStringLiteral("SiO2 permissible values: 30 to 80"));
  oxideTotal_ = new QLabel(this);
  oxideTotal_->setObjectName(QStringLiteral("lblBulkTotal"));
  oxides->addWidget(new QLabel(QStringLiteral("Total"), this), kNumOxides, 0);
  oxides->addWidget(oxideTotal_, kNumOxides, 1);

  auto* traceBox = new QGroupBox(QStringLiteral("Trace Conc.:"), this);
  auto* tg = new QGridLayout(traceBox);
  for (int i = 1; i <= kNumTrace; ++i) {
    // Fills columns of ten from top to bottom, each taking two grid columns for label and box.
    // Element 23 lands in column 2, row 2, so its label is in grid column 4 and its box in 5.
    const int col = (i - 1) / 10, row = (i - 1) % 10;
    auto* l = new QLabel(traceBox);
    l->setObjectName(QStringLiteral("LabelTrace(%1)").arg(i));
    traceLabel_[static_cast<std::size_t>(i)] = l;
    auto* b = trace_->Create(i, QStringLiteral("txtbxTraceBulk"), traceBox);
    b->setMinimumWidth(60);
    tg->addWidget(l, row, 2 * col);
    tg->addWidget(b, row, 2 * col + 1);
  }

  // Phases (slot 10 at the top, the gas mass at the bottom) and gas species.
  auto* phaseBox = new QGroupBox(QStringLiteral("Phase Mass Percent:"), this);
  auto* pg = new QGridLayout(phaseBox);
  for (int j = 10; j >= 0; --j) {
    // Only the gas label gets its text here; the slot labels depend on the node and are set by
    // Refresh().
    auto* l = new QLabel(j == 0 ? QStringLiteral("Gas") : QString(), phaseBox);
    l->setObjectName(QStringLiteral("lblPhase(%1)").arg(j));
    phaseLabel_[static_cast<std::size_t>(j)] = l;
    auto* b = phase_->Create(10 - j, QStringLiteral("txtbxPhase"), phaseBox);
    // Names the box by its slot instead of its family index, so the box created with index 7 is
    // found as txtbxPhase(3).
    b->setObjectName(QStringLiteral("txtbxPhase(%1)").arg(j));
    b->setMinimumWidth(70);
    pg->addWidget(l, 10 - j, 0);
    pg->addWidget(b, 10 - j, 1);
  }
  phaseTotal_ = new QLabel(phaseBox);
  phaseTotal_->setObjectName(QStringLiteral("lblPhaseTotal"));
  pg->addWidget(new QLabel(QStringLiteral("Total"), phaseBox), 11, 0);
  pg->addWidget(phaseTotal_, 11, 1);

  auto* gasBox = new QGroupBox(QStringLiteral("Gas composition:"), this);
  auto* gg = new QGridLayout(gasBox);
  // All six species get a box whatever the gas model; Refresh() disables the last three when only
  // three are present.
  for (int k = 1; k <= 6; ++k) {
    auto* l = new QLabel(QString::fromLatin1(kGasNames[k]), gasBox);
    gasLabel_[static_cast<std::size_t>(k)] = l;
    auto* b = gas_->Create(k, QStringLiteral("tbGas"), gasBox);
    b->setMinimumWidth(70);
    gg->addWidget(l, k - 1, 0);
    gg->addWidget(b, k - 1, 1);
  }
  gasTotal_ = new QLabel(gasBox);
  gasTotal_->setObjectName(QStringLiteral("lblGasTotal"));
  gg->addWidget(new QLabel(QStringLiteral("Total"), gasBox), 6, 0);
  gg->addWidget(gasTotal_, 6, 1);

  // Enter order between the families.
  Misc(0)->installEventFilter(new NodeBoxEnter(Misc(0)));
  // Enter runs from the node state to the oxides, on to the trace elements and back to the oxides.
  // The gas and phase families also lead back to the first oxide.
  misc_->SetNextAfterLast(oxide_, 1);
  oxide_->SetNextAfterLast(trace_, 1);
  trace_->SetNextAfterLast(oxide_, 1);
  gas_->SetNextAfterLast(oxide_, 1);
  phase_->SetNextAfterLast(oxide_, 1);

  // Buttons.
  auto button = [this](const char* caption, const char* name) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  auto* previous = button("<< &Previous node", "cmdPrevious");
  auto* next = button("Ne&xt node >>", "cmdNextNode");
  auto* ok = button("&OK", "cmdOK");
  normalize_ = button("&Normalize", "cmdNormalize");
  normalize_->setToolTip(QStringLiteral("Normalize oxide wts. to 100.00"));
  interpolate_ = button("&Interpolate", "cmdInterpolate");
  useNext_ = button("&Use next", "cmdUseNext");
  usePrevious_ = button("Use pre&v.", "cmdUsePrevious");
  // The busy state is asked at the click, not when the connection is made. During a calculation
  // paging still works, but a shown liquid is not normalised on the way.
  connect(previous, &QPushButton::clicked, this,
          [this] { Guard([this] { editor_.Previous(!busy_.Busy()); }); });
  connect(next, &QPushButton::clicked, this, [this] { Guard([this] { editor_.Next(!busy_.Busy()); }); });
  connect(ok, &QPushButton::clicked, this, [this] { hide(); });
  connect(normalize_, &QPushButton::clicked, this,
          [this] { Guard([this] { editor_.Recalc(!busy_.Busy()); }); });
  // The repair buttons pass the text of the node box as it stands, and the editor makes that node
  // the viewed one if it is valid.
  connect(interpolate_, &QPushButton::clicked, this,
          [this] { Guard([this] { editor_.Interpolate(Misc(0)->text().toStdString()); }); });
  connect(useNext_, &QPushButton::clicked, this,
          [this] { Guard([this] { editor_.UseNext(Misc(0)->text().toStdString()); }); });
  connect(usePrevious_, &QPushButton::clicked, this,
          [this] { Guard([this] { editor_.UsePrevious(Misc(0)->text().toStdString()); }); });
  // The start or end of a calculation changes whether a liquid may be normalised, so the button
  // state has to be worked out again.
  busy_.Listen([this](Calculation) { Refresh(); });

  auto* left = new QVBoxLayout;
  left->addLayout(state);
  left->addStretch();
  auto* middle = new QVBoxLayout;
  middle->addLayout(oxides);
  middle->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(phaseBox);
  right->addWidget(gasBox);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(middle);
  columns->addWidget(traceBox, 1);
  columns->addLayout(right);
  auto* buttons = new QHBoxLayout;
  for (auto* b : {previous, next, normalize_, interpolate_, useNext_, usePrevious_}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addLayout(buttons);

  // Tab follows the boxes' Enter order: node state, oxides, trace elements,
  // then the phase column downwards to the gas mass and the gas species; then
  // the view options and the buttons as they stand, OK last.
  QList<QWidget*> tab;
  for (int i = 0; i < 10; ++i) tab << Misc(i);
  for (int i = 1; i <= kNumOxides; ++i) tab << Oxide(i);
  for (int i = 1; i <= kNumTrace; ++i) tab << Trace(i);
  for (int j = kNumSlots; j >= 0; --j) tab << Phase(j);
  for (int k = 1; k <= 6; ++k) tab << Gas(k);
  for (QRadioButton* v : views_) tab << v;
  tab << previous << next << normalize_ << interpolate_ << useNext_ << usePrevious_ << ok;
  // Each call places one widget directly after the one before it, so the pairs must be linked from
  // front to back to form a single chain.
  for (qsizetype i = 1; i < tab.size(); ++i) setTabOrder(tab[i - 1], tab[i]);

  // Without a default button Enter stays with the focused control: on a
  // button it clicks that button; Esc clicks OK.
  DialogKeys::Install(this, nullptr, ok);
  Refresh();
}

// Finds a button by its object name, such as cmdNextNode, and returns null if there is none of
// that name.
QPushButton* ViewNodeForm::Button(const char* name) const {
  return findChild<QPushButton*>(QString::fromLatin1(name));
}

// Button and view actions go through here because they can throw, as Recalc does without a gibbs
// function, and an exception must not leave a Qt slot.
void ViewNodeForm::Guard(const std::function<void()>& f) { RunOrTell(prompts_, this, f); }

void ViewNodeForm::Refresh() {
  // The model refreshes the viewer in the middle of its steps: nothing may
  // escape from here into them.
  ViewNodeShown s;
  try {
    s = editor_.Show();
  } catch (const std::exception&) {
    // Show() fills a local first, so a failure leaves the widgets with their former contents
    // rather than half updated.
    return;
  }
  interpolate_->setText(Q(s.interpolateCaption));
  usePrevious_->setEnabled(s.usePrevious);
  useNext_->setEnabled(s.useNext);
  for (int k = 4; k <= 6; ++k) {
    const bool on = s.gasSpecies != 3;
    gasLabel_[static_cast<std::size_t>(k)]->setEnabled(on);
    Gas(k)->setEnabled(on);
  }
  for (int i = 0; i < 10; ++i) Misc(i)->setText(Q(s.misc[static_cast<std::size_t>(i)]));
  for (int i = 1; i <= kNumOxides; ++i) {
    Oxide(i)->setText(Q(s.oxide[static_cast<std::size_t>(i)]));
    Oxide(i)->setEnabled(s.compositionEnabled);
    Oxide(i)->setReadOnly(s.compositionReadOnly);
  }
  oxideTotal_->setText(Q(s.oxideTotal));
  // A liquid has to be evaluated in the workspace the model shares, so its button is off during a
  // calculation. A solid is merely scaled and may be normalised at any time.
  normalize_->setEnabled(s.normalizeEnabled && !(editor_.view == NodeView::Liquid && busy_.Busy()));
  for (int i = 1; i <= kNumTrace; ++i) {
    const auto I = static_cast<std::size_t>(i);
    Trace(i)->setText(Q(s.trace[I]));
    Trace(i)->setEnabled(s.compositionEnabled);
    Trace(i)->setReadOnly(s.compositionReadOnly);
    traceLabel_[I]->setText(Q(s.traceLabel[I]));
  }
  Phase(0)->setText(Q(s.gasMass));
  for (int j = 1; j <= kNumSlots; ++j) {
    const auto J = static_cast<std::size_t>(j);
    // A free slot hides its box and empties its label, while the slot keeps its row in the grid.
    Phase(j)->setVisible(s.slotShown[J]);
    Phase(j)->setText(Q(s.slotMass[J]));
    phaseLabel_[J]->setText(Q(s.slotLabel[J]));
    // The label is empty for a free slot: name the box by its slot as well.
    const QString phase = Q(s.slotLabel[J]).trimmed();
    Phase(j)->setAccessibleName(phase.isEmpty() ? QStringLiteral("Phase slot %1 (free)").arg(j)
                                                : QStringLiteral("%1 (phase slot %2)").arg(phase).arg(j));
  }
  // Species the node does not have come as empty strings, which clears values left from an earlier
  // refresh.
  for (int k = 1; k <= 6; ++k) Gas(k)->setText(Q(s.gas[static_cast<std::size_t>(k)]));
  gasTotal_->setText(Q(s.gasTotal));
  phaseTotal_->setText(Q(s.phaseTotal));
}

}  // namespace zelvane::ui
