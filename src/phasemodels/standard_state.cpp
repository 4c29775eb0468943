#include "phasemodels/standard_state.h"

#include <cmath>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "database/database.h"
#include "phasemodels/albite.h"
#include "phasemodels/fluids.h"
#include "phasemodels/silica_pyrrhotite.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr double kTr = 298.15;
constexpr double kLiqVolumeTRef = 1673.0;  // K, reference of the liquid volumes

// Species with a lambda transition in the general evaluation, fluid species,
// the standard states of the liquid components.
constexpr int kH2OSpecies = 13, kCO2Species = 14;
constexpr int kFirstLiquidEntry = kNumDbSpecies;  // liquid component k is species 76 + k

// Throws unless every value is finite.
void CheckFinite(std::initializer_list<double> values) {
  for (double x : values) Finite(x);
}

// A column of the species table as a plain array (index i - 1), after
// checking that it holds every database species.
const double* Column(const Array1<double>& a) {
  if (a.Lower() != 1 || a.Upper() < kNumDbSpecies) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
  return a.Data();
}

// Enthalpy and entropy of species k heated at 1 bar from Tr to Tx with its
// table heat capacity, starting from Hf and S0.
void HeatedSolid(const SpeciesTable& t, int k, double Tx, double Hf, double S0, double& H, double& S) {
  const double k0 = t.SpeciesK0(k), k1 = t.SpeciesK1(k), k2 = t.SpeciesK2(k), k3 = t.SpeciesK3(k);
  const double inv = Div(1.0, Tx), inv2 = inv * inv, inv3 = inv2 * inv;
  const double sq = Sqrt(Tx);
  H = Hf + k0 * (Tx - kTr) + 2.0 * k1 * (sq - std::sqrt(kTr)) - k2 * (inv - 1.0 / kTr) -
      (k3 / 2.0) * (inv2 - 1.0 / (kTr * kTr));
  S = S0 + k0 * Log(Tx / kTr) - 2.0 * k1 * (1.0 / sq - 1.0 / std::sqrt(kTr)) -
      (k2 / 2.0) * (inv2 - 1.0 / (kTr * kTr)) - (k3 / 3.0) * (inv3 - 1.0 / (kTr * kTr * kTr));
}

// Heat capacity of species k at T from its table coefficients.
double SolidCp(const SpeciesTable& t, int k, double T) {
  const double inv = 1.0 / T;
  return t.SpeciesK0(k) + t.SpeciesK1(k) / std::sqrt(T) + t.SpeciesK2(k) * inv * inv +
         t.SpeciesK3(k) * inv * inv * inv;
}

// Pressure integral from 1 bar of the liquid volume of component k, and the
// stored volume, which leaves out the terms in d2V/dTdP and d2V/dP2.
void LiquidVolume(const SpeciesTable& t, int k, double T, double P, double& I, double& V) {
  const double u = T - kLiqVolumeTRef, p = P - 1.0;
  const double vr = t.LiqVr(k), a = t.LiqdVdT(k), b = t.LiqdVdP(k), c = t.Liqd2VdTdP(k), d = t.Liqd2VdP2(k);
  I = (vr + a * u) * p + (b + c * u) * p * p / 2.0 + d * p * p * p / 6.0;
  V = vr + a * u + b * p;
}

void StoreLiquid(StandardStateTables& ss, int k, double G, double H, double S, double Cp, double V) {
  CheckFinite({G, H, S, Cp, V});
  ss.LiqG0(k) = G;
  ss.LiqCp0(k) = Cp;
  ss.LiqV(k) = V;
  ss.LiqH0(k) = H;
  ss.LiqS0(k) = S;
}

void StoreSpecies(StandardStateTables& ss, int i, double G, double H, double S, double V, double Cp) {
  CheckFinite({G, H, S, V, Cp});
  ss.SpeciesV(i) = V;
  ss.SpeciesG(i) = G;
  ss.SpeciesCp(i) = Cp;
  ss.SpeciesH(i) = H;
  ss.SpeciesS(i) = S;
}

