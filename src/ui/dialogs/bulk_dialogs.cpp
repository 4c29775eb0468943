#include "ui/dialogs/bulk_dialogs.h"

namespace zelvane::ui {

BulkDialogs::BulkDialogs(Model& model, QtHost& host, Prompts& prompts, BusyState& busy, MainWindow& main)
    : liquidus_(std::make_unique<LiquidusForm>(model, busy)),
      bulk_(std::make_unique<BulkForm>(model, prompts, busy, *liquidus_)) {
  main.hooks.setupBulk = [this] { bulk_->ShowDialog(); };
  auto previous = host.onRefreshDialogs;
  host.onRefreshDialogs = [this, previous] {
    if (previous) previous();
    bulk_->RefillFromStore();
  };
}

}  // namespace zelvane::ui
