// T_LiquidusForm: the small window of the liquidus search, with its gauge
// and status line in one picture box and Halt as its default button.
//
// Find_Liquidus runs the search (equilibrium/liquidus_search.h) over the
// program's workspace while holding the busy state (a dialog calculation),
// so that no other calculation can start while it yields. Halt sets
// ErrorFlag; the search stops at its next pass. The dialogs that search a
// liquidus (bulk composition, infiltrant, inflation) share the one window.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "equilibrium/liquidus_search.h"
#include "state/model.h"
#include "ui/common/busy_state.h"
#include "ui/common/hgauge.h"
#include "ui/common/picture_box.h"

namespace zelvane::ui {

class LiquidusForm : public QWidget, public LiquidusWindow {
 public:
  LiquidusForm(Model& model, BusyState& busy, QWidget* parent = nullptr);

  // The search of `oxides` (wt%, 1..15) from T (K) at P (bar). Refused
  // without a search (and without a message) while another calculation goes on.
  LiquidusResult Find_Liquidus(const Array1<double>& oxides, double T, double P);

  void cmdHalt_Click();

  // The clock of the closing pause (the wall clock unless a test sets one).
  void SetClock(PauseClock* clock) { clock_ = clock ? clock : &steady_; }
  // The affinities the search follows (the model's unless a test sets a
  // stand-in; null restores the model's).
  void SetAffinities(LiquidusAffinities* affinities) { affinities_ = affinities; }

  PictureBox* StatusBox() const { return pboxStatus_; }
  QPushButton* HaltButton() const { return cmdHalt_; }
  const HGauge& Gauge() const { return gauge_; }

  // LiquidusWindow
  void Show() override;
  void Hide() override;
  void SetupGauge(int max) override;
  void PaintGauge(int value) override;
  void ClearStatus() override;
  void PrintStatus(const std::string& text) override;
  bool HaltPressed() const override { return halt_; }

 private:
  Model& m_;
  BusyState& busy_;
  PictureBox* pboxStatus_;
  QPushButton* cmdHalt_;
  HGauge gauge_;
  SteadyPauseClock steady_;
  PauseClock* clock_ = &steady_;
  LiquidusAffinities* affinities_ = nullptr;
  bool halt_ = false;
  QPointer<QWidget> returnTo_;  // the window that was active when the search began
};

}  // namespace zelvane::ui