// Liquid SiO2: the glass heat capacity below 1480 K, the liquid's above, and
// a correction of G alone.
void LiquidSilica(Workspace& ws, double T, double P) {
  const SpeciesTable& t = ws.db.species;
  const int k = liq::SiO2;
  const double Tf = t.LiqTfus(k), Sf = t.LiqSfus(k);
  double Hs, Ss;
  HeatedSolid(t, k, Tf, -901554.0, 48.475, Hs, Ss);
  double H, S, Cp;
  if (T > 1480.0) {
    H = Hs + Tf * Sf + 81.373 * (T - Tf);
    S = Ss + Sf + 81.373 * Log(T / Tf);
    Cp = 81.373;
  } else {
    const double inv = Div(1.0, T);
    const double sq = Sqrt(T);
    H = Hs + Tf * Sf + 81.373 * (1480.0 - Tf) + 127.3 * (T - 1480.0) - 0.0053885 * (T * T - 1480.0 * 1480.0) -
        431270.0 * (inv - 1.0 / 1480.0) - 927.6 * (sq - std::sqrt(1480.0));
    S = Ss + Sf + 81.373 * std::log(1480.0 / Tf) + 127.3 * Log(T / 1480.0) - 0.010777 * (T - 1480.0) -
        215635.0 * (inv * inv - 1.0 / (1480.0 * 1480.0)) + 927.6 * (1.0 / sq - 1.0 / std::sqrt(1480.0));
    Cp = 127.3 - 0.010777 * T + 431270.0 * inv * inv - 463.8 / sq;
  }
  double I, V;
  LiquidVolume(t, k, T, P, I, V);
  const double tc = T - kKelvin;
  double G = H - T * S + I + 1000.0 * (0.75743 - 0.0044426 * tc + 2.4167e-6 * tc * tc);
  if (T < 1173.15) G += (1173.15 - T) * ws.options.SilicaLiqSlope;
  StoreLiquid(ws.ss, k, G, H, S, Cp, V);
}

// Components 2..12 and 15: the solid standard state heated to its fusion
// temperature (with its whole lambda transition), melted, and the liquid
// taken to T with a constant heat capacity.
void LiquidByFusion(Workspace& ws, int k, double T, double P) {
  const SpeciesTable& t = ws.db.species;
  const double Tf = t.LiqTfus(k), Sf = t.LiqSfus(k), Cpl = t.LiqCpl(k);
  double Hs, Ss;
  HeatedSolid(t, k, Tf, t.SpeciesHf(k), t.SpeciesS0(k), Hs, Ss);
  const double TL = t.SpeciesTLambda(k);
  if (TL != 0.0) {
    const double l1 = t.SpeciesL1(k), l2 = t.SpeciesL2(k), Ht = t.SpeciesHt(k);
    Hs += (l1 * l1 / 2.0) * (TL * TL - kTr * kTr) + (2.0 / 3.0) * l1 * l2 * (TL * TL * TL - kTr * kTr * kTr) +
          (l2 * l2 / 4.0) * (TL * TL * TL * TL - kTr * kTr * kTr * kTr) + Ht;
    Ss += l1 * l1 * (TL - kTr) + l1 * l2 * (TL * TL - kTr * kTr) +
          (l2 * l2 / 3.0) * (TL * TL * TL - kTr * kTr * kTr) + Ht / TL;
  }
  const double H = Hs + Tf * Sf + Cpl * (T - Tf);
  const double S = Ss + Sf + Cpl * Log(T / Tf);
  double I, V;
  LiquidVolume(t, k, T, P, I, V);
  StoreLiquid(ws.ss, k, H - T * S + I, H, S, SolidCp(t, k, T), V);
}

