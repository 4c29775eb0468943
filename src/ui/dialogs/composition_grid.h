// The composition grids that the bulk, infiltrant and inflation dialogs
// share: the 15 oxide boxes with their total and Normalize button, and the
// 40 trace-element boxes labelled with the element symbols.
#pragma once

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <string>
#include <vector>

#include "state/bounded_array.h"
#include "state/limits.h"
#include "ui/common/numeric_field.h"

namespace zelvane::ui {

// A push button with its object name, caption and tooltip (none when null).
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption,
                        const char* tooltip = nullptr);

// A sunken value label with its object name.
QLabel* ValueLabel(QWidget* parent, const char* name);

// Puts the widgets into the Tab chain in the order given.
void ChainTabOrder(const std::vector<QWidget*>& order);

struct OxideGrid {
  QGroupBox* frame = nullptr;
  QPushButton* normalize = nullptr;
};

// A frame titled `title` holding the boxes 1..15 of `family` (object names
// "<name>(i)") in three columns of five, each with its oxide label as buddy,
// and below them "Total" with the caller's `total` label and the Normalize
// button `normalizeName`.
OxideGrid MakeOxideGrid(QWidget* parent, const QString& title, NumericFamily& family, const QString& name,
                        QLabel* total, const char* normalizeName);

// The boxes 1..40 of `family` in five rows of eight, each after its label
// "LabelTrace(k)" (its buddy), kept in labels[k] for ShowTraceSymbols.
QGridLayout* MakeTraceGrid(QWidget* parent, NumericFamily& family, const QString& name,
                           std::array<QLabel*, kNumTrace + 1>& labels);

// Writes the element symbols into the trace labels (empty where the table
// has none).
void ShowTraceSymbols(const std::array<QLabel*, kNumTrace + 1>& labels, const Array1<std::string>& symbols);

}  // namespace zelvane::ui
