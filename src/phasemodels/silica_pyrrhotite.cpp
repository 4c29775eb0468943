#include "phasemodels/silica_pyrrhotite.h"

#include <cmath>

#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr double kTr = 298.15;

// One set of standard-state constants: reference enthalpy, entropy and volume,
// volume coefficients of (P - 1), (P - 1)^2, (T - Tr), (T - Tr)^2, and the
// heat-capacity coefficients k0 + k1 T^-0.5 + k2 T^-2 + k3 T^-3.
struct StateConstants {
  double H0, S0, V0, vP, vPP, vT, vTT, k0, k1, k2, k3;
};

struct Props {
  double G, H, S, V, Cp;
};

Props StandardState(const StateConstants& c, double T, double P) {
  const double invT = Div(1.0, T);
  const double sqrtT = Sqrt(T);
  const double dT = T - kTr;
  const double p = P - 1.0;
  const double cp0 = c.k0 + c.k1 / sqrtT + c.k2 * invT * invT + c.k3 * invT * invT * invT;
  const double dH = c.k0 * dT + 2.0 * c.k1 * (sqrtT - std::sqrt(kTr)) - c.k2 * (invT - 1.0 / kTr) -
                    (c.k3 / 2.0) * (invT * invT - 1.0 / (kTr * kTr));
  const double dS = c.k0 * Log(T / kTr) - 2.0 * c.k1 * (1.0 / sqrtT - 1.0 / std::sqrt(kTr)) -
                    (c.k2 / 2.0) * (invT * invT - 1.0 / (kTr * kTr)) -
                    (c.k3 / 3.0) * (invT * invT * invT - 1.0 / (kTr * kTr * kTr));
  const double intV = c.V0 * ((1.0 + c.vT * dT + c.vTT * dT * dT - c.vP + c.vPP) * p +
                              (c.vP / 2.0 - c.vPP) * (P * P - 1.0) + (c.vPP / 3.0) * (P * P * P - 1.0));
  const double expansion = c.V0 * (c.vT + 2.0 * c.vTT * dT) * p;  // d(intV)/dT
  Props r;
  r.V = c.V0 * (1.0 + c.vP * p + c.vPP * p * p + c.vT * dT + c.vTT * dT * dT);
  r.H = c.H0 + dH + intV - T * expansion;
  r.S = c.S0 + dS - expansion;
  r.G = r.H - T * r.S;
  r.Cp = cp0 - 2.0 * T * c.V0 * c.vTT * p;
  return r;
}

// Shift of the transition with pressure (K/bar) and the start of the lambda
// heat capacity at 1 bar (K), quartz, tridymite, cristobalite.
constexpr double kShift[3] = {0.0237, 0.0, 0.048};
constexpr double kTLow[3] = {373.0, 298.15, 298.15};

// Constants of the high-temperature forms (H, S, V, vP, vPP, vT, vTT).
struct HighForm {
  double H0, S0, V0, vP, vPP, vT, vTT;
};
constexpr HighForm kHigh[3] = {
    {-909627, 44.207, 2.37, -1.238e-6, 7.087e-13, 0, 0},
    {-908045, 45.524, 2.737, -7.4e-7, 3.735e-12, 4.829e-6, 0},
    {-907377, 46.029, 2.73, -1.1e-6, 5.535e-12, 3.189e-6, 0},
};

// The lambda heat capacity (l1 + l2 y)^2 y on the shifted scale y = T + d,
// d = -s (P - 1), integrated from T1 = TLow + s (P - 1) to T.
Props Lambda(double l1, double l2, double s, double TLow, double T, double P) {
  const double d = -s * (P - 1.0);
  const double T1 = TLow + s * (P - 1.0);
  const double c3 = l2 * l2;
  const double c2 = 3.0 * l2 * l2 * d + 2.0 * l1 * l2;
  const double c1 = 3.0 * l2 * l2 * d * d + 4.0 * l1 * l2 * d + l1 * l1;
  const double c0 = l2 * l2 * d * d * d + 2.0 * l1 * l2 * d * d + l1 * l1 * d;
  const double dT1 = T - T1, dT2 = T * T - T1 * T1, dT3 = T * T * T - T1 * T1 * T1,
               dT4 = T * T * T * T - T1 * T1 * T1 * T1;
  const double lnT = Log(T / T1);
  Props r;
  r.H = (c3 / 4.0) * dT4 + (c2 / 3.0) * dT3 + (c1 / 2.0) * dT2 + c0 * dT1;
  r.S = (c3 / 3.0) * dT3 + (c2 / 2.0) * dT2 + c1 * dT1 + c0 * lnT;
  r.G = r.H - T * r.S;
  const double y = T + d;
  r.Cp = (l1 + l2 * y) * (l1 + l2 * y) * y;
  // dG/dP through d (dd/dP = -s) and through T1 (dT1/dP = s).
  const double c2d = 3.0 * l2 * l2;
  const double c1d = 6.0 * l2 * l2 * d + 4.0 * l1 * l2;
  const double c0d = c1;
  const double Hd = (c2d / 3.0) * dT3 + (c1d / 2.0) * dT2 + c0d * dT1;
  const double Sd = (c2d / 2.0) * dT2 + c1d * dT1 + c0d * lnT;
  // At the lower limit the shifted temperature T1 + d is TLow.
  const double cpLow = (l1 + l2 * TLow) * (l1 + l2 * TLow) * TLow;
  const double GT1 = cpLow * (T - T1) / T1;  // dG/dT1 = -Cp(T1) + T Cp(T1)/T1
  r.V = -s * (Hd - T * Sd) + s * GT1;
  return r;
}

