// The run's check of the inflation magma (and the inflation dialog's OK)
// minimises the magma in the one workspace the column's nodes are solved
// in; it must hand that workspace back as it found it, or the column's next
// minimisations start from the magma's leftovers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/equilibrate.h"
#include "driver/injected_liquids.h"
#include "driver/run_loop.h"
#include "driver/startup.h"
#include "support/basalt_column.h"
#include "support/scripted_host.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(ZELVANE_EXAMPLES) / "basalt-column.zvd";

// The example started on a copy of its setup file in a folder of its own,
// its initial state found, with the magma of Setup - Inflation: node 3's
// bulk as read ("Load initial bulk node" 3) at T (magma) 1250 C, filled
// from the top.
struct ExampleWithMagma {
  explicit ExampleWithMagma(const std::string& name) : folder(name), m(host) {
    host.flags = &m.flags;
    m.flags.TrapErrors = true;
    fs::copy_file(kExample, folder.path / "ZVsetup.zvd");
    EXPECT_TRUE(StartUp(m, folder.path));
    InflationSettings& r = m.settings.inflation;
    for (int k = 1; k <= kNumOxides; ++k) r.InflationOxide(k) = m.col.BulkOxide(3, k);
    for (int e = 1; e <= kNumTrace; ++e) r.InflationTrace(e) = m.col.TraceBulk(3, e);
    r.TInflate = 1250.0 + 273.15;
    m.fields.InflationForm.optFillTop = true;
    m.fields.InflationForm.optFillCenter = false;
    EXPECT_TRUE(CmdFindInitial(m).Succeeded) << host.status;
  }
  ~ExampleWithMagma() { m.log.Close(); }

  testing::ProgramFolder folder;
  testing::ScriptedHost host;
  Model m;
};

// Every node of the example, solved from its warm start as a pass solves
// them (from the top down, each after the one above), ends after the check
// exactly as without it: temperature, assemblage, amounts, entropy and
// volume bit for bit. Left with the magma's working sets, every one of the
// 20 nodes ended elsewhere, up to 3.6e-4 K and 1.1e-4 J/K apart.
TEST(MagmaCheck, NodesSolvedAfterTheCheckEndAsWithoutIt) {
  ExampleWithMagma checked("magma-check-checked");
  ExampleWithMagma plain("magma-check-plain");
  const MagmaProperties found = MagmaToInject(checked.m);
  ASSERT_TRUE(found.found) << found.why;
  const int N = plain.m.col.NumNodes;
  ASSERT_EQ(N, 20);
  for (int n = N; n >= 1; --n) {
    SCOPED_TRACE("node " + std::to_string(n));
    NodeSolveInput a = PrepareNode(checked.m, n), b = PrepareNode(plain.m, n);
    SolveNode(checked.m.ws, checked.m.col, checked.m.nodes, a);
    SolveNode(plain.m.ws, plain.m.col, plain.m.nodes, b);
    const EquilibriumState &x = checked.m.ws.eq, &y = plain.m.ws.eq;
    const bool same = a.T == b.T && x.NumStable == y.NumStable && x.StablePhase == y.StablePhase &&
                      x.Nsave == y.Nsave && x.PhaseMoles == y.PhaseMoles && x.TargetS == y.TargetS &&
                      x.TargetV == y.TargetV;
    EXPECT_TRUE(same) << "T " << a.T << " against " << b.T << " K, S " << x.TargetS << " against "
                      << y.TargetS << " J/K";
  }
}

}  // namespace
}  // namespace zelvane
