/*
 * Sizes, zero-filled, the tables that DimensionArrays leaves alone, so they exist before a node
 * count is set.
 */
#include "state/column.h"

namespace zelvane {

ColumnState::ColumnState() {
  const auto fixed = Bounds(1, kMaxNodes);
  InputBulkOxide.Resize(fixed, Bounds(1, kNumOxides));
  for (auto* a : {&TraceBulkInit, &TraceLiq, &TraceSolid, &TraceBulk}) a->Resize(fixed, Bounds(1, kNumTrace));
  PhaseOrder.Resize(Bounds(1, kNumSlots));
}

}  // namespace zelvane
