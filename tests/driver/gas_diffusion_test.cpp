// Gas diffusion on the example column README points a new user to (20 nodes
// of 10 cm under infiltration, time-step multiplier 0.1), with CO2 in its
// basalt so that its upper nodes hold gas, and on gas placed in its nodes:
// every gas end-member of every node stays within 0 to 100 and the column
// keeps its gas (each species' mass and each trace element's inventory in
// the gas, per unit area) whatever the gas diffusivity.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/run_loop.h"
#include "driver/startup.h"
#include "files/setup_commands.h"
#include "files/text_forms.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/file_text.h"
#include "support/gas_books.h"
#include "transport/mass_diffusion.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(ZELVANE_EXAMPLES) / "basalt-column.zvd";

using testing::GasEndMembers;
using testing::GasInventory;
using testing::LargestGasMiss;
using testing::TakeGasInventory;

// A first start in a fresh program folder, File > Open of the example, and
// `co2` wt% CO2 added to every node's bulk.
struct ExampleColumn {
  ExampleColumn(const std::string& name, double co2) : program(name), model(host) {
    host.flags = &model.flags;
    StartUp(model, program.path);
    SetupFileNames names;
    EXPECT_TRUE(OpenSetupCommand(model, names, kExample));
    host.messages.clear();
    for (int n = 1; n <= model.col.NumNodes; ++n) model.col.InputBulkOxide(n, kCO2) = co2;
  }
  void SetGasDiffusivity(double D) { model.fields.SetupDiffusionForm.txtbxOxide(32).Set(GeneralText(D)); }
  testing::ProgramFolder program;
  testing::HaltingHost host;
  Model model;
};

// The example with 0.10 wt% CO2 in every node, whose nodes 9 to 20 hold gas
// after Find Init. Eq., at 10 cm and at 1 cm nodes, run 10 passes at gas
// diffusivities of 1e-3, 1e-2 and 1e-1 cm2/s (D dt / dz^2 from 6 to 6e4).
// After every diffusion step every gas end-member lies within 0 to 100 and
// the column holds each gas species and each trace element of the gas to
// rounding, and the run reports nothing. (With the gas-fraction and density
// gradients as explicit corrections the first step at 1e-1 left end-members
// of -1.8e7 and 1.8e7 wt% in node 19 and the passes failed node after node;
// at 1e-3 each step changed the column's gaseous H2O by a quarter.)
TEST(GasDiffusionTest, TheCO2BearingExampleKeepsItsGasInRangeAndWhole) {
  for (const double length : {200.0, 20.0}) {
    for (const double D : {1e-3, 1e-2, 1e-1}) {
      SCOPED_TRACE(std::to_string(length) + " cm, D " + std::to_string(D));
      ExampleColumn x("gas-example", 0.1);
      Model& m = x.model;
      m.col.ColumnLengthV = length;
      ASSERT_TRUE(CmdFindInitial(m).Succeeded) << x.host.status;
      for (int n = 1; n <= m.col.NumNodes; ++n) EXPECT_EQ(m.col.MassGas(n) > 0.0, n >= 9) << n;
      x.SetGasDiffusivity(D);
      RunServices s = DefaultRunServices();
      int calls = 0, moved = 0;
      s.MassDiffusion = [&, inner = s.MassDiffusion](Model& mm) {
        ++calls;
        const GasInventory before = TakeGasInventory(mm.col);
        const Array2<double> gas = mm.col.GasCompMass;
        inner(mm);
        EXPECT_FALSE(mm.flags.ErrorFlag) << "call " << calls;
        EXPECT_LT(LargestGasMiss(before, TakeGasInventory(mm.col)), 1e-14) << "call " << calls;
        EXPECT_GE(GasEndMembers(mm.col).lowest, 0.0) << "call " << calls;
        EXPECT_LE(GasEndMembers(mm.col).highest, 100.0) << "call " << calls;
        if (!(mm.col.GasCompMass == gas)) ++moved;
      };
      x.host.haltPass = 11;
      EXPECT_EQ(CmdStart(m, s).Outcome, RunOutcome::Halted);
      EXPECT_EQ(calls, 10);
      EXPECT_EQ(moved, 10);
      EXPECT_EQ(testing::EventLogErrorLines(x.host.eventLog), "");
    }
  }
}

