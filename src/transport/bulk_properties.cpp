#include "transport/bulk_properties.h"

#include "state/model.h"

namespace zelvane {

OxideWeights GasAsOxides(const Workspace& ws, const ColumnState& col, int node) {
  (void)ws;
  (void)col;
  (void)node;
  return {};
}

void UpdateBulk(Model& m, int FirstNode, int LastNode) {
  (void)m;
  (void)FirstNode;
  (void)LastNode;
}

}  // namespace zelvane