// Pyrrhotite: segment bounds (K), Cp = a + b T (cal/(mol K)) and the
// transition enthalpy at the segment's lower bound (cal/mol).
constexpr double kPoLow[3] = {298.0, 411.0, 598.0};
constexpr double kPoA[3] = {5.19, 17.4, 12.2};
constexpr double kPoB[3] = {0.0264, 0.0, 0.00238};
constexpr double kPoC[3] = {0.0, 570.0, 120.0};
constexpr double kCal = 4.184;
constexpr double kPoV = 1.82;  // J/bar
constexpr double kPoH0 = -24000.0, kPoS0 = 14.41;

}  // namespace

void GibbsSilica(Workspace& ws, double T, double P) {
  const SpeciesTable& t = ws.db.species;
  StandardStateTables& ss = ws.ss;
  for (int n = 0; n < 3; ++n) {
    const int k = 26 + n;
    const double tLambda = t.SpeciesTLambda(k) + kShift[n] * (P - 1.0);
    Props r;
    if (T <= tLambda) {
      const StateConstants low{t.SpeciesHf(k), t.SpeciesS0(k), t.SpeciesV0(k), t.SpeciesV1(k),
                               t.SpeciesV2(k), t.SpeciesV3(k), t.SpeciesV4(k), t.SpeciesK0(k),
                               t.SpeciesK1(k), t.SpeciesK2(k), t.SpeciesK3(k)};
      r = StandardState(low, T, P);
      const Props l = Lambda(t.SpeciesL1(k), t.SpeciesL2(k), kShift[n], kTLow[n], T, P);
      r.G += l.G;
      r.H += l.H;
      r.S += l.S;
      r.V += l.V;
      r.Cp += l.Cp;
    } else {
      const HighForm& h = kHigh[n];
      const StateConstants high{h.H0,  h.S0,           h.V0,           h.vP,           h.vPP,         h.vT,
                                h.vTT, t.SpeciesK0(k), t.SpeciesK1(k), t.SpeciesK2(k), t.SpeciesK3(k)};
      r = StandardState(high, T, P);
    }
    for (double x : {r.G, r.H, r.S, r.V, r.Cp}) Finite(x);
    ss.SpeciesG(k) = r.G;
    ss.SpeciesH(k) = r.H;
    ss.SpeciesS(k) = r.S;
    ss.SpeciesV(k) = r.V;
    ss.SpeciesCp(k) = r.Cp;
  }
}

void GibbsPyrrhotite(double T, double P, double& V, double& Cp, double& H, double& S, double& G) {
  const int n = T > kPoLow[2] ? 3 : (T > kPoLow[1] ? 2 : 1);
  double h = 0.0, s = 0.0;
  for (int k = 0; k < n; ++k) {
    const double L = kPoLow[k];
    const double U = k + 1 < n ? kPoLow[k + 1] : T;
    h += kPoA[k] * (U - L) + kPoB[k] * (U * U - L * L) / 2.0 + kPoC[k];
    s += kPoA[k] * Log(U / L) + kPoB[k] * (U - L) + kPoC[k] / L;
  }
  const double v = kPoV;
  const double cp = (kPoA[n - 1] + kPoB[n - 1] * T) * kCal;
  const double sv = (kPoS0 + s) * kCal;
  const double hv = (h + kPoH0) * kCal + (P - 1.0) * v;
  const double g = hv - T * sv;
  for (double x : {cp, sv, hv, g}) Finite(x);
  V = v;
  Cp = cp;
  H = hv;
  S = sv;
  G = g;
}

}  // namespace zelvane