// One step of 8.8e6 s on gas placed in nodes 3 to 18 of the example's initial
// state: gas fractions rising smoothly from 0.002 to 0.017, or stepping from
// 0.002 (nodes 3 to 10) to 0.02 (nodes 11 to 18), gas densities falling
// from 4.0 to 3.25, H2O rising from 20 to 80 wt% of the gas against CO2 and
// every trace element spiked in every fifth node. Every end-member stays
// within the range it held (20 to 80 wt%) and the column keeps its gas;
// the profile relaxes. (The explicit corrections gave -101 wt% at 1e-3 and
// -2.3e13 at 1e-2 cm2/s on the smooth profile, failed the step with a
// division by zero at 1e-1, and gave -106 at 1e-4 across the step.)
TEST(GasDiffusionTest, OneStepOnPlacedGasProfilesStaysWithinTheirRange) {
  struct Case {
    bool stepped;
    double D;
  };
  const Case cases[] = {{false, 1e-3}, {false, 1e-2}, {false, 1e-1}, {true, 1e-4}, {true, 1e-3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stepped ? "step" : "smooth") + " " + std::to_string(c.D));
    ExampleColumn x("gas-placed", 0.0);
    Model& m = x.model;
    ASSERT_TRUE(CmdFindInitial(m).Succeeded) << x.host.status;
    ColumnState& col = m.col;
    for (int i = 3; i <= 18; ++i) {
      const double f = c.stepped ? (i <= 10 ? 0.002 : 0.02) : 0.002 + 0.015 * (i - 3) / 15.0;
      col.RhoGas(i) = 4.0 - 0.05 * (i - 3);
      const double others = col.MassSolid(i) / col.SolidDensity(i) + col.MassLiq(i) / col.LiqDensity(i);
      col.MassGas(i) = f / (1.0 - f) * others * col.RhoGas(i);
      for (int j = 1; j <= col.GasCompMass.Upper(2); ++j) col.GasCompMass(i, j) = 0.0;
      col.GasCompMass(i, 1) = 20.0 + 4.0 * (i - 3);
      col.GasCompMass(i, 2) = 100.0 - col.GasCompMass(i, 1);
      for (int e = 1; e <= kNumTrace; ++e) col.TraceGas(i, e) = 1.0 + e + (i % 5 == 0 ? 20.0 : 0.0);
    }
    x.SetGasDiffusivity(c.D);
    m.run.BottomNode = 1;
    m.settings.boundary.TimeStep = 8.8e6;
    const GasInventory before = TakeGasInventory(col);
    x.host.eventLog.clear();
    MassDiffusion(m, m.run.BottomNode, m.settings.diffusion.MassD, m.settings.diffusion.SoretCoef,
                  m.run.CurrentT, m.run.CurrentP);
    ASSERT_FALSE(m.flags.ErrorFlag) << x.host.eventLog;
    EXPECT_LT(LargestGasMiss(before, TakeGasInventory(col)), 1e-14);
    EXPECT_GE(GasEndMembers(col).lowest, 0.0);
    EXPECT_LE(GasEndMembers(col).highest, 100.0);
    for (int i = 3; i <= 18; ++i) {
      EXPECT_GE(col.GasCompMass(i, 1), 20.0 - 1e-12) << i;
      EXPECT_LE(col.GasCompMass(i, 1), 80.0 + 1e-12) << i;
      EXPECT_NEAR(col.GasCompMass(i, 1) + col.GasCompMass(i, 2), 100.0, 1e-12) << i;
    }
    EXPECT_GT(col.GasCompMass(3, 1), 20.0);
    EXPECT_LT(col.GasCompMass(18, 1), 80.0);
  }
}

}  // namespace
}  // namespace zelvane
