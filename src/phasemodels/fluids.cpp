#include "phasemodels/fluids.h"

#include <cmath>

#include "numerics/searches.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr double kTr = 298.15;
constexpr double kTr2 = 88893.4225;             // Tr^2
constexpr double kTr3 = 26503573.918375;        // Tr^3
constexpr double kSqrtTr = 17.267020588393354;  // Tr^0.5

// clang-format off
constexpr FluidRefData kFluidRef[kMaxGasSpecies] = {
    //  Hf          S0       a        b           c         d  e              f  g
    {-241818.46, 188.715, 46.461, 0.005966,   6320000,  0, -795700000,  0, -16630},  // H2O
    {-393509.38, 213.635, 70.728, -0.0008822, 3464000,  0, -249200000,  0, -18760},  // CO2
    {-20627.12,  205.685, 65.459, 0.0009168,  9326000,  0, 154000000,   0, -28840},  // H2S
    {-296829.7,  248.111, 71.828, -0.002672,  2340000,  0, -208300000,  0, -16420},  // SO2
    {-110524.54, 197.564, 38.578, 0.0006513,  1781000,  0, -99710000,   0, -7725},   // CO
    {-74809,     186.155, 129.01, -0.0004849, 22210000, 0, -2291000000, 0, -76560},  // CH4
};
// clang-format on

constexpr std::string_view kFluidNames[kMaxGasSpecies] = {"H2O", "CO2", "H2S", "SO2", "CO", "CH4"};

// Constants of the corresponding-states equation of state.
constexpr double a1 = 0.0375504388, a2 = -10873.0273, a3 = 1109648.61;
constexpr double a4 = 0.000541589372, a5 = 112.094559, a6 = -5921.91393;
constexpr double a7 = 4.37200027e-06, a8 = 0.495790731, a9 = -164.902948;
constexpr double a10 = -7.07442825e-08, a11 = 0.00965727297, a12 = 0.487945175;
constexpr double a13 = 16225.7402;
constexpr double kGamma = 0.00899;
constexpr double kRL = 0.08314467;  // litre bar/(mol K)
constexpr double kPScale = 3.0626;
constexpr double kTScale = 154.0;
constexpr double kSigmaScale = 3.691;  // Angstrom
constexpr double kLitreToJPerBar = 100.0;

// The volume search: bracket, relative tolerance, start.
constexpr double kVmLow = 0.0, kVmHigh = 1000.0, kVmTol = 1e-7, kVmStart = 2.0;
// More calls than the search's own limit of 200 updates can need.
constexpr int kVmCallLimit = 400;
// Whether the search ended at a root: a sign change within this relative
// distance. The root is then refined to the relative width kRootTol.
constexpr double kRootCheck = 1e-5, kRootTol = 1e-14;
constexpr int kRootSteps = 200;

// Melt-mode constants of CO2.
constexpr double kMeltTRef = 1400.0;
constexpr double kMeltG = 12.6489;  // times R T
constexpr double kPaPerBar = 100000.0;

// A root of `residual` between a and b, where the residual has opposite
// signs fa and fb, by false position with the Illinois modification.
template <class Residual>
double RefineRoot(const Residual& residual, double a, double fa, double b, double fb) {
  int side = 0;
  for (int i = 0; i < kRootSteps; ++i) {
    const double c = (a * fb - b * fa) / (fb - fa);
    if (std::abs(b - a) <= kRootTol * std::abs(c)) return c;
    const double fc = residual(c);
    if (fc == 0.0) return c;
    if ((fc < 0.0) == (fb < 0.0)) {
      b = c;
      fb = fc;
      if (side == -1) fa /= 2.0;
      side = -1;
    } else {
      a = c;
      fa = fc;
      if (side == 1) fb /= 2.0;
      side = 1;
    }
  }
  return (a * fb - b * fa) / (fb - fa);
}