// Water in the melt: the pure fluid at 1 bar carried into the melt by a
// temperature- and pressure-dependent term.
void LiquidWater(Workspace& ws, double T, double P) {
  double Vw, Hw, Sw, Cpw, Gw;
  GibbsFluid(ws, T, 1.0, "H2O", Vw, Hw, Sw, Cpw, Gw, false);
  const double iT = Div(1.0, T), iT2 = iT * iT, iT3 = iT2 * iT;
  const double P2 = P * P, P3 = P2 * P, P4 = P3 * P;
  const double F = (0.11 * iT + 4.432e-5 + 1.405e-7 * T - 2.394e-11 * T * T) * P +
                   (7.337e-8 * iT - 1.17e-8 - 9.502e-13 * T) * P2 + (1.876e-10 * iT + 4.586e-13) * P3 -
                   1.191e-14 * P4 * iT;
  const double FT = (-0.11 * iT2 + 1.405e-7 - 4.788e-11 * T) * P + (-7.337e-8 * iT2 - 9.502e-13) * P2 -
                    1.876e-10 * P3 * iT2 + 1.191e-14 * P4 * iT2;
  const double FTT =
      (0.22 * iT3 - 4.788e-11) * P + 1.4674e-7 * P2 * iT3 + 3.752e-10 * P3 * iT3 - 2.382e-14 * P4 * iT3;
  const double A = -33676.0 * iT + 18.3527 + F;
  const double AT = 33676.0 * iT2 + FT;
  const double ATT = -67352.0 * iT3 + FTT;
  const double h = 6.8593e-8 * T * T + 2.9147 * Log(T) - 0.00096863 * T + 77.8899 / std::sqrt(T) -
                   28954.8 * iT - 2263.27 * iT2 - 15.8997;
  const double hT = 2.9147 * iT - 0.00096863 + 1.37186e-7 * T - 38.94495 / (T * std::sqrt(T)) +
                    28954.8 * iT2 + 4526.54 * iT3;
  const double G = kR * T * A + Gw - kR * T * h;
  const double Cp = Cpw - T * (2.0 * kR * AT + kR * T * ATT);
  const double V = kR * (0.11 + 4.432e-5 * T + 1.405e-7 * T * T - 2.394e-11 * T * T * T) +
                   2.0 * kR * (7.337e-8 - 1.17e-8 * T - 9.502e-13 * T * T) * P +
                   3.0 * kR * (1.876e-10 + 4.586e-13 * T) * P2 - 4.0 * kR * 1.191e-14 * P3;
  const double S = Sw - (kR * A + kR * T * AT) + (kR * h + kR * T * hT);
  StoreLiquid(ws.ss, liq::H2O, G, G + T * S, S, Cp, V);
}

// Steps 1 to 5: the liquid components and their copy into species 77..91.
void LiquidComponents(Workspace& ws, double T, double P) {
  StandardStateTables& ss = ws.ss;
  LiquidSilica(ws, T, P);
  for (int k = 2; k <= kNumOxides; ++k)
    if (k != liq::H2O && k != liq::CO2) LiquidByFusion(ws, k, T, P);
  LiquidWater(ws, T, P);
  GibbsFluid(ws, T, P, "CO2", ss.LiqV(liq::CO2), ss.LiqH0(liq::CO2), ss.LiqS0(liq::CO2), ss.LiqCp0(liq::CO2),
             ss.LiqG0(liq::CO2), true);
  for (int k = 1; k <= kNumOxides; ++k) {
    const int i = kFirstLiquidEntry + k;
    ss.SpeciesG(i) = ss.LiqG0(k);
    ss.SpeciesH(i) = ss.LiqH0(k);
    ss.SpeciesS(i) = ss.LiqS0(k);
    ss.SpeciesV(i) = ss.LiqV(k);
    ss.SpeciesCp(i) = ss.LiqCp0(k);
  }
}

