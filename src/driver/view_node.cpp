/*
 * Puts the viewed node number in range before updating and showing it.
 */
#include "driver/view_node.h"

#include "state/model.h"
#include "transport/bulk_properties.h"

namespace zelvane {

void UpdateViewNode(Model& m) {
  int& n = m.fields.ViewNodeForm.ViewedNode;
  if (n < 1 || n > m.col.NumNodes) n = 1;
  // With NumNodes 0, n is 1 yet names no node.
  if (m.col.NumNodes >= 1) {
    UpdateBulk(m, n, n);
    m.host().RedrawGraphs();
  }
  m.host().RefreshNodeViewer();
}

}  // namespace zelvane
