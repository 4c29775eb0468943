/*
 * Binds the graph controls to the main form's field store and redraws the four panes from it. User
 * input goes into the store first; PlotResults then has the plotter compute from the model and
 * shows the limits and tick label found in the store afterwards. RefreshSelections merely shows
 * the store and computes nothing. Limit boxes 1 to 4 hold the minimum and 5 to 8 the maximum of
 * panes 1 to 4. The panes keep pointers into plotter_, so it has to live as long as they paint.
 */
#include "ui/mainwindow/graph_panel.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "files/text_forms.h"

namespace zelvane::ui {
namespace {

// Boxes i and i + 4 belong to pane i, so both box 3 and box 7 give pane 3.
int PaneOf(int index) { return index > 4 ? index - 4 : index; }

}  // namespace

int LimitBoxMinimumWidth(const QLineEdit& box) {
  const QFontMetrics fm = box.fontMetrics();
  int text = 0;
  for (const char* widest : {"-8.88E-88", "-8888.88"})
    text = std::max(text, fm.horizontalAdvance(QString::fromLatin1(widest)));
  QStyleOptionFrame opt;
  opt.initFrom(&box);
  opt.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &box);
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  const QMargins margins = box.textMargins();
  // The line edit keeps 2 px beside its text on each side, and room for the
  // cursor after it.
  const QSize contents(text + 2 * 2 + margins.left() + margins.right() + 1, fm.height());
  // The style adds its frame to the contents: a 60 pixel text without margins asks for 60 + 4 + 1
  // = 65 pixels before the frame.
  return box.style()->sizeFromContents(QStyle::CT_LineEdit, &opt, contents, &box).width();
}

GraphPanel::GraphPanel(Model& model, Prompts& prompts, QWidget* parent)
    : QWidget(parent), m_(model), prompts_(prompts) {
  setObjectName(QStringLiteral("GraphArea"));
  MainFormFields& f = m_.fields.MainForm;

  NumericFieldSpec spec;
  // Stored text that does not parse as a number reads as 0.0.
  spec.get = [this](int i) { return ParseNumber(m_.fields.MainForm.tbInput(i)).value_or(0.0); };
  spec.set = [this](int i, double v) {
    // The size of the value decides its form: 0.05 and -0.05 are written as scientific, 0.1 and 0
    // as fixed.
    m_.fields.MainForm.tbInput(i) = FormatNumber(v, std::fabs(v) < 0.1 && v != 0.0 ? "scientific" : "fixed");
  };
  spec.text = [this](int i, bool refusal) {
    // A refusal overwrites the stored text with 0.00 as well as returning it, so that the store
    // and the returned text agree.
    return refusal ? (m_.fields.MainForm.tbInput(i) = "0.00") : m_.fields.MainForm.tbInput(i);
  };
  // Enter leads from a minimum box to the maximum of the same pane, from 2 to 6 for instance; a
  // maximum box gives 0.
  spec.enterTarget = [](int i) { return i <= 4 ? i + 4 : 0; };
  spec.afterCheck = [this](int i) {
    // PaneOf turns box 6 into pane 2 to find the autoscale state that governs it. With autoscale
    // checked, an edited limit starts no redraw here.
    if (m_.fields.MainForm.chkAutoScale(PaneOf(i)) != kChecked) PlotResults();
  };
  limits_ = new NumericFamily(std::move(spec), prompts_, this);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  for (int i = 1; i <= 4; ++i) {
    auto* column = new QVBoxLayout;
    auto* select = new QComboBox;
    select->setObjectName(QStringLiteral("GraphSelect(%1)").arg(i));
    select->setEditable(true);
    // Pressing Enter must not add typed text to the list; the text is taken up when the box loses
    // the focus.
    select->setInsertPolicy(QComboBox::NoInsert);
    select->setToolTip(QStringLiteral(" Select a system property to plot "));
    select->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    select->setMinimumContentsLength(12);
    select->installEventFilter(this);
    graphSelect_[i - 1] = select;
    column->addWidget(select);

    auto* pane = new GraphPane;
    pane->setObjectName(QStringLiteral("Graph%1").arg(i));
    pane->setAccessibleName(QStringLiteral("Graph %1").arg(i));
    pane->setMinimumSize(120, 200);
    pane->mouseMoved = [this, i](double x, double y) { ShowReadout(i, x, y); };
    panes_[i - 1] = pane;
    column->addWidget(pane, 1);

    auto* under = new QHBoxLayout;
    for (int index : {i, i + 4}) {
      NumericField* box = limits_->Create(index, QStringLiteral("tbInput"));
      box->setMinimumWidth(LimitBoxMinimumWidth(*box));
      box->setAccessibleName(index == i ? QStringLiteral("Graph %1 axis minimum").arg(i)
                                        : QStringLiteral("Graph %1 axis maximum").arg(i));
      under->addWidget(box, 1);
    }
    auto* autoscale = new QCheckBox(i == 2 ? QStringLiteral("AutoScale") : QStringLiteral("Autoscale"));
    autoscale->setObjectName(QStringLiteral("chkAutoScale(%1)").arg(i));
    autoscale->setToolTip(QStringLiteral(" When checked, graph scale is set automatically "));
    autoscale->setChecked(f.chkAutoScale(i) == kChecked);
    // clicked is sent for user clicks but not for setChecked, so RefreshSelections can set this
    // box without writing to the store or starting a redraw.
    connect(autoscale, &QCheckBox::clicked, this, [this, i](bool on) {
      m_.fields.MainForm.chkAutoScale(i) = on ? kChecked : kUnchecked;
      PlotResults();
    });
    autoScale_[i - 1] = autoscale;
    under->addWidget(autoscale);
    column->addLayout(under);
    row->addLayout(column, 1);
  }
  v->addLayout(row, 1);

  auto* shared = new QHBoxLayout;
  auto* oxideLabel = new QLabel(QStringLiteral("Selected Oxide"));
  comboOxideSelect_ = new QComboBox;
  comboOxideSelect_->setObjectName(QStringLiteral("comboOxideSelect"));
  comboOxideSelect_->setToolTip(QStringLiteral(" Selected major component oxide will apper on plot "));
  auto* traceLabel = new QLabel(QStringLiteral("Selected Trace"));
  comboTraceSelect_ = new QComboBox;
  comboTraceSelect_->setObjectName(QStringLiteral("comboTraceSelect"));
  comboTraceSelect_->setToolTip(QStringLiteral(" Slected trace element will appear on plot "));
  for (QComboBox* c : {comboOxideSelect_, comboTraceSelect_}) {
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->installEventFilter(this);
  }
  auto* tickCaption = new QLabel(QStringLiteral("Tick mark:"));
  tickCaption->setToolTip(
      QStringLiteral(" Spacing between tick makes on graph (note: very bottom is node 1)"));
  lblTick_ = new QLabel(QString::fromStdString(f.lblTick));
  lblTick_->setObjectName(QStringLiteral("lblTick"));
  lblTick_->setMinimumWidth(60);
  shared->addWidget(oxideLabel);
  shared->addWidget(comboOxideSelect_);
  shared->addSpacing(12);
  shared->addWidget(traceLabel);
  shared->addWidget(comboTraceSelect_);
  shared->addSpacing(12);
  shared->addWidget(tickCaption);
  shared->addWidget(lblTick_);
  shared->addStretch(1);
  v->addLayout(shared);
}

