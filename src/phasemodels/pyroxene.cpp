// The pyroxene activity model: ActPyroxene, GibbsCpxEx and its coefficient
// routines GibbsCpxEx1..4.
#include "phasemodels/pyroxene.h"

#include <cstddef>
#include <cstring>

#include "files/text_forms.h"
#include "phasemodels/olivine_opx.h"
#include "phasemodels/pyroxene_polynomial.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

namespace {

constexpr double R = 8.3143;  // J/(mol K)

// Species of the standard states.
constexpr int kAlBuffonite = 18, kBuffonite = 19, kEssenite = 20, kClinoenstatite = 37, kFerrosilite = 39,
              kJadeite = 58, kDiopside = 63, kHedenbergite = 64;

// The species whose standard-state energies enter the coefficients.
constexpr std::array<int, PyroxeneTPCache::kStandardStates> kCoefficientSpecies = {18, 19, 20, 37, 58,
                                                                                   60, 61, 62, 63, 64};

// Equal to the bit (a cached value is reused only for exactly its inputs).
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
template <std::size_t N>
bool SameBits(const std::array<double, N>& a, const std::array<double, N>& b) {
  return std::memcmp(a.data(), b.data(), sizeof(double) * N) == 0;
}

// Coefficient k of the polynomial at T and P with its standard-state parts.
double Coefficient(const Workspace& ws, int k, double T, double P) {
  double c = cpx::CoefficientTP(k, T, P);
  for (const cpx::SpeciesPart& part : cpx::kTerms[k].ss)
    if (part.species != 0) c += part.weight * ws.ss.SpeciesG(part.species);
  return Finite(c);
}

// The coefficients of one block, in the table's order.
template <std::size_t N>
void BlockCoefficients(const Workspace& ws, int block, double T, double P, std::array<double, N>& C) {
  std::size_t n = 0;
  for (int k = 0; k < cpx::kNumTerms && n < N; ++k)
    if (cpx::kTerms[k].block == block) C[n++] = Coefficient(ws, k, T, P);
}

// Copies a block's coefficients to their places among all 93.
template <std::size_t N>
void Scatter(int block, const std::array<double, N>& C, cpx::Coefficients& coef) {
  std::size_t n = 0;
  for (int k = 0; k < cpx::kNumTerms && n < N; ++k)
    if (cpx::kTerms[k].block == block) coef[k] = C[n++];
}

// The points (hd, Albf, buf, ess, jd, cen, s1, s2) that stand for the pure
// end-members di, hd, Al-bf, buf, ess, jd and cen.
constexpr std::array<cpx::Point, 7> kEndMemberPoint = {{
    {0, 0, 0, 0, 0, 0, 0, 0},
    {1, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 0, 0, 0, 0, 0, 0},
    {0, 0, 1, 0, 0, 0, 0, 0},
    {0, 0, 0, 1, 0, 0, 1, 0},
    {0, 0.5, -0.5, 0.5, 1, 0, -1, 0},
    {0, 0, 0, 0, 0, 1, 0, -1},
}};

// Quantities whose logarithms make up the configurational potentials.
// clang-format off
enum SiteQ : int {
  kCaM2, kMgM1, kFeM1, kAlT, kFe3T, kTiM1, kFe3M1, kAlM1, kNaM2, kMgM2,
  kQ1, kQ2, kQ3, kQ4, kQ5, kQ6, kQ7, kNumSiteQ
};
// clang-format on

struct LogTerm {
  int q = -1;  // -1: unused
  double c = 0.0;
};
using LogRow = std::array<LogTerm, 10>;

// Configurational potential of each end-member, in units of RT: sum of c ln q.
// clang-format off
constexpr std::array<LogRow, 7> kConfigRows = {{
    {{{kCaM2, 1}, {kMgM1, 1}, {kQ1, -1}, {kQ2, -1}, {kQ3, 1}, {kQ4, -1}}},                        // di
    {{{kCaM2, 1}, {kFeM1, 1}, {kQ1, -1}, {kQ2, -1}, {kQ3, 1}, {kQ4, -1}}},                        // hd
    {{{kAlT, 1}, {kCaM2, 1}, {kMgM1, 0.5}, {kTiM1, 0.5}, {kQ1, -0.5}, {kQ2, -1}, {kQ4, -0.5},
      {kQ5, 0.5}, {kQ6, -1}, {kQ7, -0.5}}},                                                       // Al-bf
    {{{kFe3T, 1}, {kCaM2, 1}, {kMgM1, 1}, {kTiM1, 0.5}, {kQ1, -0.5}, {kQ2, -1}, {kQ4, -0.5},
      {kQ5, 0.5}, {kQ6, -1}, {kQ7, -0.5}}},                                                       // buf
    {{{kAlT, 1}, {kFe3M1, 1}, {kCaM2, 1}, {kQ1, -1}, {kQ2, -1}, {kQ5, 1}, {kQ6, -1}, {kQ7, -1}}},  // ess
    {{{kAlM1, 1}, {kNaM2, 1}, {kQ1, -1}, {kQ7, -1}}},                                             // jd
    {{{kMgM1, 1}, {kMgM2, 1}, {kQ1, -1}, {kQ2, -1}, {kQ3, 1}, {kQ4, -1}}},                        // cen
}};
// clang-format on

std::string F3(double v) { return FormatNumber(v, "0.000"); }

// The model's standard state of ferrosilite, the exchange 2 hd - 2 di + cen:
// the value its entry in the table takes, so that G(39) + RT ln a8 is the
// model's potential of fs.
double FerrosiliteG0(const Workspace& ws) {
  const auto& SG = ws.ss.SpeciesG;
  return 2.0 * (SG(kHedenbergite) - SG(kDiopside)) + SG(kClinoenstatite);
}

}  // namespace