// The search minimises the absolute misfit to a relative tolerance, and can
// settle in a local minimum that is not a root of the equation of state
// (dense water below about 600 K lands there) or at the end of its bracket.
// A volume where the misfit changes sign within a small distance is refined
// to the root there; otherwise the root next to it is taken: below it when
// the misfit there is positive (the misfit is negative at small volumes),
// above it when negative (positive at large volumes).
template <class Residual>
double RootOfResidual(const Residual& residual, double Vm) {
  const double f = residual(Vm);
  if (f == 0.0) return Vm;
  const double h = kRootCheck * Vm;
  const double lo = Vm - h, hi = Vm + h;
  const double flo = residual(lo), fhi = residual(hi);
  if ((flo < 0.0) != (f < 0.0)) return RefineRoot(residual, lo, flo, Vm, f);
  if ((fhi < 0.0) != (f < 0.0)) return RefineRoot(residual, Vm, f, hi, fhi);
  double x = Vm, fx = f;
  for (int n = 0; (fx < 0.0) == (f < 0.0); ++n) {
    if (n >= kRootSteps) ThrowSysError(SysErrorKind::Overflow);
    x = f > 0.0 ? x / 2.0 : x * 2.0;
    fx = residual(x);
  }
  return RefineRoot(residual, x, fx, Vm, f);
}

}  // namespace

int FluidSpeciesNumber(std::string_view species) {
  for (int k = 1; k <= kMaxGasSpecies; ++k)
    if (species == kFluidNames[k - 1]) return k;
  return 0;
}

const FluidRefData& FluidReference(int k) {
  if (k < 1 || k > kMaxGasSpecies) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
  return kFluidRef[k - 1];
}

void GibbsFluidRef(const FluidRefData& r, double T, double& H, double& S, double& Cp, double& G) {
  const double invT = Div(1.0, T);
  const double invT2 = invT * invT;
  const double invT3 = invT2 * invT;
  const double sqrtT = Sqrt(T);
  const double lnT = Log(T / kTr);
  H = r.Hf + r.a * (T - kTr) + (r.b / 2.0) * (T * T - kTr2) - r.c * (invT - 1.0 / kTr) +
      0.3333 * r.d * (T * T * T - kTr3) - (r.e / 2.0) * (invT2 - 1.0 / kTr2) + 2.0 * r.f * (sqrtT - kSqrtTr) +
      r.g * lnT;
  S = r.S0 + r.a * lnT + r.b * (T - kTr) - (r.c / 2.0) * (invT2 - 1.0 / kTr2) + (r.d / 2.0) * (T * T - kTr2) -
      0.3333 * r.e * (invT3 - 1.0 / kTr3) - 2.0 * r.f * (1.0 / sqrtT - 1.0 / kSqrtTr) -
      r.g * (invT - 1.0 / kTr);
  Cp = r.a + r.b * T + r.c * invT2 + r.d * T * T + r.e * invT3 + r.f / sqrtT + r.g * invT;
  G = H - T * S;
}

