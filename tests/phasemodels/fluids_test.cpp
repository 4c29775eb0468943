// Fluid species: reference properties, the equation of state, pure fluids
// and CO2 in the melt.
#include "phasemodels/fluids.h"

#include <gtest/gtest.h>

#include <cmath>

#include "activity_model_fixture.h"
#include "state/sys_error.h"

namespace zelvane {
namespace {

constexpr const char* kNames[] = {"H2O", "CO2", "H2S", "SO2", "CO", "CH4"};
constexpr double R = 8.3143;
// P V / (R T) in J/bar of the equation of state: Z = Pm Vm / (R' Tm) with
// V = 100 Vm (sigma/3.691)^3, whatever the species.
const double kREff = 100 * 0.08314467 * 154 / (3.0626 * 3.691 * 3.691 * 3.691);

struct Props {
  double V, H, S, Cp, G;
};

class FluidTest : public ActivityModelTest {
 protected:
  Props Fluid(const char* name, double T, double P, bool melt = false) {
    Props r;
    GibbsFluid(ws, T, P, name, r.V, r.H, r.S, r.Cp, r.G, melt);
    return r;
  }
  // V and ln phi of pure species k.
  void Pure(int k, double T, double P, double& V, double& lnphi) {
    FluidVector X{}, LnPhi{};
    X[k] = 1;
    double Hres, CpRes;
    DuanFugacity(ws, T, P, X, V, LnPhi, Hres, CpRes);
    lnphi = LnPhi[k];
  }
};

TEST_F(FluidTest, ReferenceValuesAt298K) {
  for (int k = 1; k <= 6; ++k) {
    const FluidRefData& r = FluidReference(k);
    double H, S, Cp, G;
    GibbsFluidRef(r, 298.15, H, S, Cp, G);
    EXPECT_NEAR(H, r.Hf, 1e-9) << k;
    EXPECT_NEAR(S, r.S0, 1e-12) << k;
    EXPECT_NEAR(G, r.Hf - 298.15 * r.S0, 1e-9) << k;
    EXPECT_NEAR(Cp, r.a + 298.15 * r.b + r.c / 88893.4225 + r.e / 26503573.918375 + r.g / 298.15, 1e-12) << k;
  }
  EXPECT_EQ(FluidReference(1).Hf, -241818.46);
  EXPECT_EQ(FluidReference(6).e, -2291000000.0);
}

TEST_F(FluidTest, NamesAreExact) {
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(FluidSpeciesNumber(kNames[k - 1]), k);
  EXPECT_EQ(FluidSpeciesNumber("h2o"), 0);
  EXPECT_EQ(FluidSpeciesNumber("Co"), 0);
  double V, H, S, Cp, G;
  EXPECT_THROW(GibbsFluid(ws, 1000, 1000, "co2", V, H, S, Cp, G, false), SysError);
  EXPECT_THROW(GibbsFluid(ws, 1000, 1000, "H2O", V, H, S, Cp, G, true), SysError);  // melt mode is CO2's
}

// At low density the fluid is an ideal gas: V = 8.31443 T / P and ln phi -> 0;
// at 1 bar the log of P adds nothing to G.
TEST_F(FluidTest, IdealGasLimit) {
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE(kNames[k - 1]);
    double V, lnphi;
    Pure(k, 1600, 1, V, lnphi);
    EXPECT_NEAR(V, 8.31443 * 1600, 8.31443 * 1600 * 5e-4);
    EXPECT_NEAR(lnphi, 0, 5e-4);
    Pure(k, 1600, 0.5, V, lnphi);  // halving the pressure halves the deviation
    EXPECT_NEAR(V, 8.31443 * 1600 / 0.5, 8.31443 * 1600 / 0.5 * 3e-4);
    // Far below 1 bar the reduced volume lies beyond the search's bracket;
    // the volume is still that of the gas.
    Pure(k, 1600, 0.01, V, lnphi);
    EXPECT_NEAR(V, 8.31443 * 1600 / 0.01, 8.31443 * 1600 / 0.01 * 1e-5);
    EXPECT_NEAR(lnphi, 0, 1e-5);

    const FluidRefData& r = FluidReference(k);
    double Href, Sref, Cpref, Gref;
    GibbsFluidRef(r, 1600, Href, Sref, Cpref, Gref);
    Pure(k, 1600, 1, V, lnphi);
    EXPECT_NEAR(Fluid(kNames[k - 1], 1600, 1).G, Gref + R * 1600 * lnphi, 1e-6);
  }
}

// ln phi is the integral of (Z - 1)/P over pressure at fixed temperature.
TEST_F(FluidTest, LnPhiIsTheIntegralOfZ) {
  for (auto [T, P] : {std::pair{1200.0, 5000.0}, std::pair{800.0, 2000.0}, std::pair{1500.0, 15000.0}}) {
    for (int k = 1; k <= 6; ++k) {
      SCOPED_TRACE(::testing::Message() << kNames[k - 1] << " " << T << " " << P);
      auto zm1 = [&](double p) {
        double V, lnphi;
        Pure(k, T, p, V, lnphi);
        return p * V / (kREff * T) - 1;
      };
      // Below 1 bar Z - 1 is linear in P, so ln phi(1 bar) = Z(1 bar) - 1.
      // Above, Simpson's rule in ln P.
      const int n = 400;
      const double a = 0, b = std::log(P), h = (b - a) / n;
      double sum = zm1(1) + zm1(P);
      for (int i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * zm1(std::exp(a + i * h));
      const double integral = zm1(1) + sum * h / 3;
      double V, lnphi;
      Pure(k, T, P, V, lnphi);
      EXPECT_NEAR(lnphi, integral, 2e-5 * std::max(1.0, std::abs(lnphi)));
    }
  }
}

// The search for the volume ends on a root of the equation of state, also
// where the misfit has a local minimum that is not one (dense water).
TEST_F(FluidTest, VolumeSolvesTheEquationOfState) {
  const double a[] = {0,           0.0375504388,   -10873.0273, 1109648.61,  0.000541589372,  112.094559,
                      -5921.91393, 4.37200027e-06, 0.495790731, -164.902948, -7.07442825e-08, 0.00965727297,
                      0.487945175, 16225.7402};
  const double gamma = 0.00899;
  for (auto [T, P] : {std::pair{500.0, 1000.0}, std::pair{500.0, 20000.0}, std::pair{1400.0, 8000.0}}) {
    SCOPED_TRACE(T);
    const double eps = 510, sig = 2.88;  // H2O
    double V, lnphi;
    Pure(1, T, P, V, lnphi);
    const double Vm = V / (100 * std::pow(sig / 3.691, 3));
    const double Tm = 154 * T / eps, Pm = 3.0626 * sig * sig * sig * P / eps;
    const double B = a[1] + a[2] / (Tm * Tm) + a[3] / std::pow(Tm, 3);
    const double C = a[4] + a[5] / (Tm * Tm) + a[6] / std::pow(Tm, 3);
    const double D = a[7] + a[8] / (Tm * Tm) + a[9] / std::pow(Tm, 3);
    const double E = a[10] + a[11] / (Tm * Tm) + a[12] / std::pow(Tm, 3);
    const double F = a[13] / std::pow(Tm, 3);
    const double u = gamma / (Vm * Vm);
    const double Z = 1 + B / Vm + C / (Vm * Vm) + D / std::pow(Vm, 4) + E / std::pow(Vm, 5) +
                     F / (Vm * Vm) * (1 + u) * std::exp(-u);
    EXPECT_NEAR(Pm * Vm / (0.08314467 * Tm), Z, 1e-5 * Z);
  }
}

// H = G + T S with S = -dG/dT; Cp = dH/dT; V = dG/dP. Two small departures
// are the model's own: the 1-bar entropy integrates the e/T^3 term of the
// heat capacity with 0.3333 for 1/3, so -dG/dT = S - 0.0001 e/T^3; and G
// takes R = 8.3143 while the volume carries the gas constant of the
// equation of state, so dG/dP = V 8.3143/8.31443.
TEST_F(FluidTest, PureFluidsAreConsistent) {
  for (double T : {500.0, 900.0, 1600.0})
    for (double P : {1.0, 1000.0, 20000.0})
      for (int k = 1; k <= 6; ++k) {
        const char* name = kNames[k - 1];
        SCOPED_TRACE(::testing::Message() << name << " " << T << " " << P);
        const double hT = 0.01, hH = 0.1, hP = P * 1e-4;
        const Props r = Fluid(name, T, P);
        const Props tp = Fluid(name, T + hT, P), tm = Fluid(name, T - hT, P);
        const Props hp = Fluid(name, T + hH, P), hm = Fluid(name, T - hH, P);
        const Props pp = Fluid(name, T, P + hP), pm = Fluid(name, T, P - hP);
        const double e = FluidReference(k).e;
        EXPECT_NEAR(r.H, r.G + T * r.S, 1e-9 * std::abs(r.H));
        EXPECT_NEAR(-(tp.G - tm.G) / (2 * hT), r.S - 1e-4 * e / (T * T * T), 2e-6 * std::abs(r.S));
        EXPECT_NEAR((hp.H - hm.H) / (2 * hH), r.Cp, 1e-5 * std::abs(r.Cp));
        EXPECT_NEAR((pp.G - pm.G) / (2 * hP), r.V * R / kREff, 1e-7 * r.V);
      }
}

TEST_F(FluidTest, HeatCapacityFiniteAt298K) {
  for (const char* name : kNames) {
    const Props r = Fluid(name, 298.15, 1);
    const Props p = Fluid(name, 298.65, 1), m = Fluid(name, 297.65, 1);
    EXPECT_TRUE(std::isfinite(r.Cp)) << name;
    EXPECT_NEAR(r.Cp, (p.H - m.H) / 1.0, 1e-5 * std::abs(r.Cp)) << name;
  }
}

// CO2 in the melt: at P = 0 the volume integral and the correction vanish.
TEST_F(FluidTest, MeltModeAtZeroPressure) {
  const double T = 1400;
  FluidVector X{}, LnPhi{};
  X[2] = 1;
  double Hres, V, G;
  GibbsFluidBM(ws, FluidReference(2), T, 0, 2, X, LnPhi, Hres, V, G);
  double H, S, Cp, Gref, V1, lnphi1;
  GibbsFluidRef(FluidReference(2), T, H, S, Cp, Gref);
  Pure(2, T, 1, V1, lnphi1);
  EXPECT_NEAR(G, Gref + R * T * lnphi1 + 12.6489 * R * T, 1e-6);
  const double m0 = 1.3089e-4 - 3.1556e-7 * T + 2.4984e-10 * T * T - 5.9574e-14 * T * T * T;
  EXPECT_NEAR(V, 100000 * m0, 1e-12);
}

// The melt-mode S, H and Cp follow from its G by differences over 0.1 K.
TEST_F(FluidTest, MeltModeDerivesFromG) {
  for (auto [T, P] : {std::pair{1473.15, 1000.0}, std::pair{1100.0, 10000.0}}) {
    SCOPED_TRACE(T);
    const Props r = Fluid("CO2", T, P, true);
    const Props p = Fluid("CO2", T + 0.1, P, true), m = Fluid("CO2", T - 0.1, P, true);
    EXPECT_NEAR(r.S, -(p.G - m.G) / 0.2, 1e-6);
    EXPECT_NEAR(r.Cp, -T * (p.G + m.G - 2 * r.G) / 0.01, 1e-3);
    EXPECT_EQ(r.H, r.G + T * r.S);
    // The volume is the melt polynomial (J/bar), with p in Pa.
    const double pa = 1e5 * P;
    const double m0 = 1.3089e-4 - 3.1556e-7 * T + 2.4984e-10 * T * T - 5.9574e-14 * T * T * T;
    const double m1 = 2.5991e-13 - 2.8705e-16 * T + 8.2935e-20 * T * T;
    const double m2 = -4.4169e-24 + 9.8291e-28 * T;
    EXPECT_NEAR(r.V, 1e5 * (m0 + m1 * pa + m2 * pa * pa + 1.1255e-33 * pa * pa * pa), 1e-10);
  }
}

}  // namespace
}  // namespace zelvane
