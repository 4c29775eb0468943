// The walk-through column under infiltration by the listed basalt over 200
// passes (the default suite runs 40 of them).
#include "support/listed_infiltrant_run.h"

namespace zelvane {
namespace {

TEST(ColumnBudgetLong, ListedBasaltInfiltrantKeepsTheBudgetFor200Passes) { testing::RunListedBasaltColumn(200); }

}  // namespace
}  // namespace zelvane