void DuanFugacity(Workspace& ws, double T, double P, const FluidVector& X, double& V, FluidVector& LnPhi,
                  double& Hres, double& CpRes) {
  const SpeciesTable& db = ws.db.species;
  FluidVector epsk, sigma;
  for (int i = 1; i <= kMaxGasSpecies; ++i) {
    epsk[i] = db.FluidEpsK(i);
    sigma[i] = db.FluidSigma(i);
  }

  // Mixing rules. Terms with a zero mole fraction add nothing.
  double epsm = 0.0, sigm = 0.0;
  for (int i = 1; i <= kMaxGasSpecies; ++i) {
    if (X[i] == 0.0) continue;
    for (int j = 1; j <= kMaxGasSpecies; ++j) {
      if (X[j] == 0.0) continue;
      epsm += X[i] * X[j] * db.FluidK1(i, j) * std::sqrt(epsk[i] * epsk[j]);
      sigm += X[i] * X[j] * db.FluidK2(i, j) * (sigma[i] + sigma[j]) / 2.0;
    }
  }

  // Reduced conditions.
  const double invEps = Div(1.0, epsm);
  const double Pm = kPScale * sigm * sigm * sigm * P * invEps;
  const double Tm = kTScale * T * invEps;
  const double iT = 1.0 / Tm, iT2 = iT * iT, iT3 = iT2 * iT, iT4 = iT3 * iT, iT5 = iT4 * iT;
  const double B = a1 + a2 * iT2 + a3 * iT3;
  const double C = a4 + a5 * iT2 + a6 * iT3;
  const double D = a7 + a8 * iT2 + a9 * iT3;
  const double E = a10 + a11 * iT2 + a12 * iT3;
  const double F = a13 * iT3;

  // The volume search: the misfit of the equation of state, minimised.
  const double ideal = Div(kRL * Tm, Pm);  // R' Tm / Pm
  auto residual = [&](double v) {
    const double iv = 1.0 / v, iv2 = iv * iv;
    const double u = kGamma * iv2;
    const double z = 1.0 + iv * (B + iv * (C + iv2 * (D + iv * E))) + F * iv2 * (1.0 + u) * std::exp(-u);
    return Finite(v - ideal * z);
  };
  BrentState& st = ws.search.DuanFugacity;
  double Vm = kVmStart, fmin = 0.0;
  int flag = 0;
  double f = std::abs(residual(Vm));
  for (int calls = 0;; ++calls) {
    if (calls >= kVmCallLimit) ThrowSysError(SysErrorKind::Overflow);  // the search failed
    BrentMinimization(ws, st, kVmLow, Vm, kVmHigh, f, kVmTol, Vm, fmin, flag);
    if (flag <= -1) break;  // converged, or the iteration limit: go on with the best point
    f = std::abs(residual(Vm));
  }
  Vm = RootOfResidual(residual, Vm);

  // State at the volume found.
  const double Z = Pm * Vm / (kRL * Tm);
  const double sr = sigm / kSigmaScale;
  V = kLitreToJPerBar * Vm * sr * sr * sr;

  const double v2 = Vm * Vm, v3 = v2 * Vm, v4 = v2 * v2, v5 = v4 * Vm, v6 = v5 * Vm;
  const double u = kGamma / v2;
  const double eu = std::exp(-u);
  const double bracket = 2.0 - (2.0 + u) * eu;
  const double lnphim = Z - 1.0 - Log(Z) + B / Vm + C / (2.0 * v2) + D / (4.0 * v4) + E / (5.0 * v5) +
                        (F / (2.0 * kGamma)) * bracket;

  // Minus the temperature derivatives of B..F at constant reduced volume.
  const double Bp = -21746.0546 * iT3 + 3328945.83 * iT4;
  const double Cp_ = 224.189118 * iT3 - 17765.74179 * iT4;
  const double Dp = 0.991581462 * iT3 - 494.708844 * iT4;
  const double Ep = 0.01931454594 * iT3 + 1.463835525 * iT4;
  const double Fp = 3.0 * a13 * iT4;
  // Q: minus the temperature derivative of the volume terms of ln phi.
  const double Q =
      Bp / Vm + Cp_ / (2.0 * v2) + Dp / (4.0 * v4) + Ep / (5.0 * v5) + (48677.2206 / 0.01798) * iT4 * bracket;

  for (int i = 1; i <= kMaxGasSpecies; ++i) {
    double epsi = 0.0, sigi = 0.0;
    for (int j = 1; j <= kMaxGasSpecies; ++j) {
      if (X[j] == 0.0) continue;
      epsi += db.FluidK1(i, j) * X[j] * std::sqrt(epsk[i] * epsk[j]);
      sigi += db.FluidK2(i, j) * X[j] * (sigma[i] + sigma[j]) / 2.0;
    }
    LnPhi[i] = lnphim - (2.0 * Tm / epsm) * (epsm - epsi) * Q + (1.0 - Z) * (6.0 / sigm) * (sigm - sigi);
  }

  // Residual enthalpy of the same equation of state: H - H(ideal gas) =
  // R T (Z - 1 + Tm Q), with the gas constant of the Gibbs energy, so that
  // H = G + T S with S = -dG/dT.
  const double hr = Z - 1.0 + Tm * Q;
  Hres = kR * T * hr;

  // Its derivative along the isobar: the reduced volume follows the
  // temperature through the equation of state.
  const double ZT = -(Bp / Vm + Cp_ / v2 + Dp / v4 + Ep / v5 + (Fp / v2) * (1.0 + u) * eu);
  const double ZV =
      -B / v2 - 2.0 * C / v3 - 4.0 * D / v5 - 5.0 * E / v6 - (2.0 * F / v3) * (1.0 + u - u * u) * eu;
  const double VmT = Div(kRL * (Z + Tm * ZT), Pm - kRL * Tm * ZV);
  const double dZ = Pm / (kRL * Tm) * VmT - Z / Tm;
  const double dBp = 3.0 * 21746.0546 * iT4 - 4.0 * 3328945.83 * iT5;
  const double dCp = -3.0 * 224.189118 * iT4 + 4.0 * 17765.74179 * iT5;
  const double dDp = -3.0 * 0.991581462 * iT4 + 4.0 * 494.708844 * iT5;
  const double dEp = -3.0 * 0.01931454594 * iT4 - 4.0 * 1.463835525 * iT5;
  const double QT = dBp / Vm + dCp / (2.0 * v2) + dDp / (4.0 * v4) + dEp / (5.0 * v5) +
                    (48677.2206 / 0.01798) * (-4.0 * iT5) * bracket;
  const double QV = ZT / Vm;
  const double dQ = QT + QV * VmT;
  CpRes = kR * (hr + Tm * (dZ + Q + Tm * dQ));

  Finite(V);
  Finite(Hres);
  Finite(CpRes);
  for (int i = 1; i <= kMaxGasSpecies; ++i) Finite(LnPhi[i]);
}

