// The end-to-end column under compaction over 200 passes (the default suite
// runs 40 of them).
#include "support/compaction_run.h"

namespace zelvane {
namespace {

TEST(ColumnBudgetLong, CompactingColumnKeepsItsMatterFor200Passes) { testing::RunCompactingColumn(200); }

}  // namespace
}  // namespace zelvane
