/*
 * Runs a liquidus search and acts as the window that search reports to. Find_Liquidus passes the
 * form itself to FindLiquidus, which works through the LiquidusWindow overrides: Show resets the
 * state of the last search, the gauge and status calls draw into one picture box, and Hide gives
 * the keyboard back.
 */
#include "ui/dialogs/liquidus_form.h"

#include <QApplication>
#include <QVBoxLayout>

#include "ui/common/numeric_field.h"

namespace zelvane::ui {

LiquidusForm::LiquidusForm(Model& model, BusyState& busy, QWidget* parent)
    : QWidget(parent, Qt::Window), m_(model), busy_(busy) {
  setObjectName(QStringLiteral("T_LiquidusForm"));
  setWindowTitle(QStringLiteral("Finding Liquidus Temperature...."));
  auto* layout = new QVBoxLayout(this);
  pboxStatus_ = new PictureBox(this);
  pboxStatus_->setObjectName(QStringLiteral("pboxStatus"));
  pboxStatus_->setToolTip(QStringLiteral("Program stutus window"));
  pboxStatus_->setMinimumSize(300, 28);
  layout->addWidget(pboxStatus_, 1);
  cmdHalt_ = new QPushButton(QStringLiteral("&Halt"), this);
  cmdHalt_->setObjectName(QStringLiteral("cmdHalt"));
  layout->addWidget(cmdHalt_, 0, Qt::AlignHCenter);
  DialogKeys::Install(this, cmdHalt_, nullptr);
  connect(cmdHalt_, &QPushButton::clicked, this, [this] { cmdHalt_Click(); });
  resize(380, 100);
}

LiquidusResult LiquidusForm::Find_Liquidus(const Array1<double>& oxides, double T, double P) {
  BusyScope scope(busy_, Calculation::Dialog);
  // A refused call returns the starting temperature unchanged, for example 1500 K for 1500 K, so
  // callers must look at the result's status and not at T alone.
  if (!scope.Active()) {
    LiquidusResult r;
    r.T = T;
    return r;
  }
  if (affinities_) return FindLiquidus(m_.ws, oxides, T, P, *this, *clock_, *affinities_);
  return FindLiquidus(m_.ws, oxides, T, P, *this, *clock_);
}

// ErrorFlag stops the evaluation under way; halt_ tells the search that the user asked for it.
void LiquidusForm::cmdHalt_Click() {
  m_.flags.ErrorFlag = true;
  halt_ = true;
}

void LiquidusForm::Show() {
  // A halt left from the previous search would otherwise stop this one.
  halt_ = false;
  gauge_ = HGauge{};
  pboxStatus_->Cls();
  // The window takes the keyboard, so that Enter halts the search; the
  // window the search was started from gets it back at the end.
  returnTo_ = QApplication::activeWindow();
  show();
  raise();
  activateWindow();
}

void LiquidusForm::Hide() {
  // Read before hiding, which ends the active state. If the user has moved to another window, the
  // focus is not pulled away from it.
  const bool active = isActiveWindow();
  hide();
  if (active && returnTo_ && returnTo_ != this && returnTo_->isVisible()) returnTo_->activateWindow();
  returnTo_ = nullptr;
}

void LiquidusForm::SetupGauge(int max) {
  gauge_.SetMax(max);
  gauge_.SetMin(0);
  gauge_.Setup(*pboxStatus_);
}

void LiquidusForm::PaintGauge(int value) { gauge_.Paint(value, *pboxStatus_); }

void LiquidusForm::ClearStatus() { pboxStatus_->Cls(); }

void LiquidusForm::PrintStatus(const std::string& text) { pboxStatus_->Print(QString::fromStdString(text)); }

}  // namespace zelvane::ui
