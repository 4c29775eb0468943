// Single cold starts of the column basalt below its liquidus, wet and with
// sulfur, judged as the initial state judges a node: 11 temperatures from
// 1050 to 1300 C x H2O 0, 1, 2, 4 wt% x S 0.1, 0.2, 0.3, 0.4 wt%, at 1 and
// 5 kbar (352 starts, some 10 ms each). Every one is accepted, and no
// flagged minimisation ends with nothing said.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "driver/initial_state.h"
#include "equilibrium/equilibrium_fixture.h"
#include "equilibrium/minimiser.h"
#include "support/basalt_column.h"

namespace zelvane {
namespace {

class ColdStartScan : public EquilibriumTest,
                      public ::testing::WithParamInterface<std::tuple<double, double>> {
 protected:
  ColdStartScan() {
    for (int p : testing::kColumnExcluded) m.settings.thermo.Excluded(p) = true;
  }
};

TEST_P(ColdStartScan, EveryStartIsAccepted) {
  const auto [P, water] = GetParam();
  int refused = 0;
  for (const double sulfur : {0.1, 0.2, 0.3, 0.4}) {
    for (int i = 0; i <= 10; ++i) {
      const double celsius = 1050.0 + 25.0 * i;
      const std::string where = std::to_string(water) + " wt% H2O, " + std::to_string(sulfur) + " wt% S, " +
                                std::to_string(celsius) + " C, " + std::to_string(P) + " bar";
      const testing::BasaltBulk b = testing::BasaltWithVolatiles(water, 0.0, sulfur);
      Array1<double> wt(Bounds(1, 15));
      for (int k = 1; k <= 15; ++k) wt(k) = b.wt[k - 1];
      testing::SetColdStartAtFixedT(ws, wt);
      m.flags.ErrorFlag = false;
      tm.host.eventLog.clear();
      double T = celsius + 273.15;
      CalcStablePhases(ws, T, P, false);
      if (m.flags.ErrorFlag) {
        EXPECT_NE(Log(), "") << where << ": flagged with nothing said";
      }
      const std::string refusal = InitialNodeRefusal(m);
      EXPECT_EQ(refusal, "") << where << "\n" << Log();
      refused += !refusal.empty();
    }
  }
  RecordProperty("Refused", std::to_string(refused));
}

INSTANTIATE_TEST_SUITE_P(PressureAndWater, ColdStartScan,
                         ::testing::Combine(::testing::Values(1000.0, 5000.0),
                                            ::testing::Values(0.0, 1.0, 2.0, 4.0)),
                         [](const ::testing::TestParamInfo<std::tuple<double, double>>& info) {
                           return "P" + std::to_string(static_cast<int>(std::get<0>(info.param))) + "_H2O" +
                                  std::to_string(static_cast<int>(std::get<1>(info.param)));
                         });

}  // namespace
}  // namespace zelvane