void GibbsFluidBM(Workspace& ws, const FluidRefData& ref, double T, double P, int k, const FluidVector& X,
                  FluidVector& LnPhi, double& Hres, double& V, double& G) {
  (void)k;  // always CO2: the melt term and the fugacity coefficient are those of CO2
  double Href, Sref, Cpref, Gref;
  GibbsFluidRef(ref, T, Href, Sref, Cpref, Gref);
  double V1, CpRes;
  DuanFugacity(ws, T, 1.0, X, V1, LnPhi, Hres, CpRes);
  const double G1 = Gref + kR * T * LnPhi[2];

  // Volume of CO2 in the melt, m3/mol with p in Pa.
  const double p = kPaPerBar * P;
  const double p2 = p * p, p3 = p2 * p, p4 = p3 * p;
  const double T2 = T * T, T3 = T2 * T;
  const double m0 = 1.3089e-4 - 3.1556e-7 * T + 2.4984e-10 * T2 - 5.9574e-14 * T3;
  const double m1 = 2.5991e-13 - 2.8705e-16 * T + 8.2935e-20 * T2;
  const double m2 = -4.4169e-24 + 9.8291e-28 * T;
  const double m3 = 1.1255e-33;
  V = kPaPerBar * (m0 + m1 * p + m2 * p2 + m3 * p3);

  const double I0 = 1.3089e-4 * p + 1.29955e-13 * p2 - (4.4169e-24 / 3.0) * p3 + 2.81375e-34 * p4;
  const double I = I0 - 3.1556e-7 * T * p - 1.43525e-16 * T * p2 + (9.8291e-28 / 3.0) * T * p3 +
                   2.4984e-10 * T2 * p + 4.14675e-20 * T2 * p2 - 5.9574e-14 * T3 * p;
  const double D = -I0 * (1.0 / T - 1.0 / kMeltTRef) - (2.4984e-10 * p + 4.14675e-20 * p2) * (T - kMeltTRef) +
                   5.9574e-14 * p * (T2 - kMeltTRef * kMeltTRef);
  G = G1 + I - T * D + kMeltG * kR * T;
}

void GibbsFluid(Workspace& ws, double T, double P, std::string_view Species, double& V, double& H, double& S,
                double& Cp, double& G, bool AsMeltComponent) {
  const int k = FluidSpeciesNumber(Species);
  if (k == 0) ThrowSysError(SysErrorKind::InvalidCall);
  const FluidRefData& ref = kFluidRef[k - 1];
  FluidVector X{};
  X[k] = 1.0;
  FluidVector LnPhi{};
  double v, h, s, cp, g;
  if (!AsMeltComponent) {
    double Href, Sref, Cpref, Gref, Hres, CpRes;
    GibbsFluidRef(ref, T, Href, Sref, Cpref, Gref);
    DuanFugacity(ws, T, P, X, v, LnPhi, Hres, CpRes);
    g = Gref + kR * T * (Log(P) + LnPhi[k]);
    h = Href + Hres;
    s = Div(h - g, T);
    cp = Cpref + CpRes;
  } else {
    if (k != 2) ThrowSysError(SysErrorKind::InvalidCall);
    double Hres, Gminus, Gplus, vOff;
    GibbsFluidBM(ws, ref, T - 0.1, P, k, X, LnPhi, Hres, vOff, Gminus);
    GibbsFluidBM(ws, ref, T + 0.1, P, k, X, LnPhi, Hres, vOff, Gplus);
    GibbsFluidBM(ws, ref, T, P, k, X, LnPhi, Hres, v, g);
    s = -(Gplus - Gminus) / 0.2;
    cp = -T * (Gplus + Gminus - 2.0 * g) / 0.01;
    h = g + T * s;
  }
  for (double x : {v, h, s, cp, g}) Finite(x);
  V = v;
  H = h;
  S = s;
  Cp = cp;
  G = g;
}

}  // namespace zelvane
