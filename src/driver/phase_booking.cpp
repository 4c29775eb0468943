#include "driver/phase_booking.h"

#include "state/model.h"

namespace zelvane {

void UpdatePhases(Model& m, int Node) {
  (void)m;
  (void)Node;
}

double SlotMass(const ColumnState& col, int n, int s) {
  return s == 1 ? col.PhaseMass(n, 1) : col.PhaseMass(n, s) - col.PhaseMass(n, s - 1);
}

}  // namespace zelvane
