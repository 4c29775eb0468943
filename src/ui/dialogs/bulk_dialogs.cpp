/*
 * Hands one liquidus window to three dialogs, so that window is built first and destroyed last;
 * the callbacks installed here capture this object, which must outlive their use.
 */
#include "ui/dialogs/bulk_dialogs.h"

namespace zelvane::ui {

BulkDialogs::BulkDialogs(Model& model, QtHost& host, Prompts& prompts, BusyState& busy, MainWindow& main)
    : liquidus_(std::make_unique<LiquidusForm>(model, busy)),
      bulk_(std::make_unique<BulkForm>(model, prompts, busy, *liquidus_)),
      infiltrant_(std::make_unique<InfiltrantForm>(model, prompts, busy, *liquidus_)),
      inflation_(std::make_unique<InflationForm>(model, prompts, busy, *liquidus_)) {
  main.hooks.setupBulk = [this] { bulk_->ShowDialog(); };
  main.hooks.setupInfiltrant = [this] { infiltrant_->ShowDialog(); };
  main.hooks.setupInflation = [this] { inflation_->ShowDialog(); };
  // The callback already installed is kept and runs first, so this refresh adds to it.
  auto previous = host.onRefreshDialogs;
  host.onRefreshDialogs = [this, previous] {
    if (previous) previous();
    bulk_->RefillFromStore();
    infiltrant_->UpdateInfiltrant();
    inflation_->UpdateInflation();
  };
}

}  // namespace zelvane::ui