// Step 6: integrated heat capacity, lambda transition, volume and its
// pressure integral of species 1..76 but the fluids 13 and 14.
void DatabaseSpecies(Workspace& ws, double T, double P) {
  const SpeciesTable& t = ws.db.species;
  const double *Hf = Column(t.SpeciesHf), *S0 = Column(t.SpeciesS0), *V0 = Column(t.SpeciesV0);
  const double *K0 = Column(t.SpeciesK0), *K1 = Column(t.SpeciesK1), *K2 = Column(t.SpeciesK2),
               *K3 = Column(t.SpeciesK3);
  const double *P1 = Column(t.SpeciesV1), *P2 = Column(t.SpeciesV2), *T1 = Column(t.SpeciesV3),
               *T2 = Column(t.SpeciesV4);
  const double *TLam = Column(t.SpeciesTLambda), *Ht = Column(t.SpeciesHt), *L1 = Column(t.SpeciesL1),
               *L2 = Column(t.SpeciesL2);

  const double inv = Div(1.0, T), inv2 = inv * inv, inv3 = inv2 * inv;
  const double sq = Sqrt(T), invSq = 1.0 / sq;
  const double lnT = Log(T / kTr);
  const double sqTr = std::sqrt(kTr), Tr2 = kTr * kTr, Tr3 = Tr2 * kTr, Tr4 = Tr3 * kTr;
  const double dT = T - kTr, p = P - 1.0;
  const double P2m1 = P * P - 1.0, P3m1 = P * P * P - 1.0;

  for (int i = 1; i <= kNumDbSpecies; ++i) {
    if (i == kH2OSpecies || i == kCO2Species) continue;
    const int n = i - 1;
    const double k0 = K0[n], k1 = K1[n], k2 = K2[n], k3 = K3[n];
    const double cp1 = k0 + k1 * invSq + k2 * inv2 + k3 * inv3;
    double H1 =
        Hf[n] + k0 * dT + 2.0 * k1 * (sq - sqTr) - k2 * (inv - 1.0 / kTr) - (k3 / 2.0) * (inv2 - 1.0 / Tr2);
    double S1 = S0[n] + k0 * lnT - 2.0 * k1 * (invSq - 1.0 / sqTr) - (k2 / 2.0) * (inv2 - 1.0 / Tr2) -
                (k3 / 3.0) * (inv3 - 1.0 / Tr3);
    const double TL = TLam[n];
    if (TL != 0.0) {
      const double l1 = L1[n], l2 = L2[n];
      const double Tu = T > TL ? TL : T;
      const double Tu2 = Tu * Tu, Tu3 = Tu2 * Tu;
      H1 += (l1 * l1 / 2.0) * (Tu2 - Tr2) + (2.0 / 3.0) * l1 * l2 * (Tu3 - Tr3) +
            (l2 * l2 / 4.0) * (Tu3 * Tu - Tr4);
      S1 += l1 * l1 * (Tu - kTr) + l1 * l2 * (Tu2 - Tr2) + (l2 * l2 / 3.0) * (Tu3 - Tr3);
      if (T > TL) {
        H1 += Ht[n];
        S1 += Ht[n] / TL;
      }
    }
    const double v0 = V0[n], p1 = P1[n], p2 = P2[n], t1 = T1[n], t2 = T2[n];
    const double thermal = t1 * dT + t2 * dT * dT;
    const double V = v0 * (1.0 + p1 * p + p2 * p * p + thermal);
    const double I = v0 * ((1.0 - p1 + p2 + thermal) * p + (p1 / 2.0 - p2) * P2m1 + (p2 / 3.0) * P3m1);
    const double E = v0 * (t1 + 2.0 * t2 * dT) * p;
    StoreSpecies(ws.ss, i, H1 - T * S1 + I, H1 + I - T * E, S1 - E, V, cp1 - 2.0 * v0 * t2 * T * p);
  }
}

// Step 8: O2 gas at T and 1 bar.
double GibbsO2(double T) {
  const double H = 23.10248 * (T - kTr) + 1609.7752 * (Sqrt(T) - std::sqrt(kTr)) -
                   1762835.0 * (Div(1.0, T) - 1.0 / kTr) - 18172.9196 * Log(T / kTr) -
                   0.001338 * (T * T - kTr * kTr);
  const double S = 205.15 + 23.10248 * std::log(T / kTr) -
                   1609.7752 * (1.0 / std::sqrt(T) - 1.0 / std::sqrt(kTr)) -
                   881417.5 * (1.0 / (T * T) - 1.0 / (kTr * kTr)) + 18172.9196 * (1.0 / T - 1.0 / kTr) -
                   0.002676 * (T - kTr);
  return Finite(H - T * S);
}

