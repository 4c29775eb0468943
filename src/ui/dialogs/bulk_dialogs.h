// The bulk, infiltrant and inflation dialogs and the liquidus search window
// they share, and their wiring into the main window's hooks and the host's
// dialog refresh. Program owns one.
#pragma once

#include <memory>

#include "ui/dialogs/bulk_form.h"
#include "ui/dialogs/infiltrant_form.h"
#include "ui/dialogs/inflation_form.h"
#include "ui/dialogs/liquidus_form.h"
#include "ui/mainwindow/main_window.h"

namespace zelvane::ui {

class BulkDialogs {
 public:
  BulkDialogs(Model& model, QtHost& host, Prompts& prompts, BusyState& busy, MainWindow& main);

  // The liquidus search window, shared by every dialog that searches a liquidus.
  LiquidusForm& Liquidus() { return *liquidus_; }
  BulkForm& Bulk() { return *bulk_; }
  InfiltrantForm& Infiltrant() { return *infiltrant_; }
  InflationForm& Inflation() { return *inflation_; }

 private:
  std::unique_ptr<LiquidusForm> liquidus_;
  std::unique_ptr<BulkForm> bulk_;
  std::unique_ptr<InfiltrantForm> infiltrant_;
  std::unique_ptr<InflationForm> inflation_;
};

}  // namespace zelvane::ui