void GibbsCpxEx1(Workspace& ws, double T, double P, double, double, double, double, double, double, double,
                 double, double, std::array<double, 9>& C, int& Failed) {
  try {
    BlockCoefficients(ws, 1, T, P, C);
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    Failed = -1;
    ws.sink.ErrorReport(SubroutineError(e, "GibbsCpxEx1"), false);
  }
}

void GibbsCpxEx2(Workspace& ws, double T, double P, double, double, double, double, double, double, double,
                 double, double, std::array<double, 15>& C, int& Failed) {
  try {
    BlockCoefficients(ws, 2, T, P, C);
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    Failed = -1;
    ws.sink.ErrorReport(SubroutineError(e, "GibbsCpxEx2"), false);
  }
}

void GibbsCpxEx3(Workspace& ws, double T, double P, double, double, double, double, double, double, double,
                 double, double, std::array<double, 13>& C, int& Failed) {
  try {
    BlockCoefficients(ws, 3, T, P, C);
  } catch (const std::exception&) {
    if (!ws.flags.TrapErrors) throw;
    Failed = -1;
  }
}

void GibbsCpxEx4(Workspace& ws, double T, double P, double, double, double, double, double, double, double,
                 double, double, std::array<double, 20>& C, int& Failed) {
  try {
    BlockCoefficients(ws, 4, T, P, C);
  } catch (const std::exception&) {
    if (!ws.flags.TrapErrors) throw;
    Failed = -1;
  }
}