// Step 10.3: disordering contributions, counted from Tmin to min(T, Tmax).
struct Disordering {
  int species;
  double d0, d1, d2, d3, d4, Tmin, Tmax, d5;  // d5 0: no volume of disorder
};
constexpr Disordering kDisordering[] = {
    {23, 282.98, -4830, 3621000, -0.15733, 3.477e-5, 298.15, 1436, 410630},  // sanidine
    {43, -221.74, 0, 17291000, 0.3695, -1.469e-4, 698, 1600, 0},             // gehlenite
    {75, -9.42, 0, 385000, 0.01732, 5.02e-6, 298, 1423, 0},                  // dolomite
};

void Disorder(StandardStateTables& ss, const Disordering& c, double T, double Ps) {
  const int i = c.species;
  if (!(T > c.Tmin)) return;  // no disorder at or below Tmin
  const double Tm = T <= c.Tmax ? T : c.Tmax;
  const double DH = c.d0 * (Tm - c.Tmin) + 2.0 * c.d1 * (std::sqrt(Tm) - std::sqrt(c.Tmin)) -
                    c.d2 * (1.0 / Tm - 1.0 / c.Tmin) + (c.d3 / 2.0) * (Tm * Tm - c.Tmin * c.Tmin) +
                    (c.d4 / 3.0) * (Tm * Tm * Tm - c.Tmin * c.Tmin * c.Tmin);
  const double DS = c.d0 * std::log(Tm / c.Tmin) -
                    2.0 * c.d1 * (1.0 / std::sqrt(Tm) - 1.0 / std::sqrt(c.Tmin)) -
                    (c.d2 / 2.0) * (1.0 / (Tm * Tm) - 1.0 / (c.Tmin * c.Tmin)) + c.d3 * (Tm - c.Tmin) +
                    (c.d4 / 2.0) * (Tm * Tm - c.Tmin * c.Tmin);
  const double DV = c.d5 != 0.0 ? DH / c.d5 : 0.0;
  double G = ss.SpeciesG(i) + DH - T * DS + (Ps - 1.0) * DV;
  double H = ss.SpeciesH(i) + DH + (Ps - 1.0) * DV;
  double S = ss.SpeciesS(i) + DS;
  const double V = ss.SpeciesV(i) + DV;
  double Cp = ss.SpeciesCp(i);
  if (T < c.Tmax) {
    const double Cd = c.d0 + c.d1 / std::sqrt(T) + c.d2 / (T * T) + c.d3 * T + c.d4 * T * T;
    Cp += Cd;
    if (c.d5 != 0.0) {
      const double dCd =
          -(c.d1 / 2.0) / (T * std::sqrt(T)) - 2.0 * c.d2 / (T * T * T) + c.d3 + 2.0 * c.d4 * T;
      H -= T * (Ps - 1.0) * Cd / c.d5;
      S -= (Ps - 1.0) * Cd / c.d5;
      Cp -= T * (Ps - 1.0) * dCd / c.d5;
    }
  }
  StoreSpecies(ss, i, G, H, S, V, Cp);
}

// Step 12: X(target) = sum of weight x X(source) over the five arrays.
void Combine(StandardStateTables& ss, int target, std::initializer_list<std::pair<int, double>> terms) {
  auto sum = [&](const Array1<double>& X) {
    double s = 0.0;
    for (const auto& [i, w] : terms) s += w * X(i);
    return s;
  };
  StoreSpecies(ss, target, sum(ss.SpeciesG), sum(ss.SpeciesH), sum(ss.SpeciesS), sum(ss.SpeciesV),
               sum(ss.SpeciesCp));
}

