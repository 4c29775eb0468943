// The model's half of the node viewer's refresh.
#pragma once

namespace zelvane {

struct Model;

// Refreshes the node viewer for the store's ViewNodeForm.ViewedNode: a
// ViewedNode outside 1..NumNodes is set to 1; the node's bulk properties are
// updated (UpdateBulk(n, n)), the graphs redrawn, and the host refreshes the
// viewer from the model. Every model step that refreshes the viewer calls
// this, so a run with and without windows leaves the same state. Errors of
// UpdateBulk pass to the caller. With no nodes sized only the host is told.
void UpdateViewNode(Model& m);

}  // namespace zelvane