bool GraphPanel::ValidateScaleInput(int index, int key) { return limits_->Check(index, key); }

void GraphPanel::PlotResults() {
  MainFormFields& f = m_.fields.MainForm;
  // The redraw reads the limit boxes as they stand, typing included; a text
  // that is not a number gives the last good limit.
  for (int i = 1; i <= 8; ++i)
    if (NumericField* box = limits_->Box(i)) f.tbInput(i) = box->text().toStdString();
  // When the plotter returns false, the panes, limit boxes and tick label stay as they were,
  // although the typed limits are already in the store.
  if (!plotter_.PlotResults(m_)) return;
  for (int i = 1; i <= 4; ++i) panes_[i - 1]->SetDisplay(&plotter_.Pane(i));
  limits_->Refill();
  lblTick_->setText(QString::fromStdString(f.lblTick));
}

void GraphPanel::RefreshSelections() {
  const MainFormFields& f = m_.fields.MainForm;
  // A control the user is typing into keeps its text: it acts when it loses
  // the focus.
  auto show = [](QComboBox* c, const std::string& text) {
    if (c->hasFocus()) return;
    const QString t = QString::fromStdString(text);
    // The match is exact and case-sensitive. Text missing from the list, which an editable box
    // allows, is shown as typed text instead of being dropped.
    const int at = c->findText(t);
    if (at >= 0)
      c->setCurrentIndex(at);
    else
      c->setEditText(t);
  };
  for (int i = 1; i <= 4; ++i) {
    show(graphSelect_[i - 1], f.GraphSelect(i));
    autoScale_[i - 1]->setChecked(f.chkAutoScale(i) == kChecked);
  }
  show(comboOxideSelect_, f.comboOxideSelect);
  show(comboTraceSelect_, f.comboTraceSelect);
  for (int i = 1; i <= 8; ++i)
    if (NumericField* box = limits_->Box(i); box && !box->hasFocus())
      box->setText(QString::fromStdString(f.tbInput(i)));
  lblTick_->setText(QString::fromStdString(f.lblTick));
}

bool GraphPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    auto* box = qobject_cast<QComboBox*>(watched);
    // Opening the drop-down list or switching to another window also takes the focus away, but the
    // user has not finished with the selector then, so neither counts as a choice.
    if (box && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      SelectorLostFocus(box);
  }
  // The base class returns false, so the combo box still receives its own FocusOut event.
  return QWidget::eventFilter(watched, event);
}

void GraphPanel::SelectorLostFocus(QComboBox* box) {
  MainFormFields& f = m_.fields.MainForm;
  FieldText* field = box == comboOxideSelect_   ? &f.comboOxideSelect
                     : box == comboTraceSelect_ ? &f.comboTraceSelect
                                                : nullptr;
  // The address of the box tells which store field it feeds. The loop ends at the first match, and
  // a combo box that matches nothing is ignored below.
  for (int i = 1; i <= 4 && !field; ++i)
    if (box == graphSelect_[i - 1]) field = &f.GraphSelect(i);
  if (!field) return;
  // A text the setup file could not hold (a comma, a line break) is not taken.
  if (!field->Set(box->currentText().toStdString())) box->setEditText(QString::fromStdString(field->Text()));
  // The redraw follows even if the text was refused or has not changed.
  PlotResults();
}

void GraphPanel::ShowReadout(int pane, double x, double y) {
  const MainFormFields& f = m_.fields.MainForm;
  // Pane 3 takes its limits from boxes 3 and 7. When there is no readout text, the pane keeps its
  // earlier tooltip.
  const auto text = MouseReadout(plotter_.Pane(pane), m_.col.NumNodes, f.tbInput(pane), f.tbInput(pane + 4),
                                 f.lblLength, x, y);
  if (text) panes_[pane - 1]->setToolTip(QString::fromStdString(*text));
}

}  // namespace zelvane::ui
