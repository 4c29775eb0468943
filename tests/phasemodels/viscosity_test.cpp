#include "phasemodels/viscosity.h"

#include <cmath>

#include "state/workspace.h"
#include "support/liquid_fixture.h"

namespace zelvane {
namespace {

using testing::Arr15;
using testing::OxideList;

class Viscosity : public testing::LiquidTest {
 protected:
  double LnEta(const OxideList& oxides, double T) {
    double lnEta = 0.0;
    std::string name;
    LiquidViscosity(ws, Arr15(oxides), T, lnEta, name);
    EXPECT_EQ(name, "Giordano et al. (2007) LPSI");
    return lnEta;
  }
};

TEST_F(Viscosity, HundredPascalSecondsIsLnEta6909) {
  // Pure silica: B = 159.6 x 100, C = 2.75 x 100; at T = C + B / 6.55 the
  // model gives log10 eta = -4.55 + 6.55 = 2 (Pa s).
  OxideList silica{};
  silica[0] = 100.0;
  EXPECT_NEAR(LnEta(silica, 275.0 + 15960.0 / 6.55), 6.909, 1e-12);
}

// Worked by hand from the coefficient table: weights to mole percent with
// iron as FeO and the water kept at the caller's weight.
TEST_F(Viscosity, NaturalLiquids) {
  EXPECT_NEAR(LnEta(testing::kBasalt, 1473.15), 5.609065219440241, 1e-10);
  EXPECT_NEAR(LnEta(testing::kRhyolite, 1073.15), 13.41831225193949, 1e-10);
  OxideList wet = testing::kBasalt;  // 105 wt% with the water: the water is not scaled
  wet[kH2O - 1] = 5.0;
  EXPECT_NEAR(LnEta(wet, 1373.15), 4.654654109472245, 1e-10);
}

TEST_F(Viscosity, CarbonDioxideAndSulfurChangeNothing) {
  OxideList withVolatiles = testing::kBasalt;
  withVolatiles[kCO2 - 1] = 3.0;
  withVolatiles[kS - 1] = 0.4;
  EXPECT_EQ(LnEta(withVolatiles, 1473.15), LnEta(testing::kBasalt, 1473.15));
}

TEST_F(Viscosity, FerricIronCountsAsNineTenthsFeO) {
  OxideList ferrous = testing::kBasalt;
  ferrous[kFeO - 1] += 0.9 * ferrous[kFe2O3 - 1];
  ferrous[kFe2O3 - 1] = 0.0;
  EXPECT_NEAR(LnEta(ferrous, 1473.15), LnEta(testing::kBasalt, 1473.15), 1e-13);
}

TEST_F(Viscosity, InputIsLeftAsItWas) {
  Array1<double> oxides = Arr15(testing::kRhyolite);
  ws.liq.OxideTotal = 0.0;
  double lnEta = 0.0;
  std::string name;
  LiquidViscosity(ws, oxides, 1073.15, lnEta, name);
  EXPECT_TRUE(oxides == Arr15(testing::kRhyolite));
  EXPECT_EQ(ws.liq.OxideTotal, 100.0);  // the shared total is the working copy's
}

TEST_F(Viscosity, TemperatureEqualToCRaisesToTheCaller) {
  OxideList silica{};
  silica[0] = 100.0;  // C = 275 K
  double lnEta = 3.0;
  std::string name;
  EXPECT_THROW(LiquidViscosity(ws, Arr15(silica), 275.0, lnEta, name), SysError);
  EXPECT_EQ(lnEta, 3.0);
  EXPECT_EQ(Log(), "");
}

TEST_F(Viscosity, NoViscosityForANegativeOrEmptyComposition) {
  OxideList negative = testing::kBasalt;
  negative[kMgO - 1] = -1.0;
  double lnEta = 3.0;
  std::string name;
  LiquidViscosity(ws, Arr15(negative), 1473.15, lnEta, name);
  EXPECT_TRUE(ws.flags.ErrorFlag);
  EXPECT_EQ(lnEta, 3.0);

  ws.flags.ErrorFlag = false;
  LiquidViscosity(ws, Arr15(OxideList{}), 1473.15, lnEta, name);
  EXPECT_FALSE(ws.flags.ErrorFlag);
  EXPECT_EQ(lnEta, 3.0);
}

}  // namespace
}  // namespace zelvane