void GibbsCpxEx(Workspace& ws, double T, double P, double di, double hd, double Albf, double buf, double ess,
                double jd, double cen, double s1, double s2, double& dGdhd, double& dGdAlbf, double& dGdbuf,
                double& dGdess, double& dGdjd, double& dGdcen, double& dGds1, double& dGds2, double& G,
                double& MuDi, double& MuHd, double& MuAlbf, double& MuBuf, double& MuEss, double& MuJd,
                double& MuCen, int& Failed) {
  try {
    // The coefficients depend on T, P and ten standard-state energies only:
    // formed once for them and kept.
    PyroxeneTPCache& cache = ws.pyroxene;
    std::array<double, PyroxeneTPCache::kStandardStates> g0;
    for (int i = 0; i < PyroxeneTPCache::kStandardStates; ++i) g0[i] = ws.ss.SpeciesG(kCoefficientSpecies[i]);
    if (!(cache.fullValid && SameBits(cache.fullT, T) && SameBits(cache.fullP, P) && SameBits(cache.g, g0))) {
      cpx::Coefficients coef{};
      for (int k = 0; k < cpx::kNumTerms; ++k)
        if (cpx::kTerms[k].block == 0) coef[k] = Coefficient(ws, k, T, P);
      std::array<double, 15> c2;
      GibbsCpxEx2(ws, T, P, di, hd, Albf, buf, ess, jd, cen, s1, s2, c2, Failed);
      if (Failed == -1) return;
      Scatter(2, c2, coef);
      std::array<double, 9> c1;
      GibbsCpxEx1(ws, T, P, di, hd, Albf, buf, ess, jd, cen, s1, s2, c1, Failed);
      if (Failed == -1) return;
      Scatter(1, c1, coef);
      std::array<double, 13> c3;
      GibbsCpxEx3(ws, T, P, di, hd, Albf, buf, ess, jd, cen, s1, s2, c3, Failed);
      if (Failed == -1) return;
      Scatter(3, c3, coef);
      std::array<double, 20> c4;
      GibbsCpxEx4(ws, T, P, di, hd, Albf, buf, ess, jd, cen, s1, s2, c4, Failed);
      if (Failed == -1) return;
      Scatter(4, c4, coef);
      cache.coef = coef;
      cache.g = g0;
      cache.fullT = T;
      cache.fullP = P;
      cache.fullValid = true;
    }
    const cpx::Coefficients& coef = cache.coef;

    const cpx::Point x = {hd, Albf, buf, ess, jd, cen, s1, s2};
    cpx::Point grad;
    const double g = Finite(cpx::Evaluate(coef, x, grad));
    for (double d : grad) Finite(d);

    // Potential of an end-member: the tangent plane at x taken at its point.
    std::array<double, 7> mu;
    for (int k = 0; k < 7; ++k) {
      double m = g;
      for (int i = 0; i < cpx::kNumVars; ++i) m += (kEndMemberPoint[k][i] - x[i]) * grad[i];
      mu[k] = Finite(m);
    }

    // Essenite refers to its own equilibrium order, not to s1 = 1; that
    // order depends on T and P only, so its correction is kept.
    if (!(cache.essValid && SameBits(cache.essT, T) && SameBits(cache.essP, P))) {
      double sE = 0.0, s2E = 0.0;
      std::array<double, 12> sites;
      int failed = Failed;
      OrderCpx(ws, T, P, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, sE, s2E, sites[0], sites[1], sites[2], sites[3],
               sites[4], sites[5], sites[6], sites[7], sites[8], sites[9], sites[10], sites[11], failed);
      cache.essLog = R * T * Log((1.0 + sE) * (1.0 + sE) / 2.0);
      cache.essSquare = 35670.0 * sE * sE;
      cache.essFailed = failed == -1;
      cache.essT = T;
      cache.essP = P;
      cache.essValid = true;
    }
    if (cache.essFailed) Failed = -1;
    mu[4] = Finite(mu[4] - cache.essLog - cache.essSquare);

    dGdhd = grad[cpx::kHd];
    dGdAlbf = grad[cpx::kAlbf];
    dGdbuf = grad[cpx::kBuf];
    dGdess = grad[cpx::kEss];
    dGdjd = grad[cpx::kJd];
    dGdcen = grad[cpx::kCen];
    dGds1 = grad[cpx::kS1];
    dGds2 = grad[cpx::kS2];
    G = g;
    MuDi = mu[0];
    MuHd = mu[1];
    MuAlbf = mu[2];
    MuBuf = mu[3];
    MuEss = mu[4];
    MuJd = mu[5];
    MuCen = mu[6];
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    Failed = -1;
    ws.sink.ErrorReport(SubroutineError(e, "GibbsCpxEx"), false);
  }
}