void GibbsSteps(Workspace& ws, double T, double P, double Ps) {
  // A temperature at or below absolute zero cannot be evaluated.
  if (!(T > 0.0)) ThrowSysError(T == 0.0 ? SysErrorKind::DivisionByZero : SysErrorKind::InvalidCall);
  StandardStateTables& ss = ws.ss;
  ws.pyroxene.Clear();  // its energies are about to change

  LiquidComponents(ws, T, P);  // steps 1-5
  DatabaseSpecies(ws, T, Ps);  // step 6

  // Step 7: the pure fluid species.
  static constexpr std::pair<int, std::string_view> kFluids[] = {{13, "H2O"}, {14, "CO2"}, {69, "H2S"},
                                                                 {70, "SO2"}, {71, "CO"},  {73, "CH4"}};
  for (const auto& [i, name] : kFluids)
    GibbsFluid(ws, T, Ps, name, ss.SpeciesV(i), ss.SpeciesH(i), ss.SpeciesS(i), ss.SpeciesCp(i),
               ss.SpeciesG(i), false);

  ss.GO2 = GibbsO2(T);     // step 8
  GibbsSilica(ws, T, Ps);  // step 9

  // Step 10: nepheline's high-temperature transition, albite's ordering,
  // disordering of sanidine, gehlenite and dolomite.
  if (T > 1180.15) {
    StoreSpecies(ss, 24, ss.SpeciesG(24) + 2393.0 - 2393.0 * T / 1180.15, ss.SpeciesH(24) + 2393.0,
                 ss.SpeciesS(24) + 2393.0 / 1180.15, ss.SpeciesV(24), ss.SpeciesCp(24));
  }
  double aG, aH, aS, aCp, aV;
  AlbiteProperties(ws, Ps, T, aG, aH, aS, aCp, aV);
  StoreSpecies(ss, 21, ss.SpeciesG(21) + aG, ss.SpeciesH(21) + aH, ss.SpeciesS(21) + aS, ss.SpeciesV(21) + aV,
               ss.SpeciesCp(21) + aCp);
  for (const Disordering& d : kDisordering) Disorder(ss, d, T, Ps);

  // Step 11: pyrrhotite.
  GibbsPyrrhotite(T, Ps, ss.SpeciesV(65), ss.SpeciesCp(65), ss.SpeciesH(65), ss.SpeciesS(65),
                  ss.SpeciesG(65));

  // Step 12: species derived from others. FeS-Liq and FeO take the liquid
  // components' enthalpy and entropy at 1 bar.
  {
    const double H = ss.LiqH0(liq::FeS) - 35000.0, S = ss.LiqS0(liq::FeS);
    StoreSpecies(ss, 67, H - T * S, H, S, ss.LiqV(liq::FeS), ss.LiqCp0(liq::FeS));
  }
  {
    const double H = (ss.LiqH0(liq::Fe2SiO4) - ss.LiqH0(liq::SiO2)) / 2.0 + 20000.0;
    const double S = (ss.LiqS0(liq::Fe2SiO4) - ss.LiqS0(liq::SiO2)) / 2.0;
    StoreSpecies(ss, 68, H - T * S, H, S, (ss.LiqV(liq::Fe2SiO4) - ss.LiqV(liq::SiO2)) / 2.0,
                 (ss.LiqCp0(liq::Fe2SiO4) - ss.LiqCp0(liq::SiO2)) / 2.0);
  }
  Combine(ss, 56, {{45, 2.0}, {32, 1.0}, {31, -2.0}});  // MgTitanate: 2 spinel + ulvospinel - 2 hercynite
  Combine(ss, 57, {{45, 1.0}, {40, 1.0}, {31, -1.0}});  // MgFerrite: spinel + magnetite - hercynite
  Combine(ss, 5, {{45, 1.0}, {30, 1.0}, {31, -1.0}});   // picrochromite: spinel + chromite - hercynite
}

}  // namespace

bool Gibbs(Workspace& ws, double T, double P, double Ps) {
  try {
    GibbsSteps(ws, T, P, Ps);
    return true;
  } catch (const std::exception& e) {
    ws.flags.ErrorFlag = true;
    if (!ws.flags.TrapErrors) throw;
    ws.sink.ErrorReport(SubroutineError(e, "Gibbs"), false);
    return false;
  }
}

}  // namespace zelvane
