/*
 * Builds the oxide and trace-element grids from boxes that the caller's NumericFamily creates, so
 * the values and their rules stay with the family and only the layout is decided here. Box numbers
 * start at 1 and are turned into grid positions, with each label in the column just left of its
 * box. Trace labels start out blank, and ShowTraceSymbols fills them once MakeTraceGrid has
 * created them.
 */
#include "ui/dialogs/composition_grid.h"

namespace zelvane::ui {

namespace {

// In the order of the oxide indices: box i takes entry i - 1, so a reordering would mislabel the
// values.
constexpr std::array<const char*, kNumOxides> kOxideLabels = {"SiO2", "TiO2", "Al2O3", "Fe2O3", "Cr2O3",
                                                              "FeO",  "MnO",  "MgO",   "CaO",   "Na2O",
                                                              "K2O",  "P2O5", "H2O",   "CO2",   "S"};

}  // namespace

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* tooltip) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromUtf8(name));
  if (tooltip) b->setToolTip(QString::fromUtf8(tooltip));
  return b;
}

QLabel* ValueLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromUtf8(name));
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  l->setMinimumWidth(70);
  return l;
}

void ChainTabOrder(const std::vector<QWidget*>& order) {
  // Each step links a neighbouring pair; starting at 1 means an empty or one-widget list does
  // nothing.
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

OxideGrid MakeOxideGrid(QWidget* parent, const QString& title, NumericFamily& family, const QString& name,
                        QLabel* total, const char* normalizeName) {
  OxideGrid g;
  g.frame = new QGroupBox(title, parent);
  auto* grid = new QGridLayout(g.frame);
  for (int i = 1; i <= kNumOxides; ++i) {
    // Fills column by column, two grid columns per group: box 8 (MgO) lands in row 2, with its
    // label in column 2 and the box in column 3.
    const int row = (i - 1) % 5, col = 2 * ((i - 1) / 5);
    auto* l = new QLabel(QString::fromUtf8(kOxideLabels[static_cast<std::size_t>(i - 1)]), g.frame);
    NumericField* box = family.Create(i, name, g.frame);
    l->setBuddy(box);
    grid->addWidget(l, row, col);
    grid->addWidget(box, row, col + 1);
  }
  grid->addWidget(new QLabel(QStringLiteral("Total"), g.frame), 5, 0);
  total->setParent(g.frame);
  grid->addWidget(total, 5, 1);
  g.normalize = MakeButton(g.frame, normalizeName, "&Normalize", "Normalize oxide wts. to 100.00");
  grid->addWidget(g.normalize, 5, 5);
  return g;
}

QGridLayout* MakeTraceGrid(QWidget* parent, NumericFamily& family, const QString& name,
                           std::array<QLabel*, kNumTrace + 1>& labels) {
  auto* grid = new QGridLayout;
  for (int k = 1; k <= kNumTrace; ++k) {
    // Fills row by row, unlike the oxides: box 10 gives row 1, label column 2 and box column 3.
    const int row = (k - 1) / 8, col = 2 * ((k - 1) % 8);
    // A reference into the caller's array, so the new label is stored there; slot 0 stays unused.
    QLabel*& label = labels[static_cast<std::size_t>(k)];
    label = new QLabel(parent);
    label->setObjectName(QStringLiteral("LabelTrace(%1)").arg(k));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NumericField* box = family.Create(k, name, parent);
    box->setMinimumWidth(56);
    label->setBuddy(box);
    grid->addWidget(label, row, col);
    grid->addWidget(box, row, col + 1);
  }
  // The layout has no parent yet, so the caller has to place it in one; the labels already belong
  // to the parent widget.
  return grid;
}

void ShowTraceSymbols(const std::array<QLabel*, kNumTrace + 1>& labels, const Array1<std::string>& symbols) {
  // The symbol table's own bounds are tested because it may not cover all the trace numbers. The
  // labels are not tested for null, so the grid must have been built first.
  for (int k = 1; k <= kNumTrace; ++k)
    labels[static_cast<std::size_t>(k)]->setText(k >= symbols.Lower() && k <= symbols.Upper()
                                                     ? QString::fromStdString(symbols(k)).trimmed()
                                                     : QString());
}

}  // namespace zelvane::ui