void ActPyroxene(Workspace& ws, double T, double P, double di, double hd, double Albf, double buf, double ess,
                 double jd, double cen, double& s1, double& s2, double& a1, double& a2, double& a3,
                 double& a4, double& a5, double& a6, double& a7, double& a8, int& Failed,
                 std::string* SiteFormula) {
  try {
    a1 = a2 = a3 = a4 = a5 = a6 = a7 = a8 = 0.0;

    // Range. The fractions sum to 1; rounding may put the sum a little
    // outside its limits, which is accepted. NaN fails every test.
    constexpr double kSumTolerance = 1e-12;
    auto inside = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
    const double sum = di + hd + Albf + buf + ess + jd + cen;
    bool refused = !inside(sum, -kSumTolerance, 1.0 + kSumTolerance);
    if (!inside(di, -2.0, 1.0)) refused = true;
    if (!inside(hd, 0.0, 2.0)) refused = true;
    for (double v : {Albf, buf, ess, jd, cen})
      if (!inside(v, 0.0, 1.0)) refused = true;
    if (refused) {
      Failed = -1;
      return;
    }

    // A Ca-free Fe-Mg pyroxene is the two-site orthopyroxene.
    if (di == -hd && cen == 1.0) {
      ActOpx(ws, T, P, 1.0 - hd / 2.0, a7, a8, Failed);
      if (SiteFormula) *SiteFormula = "[Mg:" + F3(2.0 - hd) + " Fe:" + F3(hd) + "]Si2O6";
      return;
    }

    // The same point as the last evaluation, under the same standard
    // states: its order and activities again, with the host's yield and the
    // ferrosilite entry as the evaluation below makes them. (The key is
    // everything the evaluation reads: T, P, the fractions and the ten
    // standard states of the coefficients, which hold those of the
    // activities.)
    const auto& SG = ws.ss.SpeciesG;
    PyroxeneTPCache& cache = ws.pyroxene;
    const std::array<double, 9> input = {T, P, di, hd, Albf, buf, ess, jd, cen};
    auto sameStandardStates = [&] {
      for (int i = 0; i < PyroxeneTPCache::kStandardStates; ++i)
        if (!SameBits(cache.lastG[i], SG(kCoefficientSpecies[i]))) return false;
      return true;
    };
    const bool memo = !SiteFormula && Failed == 0;
    if (memo && cache.lastValid && SameBits(cache.lastInput, input) && sameStandardStates()) {
      const auto& o = cache.lastOutput;
      s1 = o[0], s2 = o[1];
      a1 = o[2], a2 = o[3], a3 = o[4], a4 = o[5], a5 = o[6], a6 = o[7], a7 = o[8], a8 = o[9];
      ws.host().Yield();
      if (hd > 0.0 && cen > 0.0) ws.ss.SpeciesG(kFerrosilite) = FerrosiliteG0(ws);
      return;
    }
    cache.lastValid = false;

    double alT, fe3T, siT, alM1, fe3M1, tiM1, feM1, mgM1, naM2, feM2, mgM2, caM2;
    OrderCpx(ws, T, P, di, hd, Albf, buf, ess, jd, cen, s1, s2, alT, fe3T, siT, alM1, fe3M1, tiM1, feM1, mgM1,
             naM2, feM2, mgM2, caM2, Failed);
    if (Failed == -1) return;

    if (SiteFormula) {
      if (ws.db.phases.NumEndMembers(5) > 4) {
        *SiteFormula = "[Ca:" + F3(caM2) + " Mg:" + F3(mgM1 + mgM2) + " Fe:" + F3(feM1 + feM2) +
                       " Ti:" + F3(tiM1) + " Na:" + F3(naM2) + " Al:" + F3(alM1) + " Fe3+:" + F3(fe3M1) +
                       "][Al:" + F3(alT) + " Fe3+:" + F3(fe3T) + " Si:" + F3(siT) + "]O6";
      } else {
        *SiteFormula = "[Ca:" + F3(caM2) + " Mg:" + F3(mgM1 + mgM2) + " Fe:" + F3(feM1 + feM2) + "]Si2O6";
      }
    }

    double dG[8], G;
    std::array<double, 7> mu;
    GibbsCpxEx(ws, T, P, di, hd, Albf, buf, ess, jd, cen, s1, s2, dG[0], dG[1], dG[2], dG[3], dG[4], dG[5],
               dG[6], dG[7], G, mu[0], mu[1], mu[2], mu[3], mu[4], mu[5], mu[6], Failed);
    ws.host().Yield();
    if (Failed == -1) return;

    // Configurational parts, RT sum c ln q, each under its condition.
    const double tb = (Albf + buf) / 2.0;
    const std::array<double, kNumSiteQ> q = {
        caM2,
        mgM1,
        feM1,
        alT,
        fe3T,
        tiM1,
        fe3M1,
        alM1,
        naM2,
        mgM2,
        1.0 - tb,                             // Q1
        1.0 - jd,                             // Q2
        1.0 - Albf - buf - ess - jd / 2.0,    // Q3
        1.0 - tb - ess - jd / 2.0,            // Q4
        tb + ess - jd / 2.0,                  // Q5
        (Albf + buf + ess) / 2.0 - jd / 4.0,  // Q6
        tb + ess + jd / 2.0,                  // Q7
    };
    std::array<double, kNumSiteQ> lnq;
    std::array<bool, kNumSiteQ> known{};
    auto configPart = [&](int k) {
      double sumLn = 0.0;
      for (const LogTerm& t : kConfigRows[k]) {
        if (t.q < 0) break;
        if (!known[t.q]) {
          lnq[t.q] = Log(q[t.q]);
          known[t.q] = true;
        }
        sumLn += t.c * lnq[t.q];
      }
      return R * T * sumLn;
    };
    const std::array<bool, 7> formed = {
        di != -hd, di != -hd, Albf > 0.0, buf > 0.0, ess > 0.0, jd > 0.0, cen > 0.0 && cen < 1.0};
    for (int k = 0; k < 7; ++k)
      if (formed[k]) mu[k] += configPart(k);

    // Activities against the standard states, each where its end-member is present.
    const double RT = R * T;
    auto activity = [&](double muK, double g0) { return Exp(Div(muK - g0, RT)); };
    if (di != 0.0 && di > -2.0) a1 = activity(mu[0], SG(kDiopside));
    if (hd > 0.0 && hd < 2.0) a2 = activity(mu[1], SG(kHedenbergite));
    if (Albf > 0.0) a3 = activity(mu[2], SG(kAlBuffonite));
    if (buf > 0.0) a4 = activity(mu[3], SG(kBuffonite));
    if (ess > 0.0) a5 = activity(mu[4], SG(kEssenite));
    if (jd > 0.0) a6 = activity(mu[5], SG(kJadeite));
    if (di >= -2.0 && cen > 0.0 && hd <= 2.0) a7 = activity(mu[6], SG(kClinoenstatite));

    // Ferrosilite from its exchange with di, hd and cen; its standard state
    // in the table is made to match, so that G(39) + RT ln a8 is its potential.
    if (hd > 0.0 && cen > 0.0) {
      const double muFs = 2.0 * (mu[1] - mu[0]) + mu[6];
      const double g0Fs = FerrosiliteG0(ws);
      a8 = activity(muFs, g0Fs);
      ws.ss.SpeciesG(kFerrosilite) = g0Fs;
    }
    if (memo && Failed == 0) {
      // The coefficients were built from (or checked against) the energies
      // of this call.
      cache.lastValid = true;
      cache.lastInput = input;
      cache.lastG = cache.g;
      cache.lastOutput = {s1, s2, a1, a2, a3, a4, a5, a6, a7, a8};
    }
  } catch (const std::exception&) {
    if (!ws.flags.TrapErrors) throw;
    Failed = -1;
  }
}

}  // namespace zelvane
