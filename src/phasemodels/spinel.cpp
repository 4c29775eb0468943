#include "phasemodels/spinel.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "files/text_forms.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

// --- cation ordering --------------------------------------------------------

constexpr double kROrder = 0.001987;  // kcal/(mol K)

// Ordering energies (kcal): constant, then the coefficients of Mg, Cr, Ti,
// Fe3, sMg, sAl, sCr, sFe3.
struct OrderingEnergy {
  double c0, mg, cr, ti, fe3, sMg, sAl, sCr, sFe3;
  double At(double Mg, double Cr, double Ti, double Fe3, double vMg, double vAl, double vCr,
            double vFe3) const {
    return c0 + mg * Mg + cr * Cr + ti * Ti + fe3 * Fe3 + sMg * vMg + sAl * vAl + sCr * vCr + sFe3 * vFe3;
  }
};
constexpr OrderingEnergy kGMg{-4.25, 0.0, -4.3, 0.65, 0.9, -1.6, 2.5, 7.5, -2.9};
constexpr OrderingEnergy kGAl{-4.2, 7.3, 0.7, -12.9, -0.1, 1.25, -9.0, -10.6, -9.1};
constexpr OrderingEnergy kGFe3{7.95, -2.15, 6.3, -5.7, -1.7, -1.45, -9.1, -18.0, 0.0};

// The root of a x^2 + b x + c = 0 that the ordering takes: the minus-sign
// root, or the linear solution when there is no real root or no quadratic
// term. A zero divisor raises a SysError.
double OrderingRoot(double a, double b, double c) {
  const double disc = b * b - 4.0 * a * c;
  if (disc < 0.0 || std::abs(a) <= 1e-16) return Div(-c, b);
  return Div(-b - Sqrt(disc), 2.0 * a);
}

// Equal to the bit (a kept value is reused only for exactly its input).
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// |x - x0| small against x, or absolutely.
bool Settled(double x, double x0) {
  const double d = std::abs(x - x0);
  return d <= 1e-6 * std::abs(x) || d <= 1e-12;
}

// --- activity model ---------------------------------------------------------

constexpr double kRSpinel = 0.00198726;  // kcal/(mol K)

// Interaction matrix (kcal), in the order Mg, Cr, Ti, Fe3, sMg, sAl, sCr, sFe3.
// clang-format off
constexpr double kW[8][8] = {
    {1.6,     1.075,   -4.9375, -4.25,  0.0,     -3.65,  -5.85,  1.075},
    {1.075,   10.0,    9.15,    10.0,   1.075,   -0.35,  -2.85,  -3.15},
    {-4.9375, 9.15,    20.8,    12.4,   -0.1625, 6.45,   1.9,    2.85},
    {-4.25,   10.0,    12.4,    10.0,   -0.225,  0.05,   -4.35,  0.85},
    {0.0,     1.075,   -0.1625, -0.225, 0.4,     -0.625, -1.875, 0.725},
    {-3.65,   -0.35,   6.45,    0.05,   -0.625,  4.5,    5.3,    4.55},
    {-5.85,   -2.85,   1.9,     -4.35,  -1.875,  5.3,    7.0,    9.0},
    {1.075,   -3.15,   2.85,    0.85,   0.725,   4.55,   9.0,    0.0},
};
// clang-format on

enum Site { kMgTet, kFe2Tet, kAlTet, kFe3Tet, kMgOct, kFe2Oct, kAlOct, kFe3Oct, kTiOct, kCrOct, kNumSites };

// How the reference energy of an end-member is formed: from the ordering of
// its pure composition (Al or Fe3+ parameter), or a fixed value.
// The first four index the references kept in SpinelCache.
enum class Reference { kHercynite, kSpinel, kMagnetite, kMagnesioferrite, kFixed };
static_assert(static_cast<int>(Reference::kFixed) == SpinelCache::kReferences);

struct EndMember {
  int output;   // 1..8: A1 spn .. A8 mgcmt
  double n[8];  // reference point in (Mg, Cr, Ti, Fe3, sMg, sAl, sCr, sFe3)
  double h;     // kcal
  struct Factor {
    Site site;
    int power;
  } P[3];  // site product; power 0 ends the list
  Reference ref;
  double pure[4];   // composition whose ordering sets the reference
  double fixedRef;  // reference without RT ln 2 terms (fixed end-members)
  double ln2Terms;  // multiples of -RT ln 2 in a fixed reference
};

// In the order of evaluation: hrcn, spn, usp, mt, mgtnt, mgfer, cmt, mgcmt.
// clang-format off
constexpr EndMember kEndMembers[8] = {
    {5, {0, 0, 0, 0, 0, 1, 0, 0},  -8.7, {{kFe2Tet, 1}, {kAlOct, 2}, {kMgTet, 0}},
     Reference::kHercynite, {0, 0, 0, 0}, 0, 0},
    {1, {1, 0, 0, 0, 1, 1, 0, 0},  -4.4, {{kMgTet, 1}, {kAlOct, 2}, {kMgTet, 0}},
     Reference::kSpinel, {1, 0, 0, 0}, 0, 0},
    {3, {0, 0, 1, 0, 0, 0, 0, 0},   0.0, {{kFe2Tet, 1}, {kFe2Oct, 1}, {kTiOct, 1}},
     Reference::kFixed, {0, 0, 0, 0}, 0.0, 2},
    {4, {0, 0, 0, 1, 0, 0, 0, 0},   0.0, {{kFe3Tet, 1}, {kFe2Oct, 1}, {kFe3Oct, 1}},
     Reference::kMagnetite, {0, 0, 0, 1}, 0, 0},
    {6, {2, 0, 1, 0, 0, 0, 0, 0},  13.1, {{kMgTet, 1}, {kMgOct, 1}, {kTiOct, 1}},
     Reference::kFixed, {0, 0, 0, 0}, 13.1, 2},
    {7, {1, 0, 0, 1, -1, 0, 0, 0}, 8.05, {{kFe3Tet, 1}, {kMgOct, 1}, {kFe3Oct, 1}},
     Reference::kMagnesioferrite, {1, 0, 0, 1}, 0, 0},
    {2, {0, 1, 0, 0, 0, 0, 1, 0}, -20.0, {{kFe2Tet, 1}, {kCrOct, 2}, {kMgTet, 0}},
     Reference::kFixed, {0, 0, 0, 0}, -20.0, 0},
    {8, {1, 1, 0, 0, 1, 0, 1, 0}, -13.1, {{kMgTet, 1}, {kCrOct, 2}, {kMgTet, 0}},
     Reference::kFixed, {0, 0, 0, 0}, -13.1, 0},
};
// clang-format on

double SiteValue(const SpinelOrdering& o, Site s) {
  switch (s) {
    case kMgTet:
      return o.MgTet;
    case kFe2Tet:
      return o.Fe2Tet;
    case kAlTet:
      return o.AlTet;
    case kFe3Tet:
      return o.Fe3Tet;
    case kMgOct:
      return o.MgOct;
    case kFe2Oct:
      return o.Fe2Oct;
    case kAlOct:
      return o.AlOct;
    case kFe3Oct:
      return o.Fe3Oct;
    case kTiOct:
      return o.TiOct;
    case kCrOct:
      return o.CrOct;
    case kNumSites:
      break;
  }
  return 0.0;
}

// The non-configurational potential of an end-member: h + (Y - n)'W(Y - n).
double MuStar(const EndMember& e, const double Y[8]) {
  double d[8];
  for (int j = 0; j < 8; ++j) d[j] = Y[j] - e.n[j];
  double q = 0.0;
  for (int j = 0; j < 8; ++j) {
    double row = 0.0;
    for (int k = 0; k < 8; ++k) row += kW[j][k] * d[k];
    q += d[j] * row;
  }
  return e.h + q;
}

std::string Site3(double v) { return FormatNumber(v, "0.000"); }

}  // namespace

void OrderSpinel(Workspace& ws, double T, double Mg, double Cr, double Ti, double Fe3, SpinelOrdering& o,
                 int& Failed) {
  Failed = 0;
  try {
    // The three pure compositions whose Mg parameter is tied to another one.
    const bool pureMgAl = Mg == 1.0 && Cr == 0.0 && Ti == 0.0 && Fe3 == 0.0;
    const bool pureMgCr = Mg == 1.0 && Cr == 1.0 && Ti == 0.0 && Fe3 == 0.0;
    const bool pureMgFe = Mg == 1.0 && Cr == 0.0 && Ti == 0.0 && Fe3 == 1.0;
    double& sMg = o.OrderMg;
    double& sAl = o.OrderAl;
    double& sCr = o.OrderCr;
    double& sFe3 = o.OrderFe3;
    if (pureMgAl) {
      sAl = 1.0, sMg = 1.0, sCr = 0.0, sFe3 = 0.0;
    } else if (pureMgCr) {
      sAl = 0.0, sCr = 1.0, sFe3 = 0.0, sMg = 2.0 * sCr - 1.0;
    } else if (pureMgFe) {
      sAl = 0.0, sCr = 0.0, sFe3 = 0.0, sMg = -1.0;
    } else {
      sMg = Mg / 2.0, sAl = Mg, sCr = Cr, sFe3 = 0.0;
    }

    const double RT = kROrder * T;
    const double Al = 1.0 - Cr - Ti - Fe3;
    bool converged = false;
    for (int n = 0; !converged && n <= 100; ++n) {
      const double sMg0 = sMg, sAl0 = sAl, sFe30 = sFe3;

      // Mg: MgOct Fe2Tet = K MgTet Fe2Oct.
      if (pureMgAl) {
        sMg = 2.0 * sAl - 1.0;
      } else if (pureMgCr) {
        sMg = 2.0 * sCr - 1.0;
      } else if (pureMgFe) {
        sMg = 2.0 * sFe3 - 1.0;
      } else {
        const double S = sAl + sCr + sFe3;
        const double K = Exp(Div(kGMg.At(Mg, Cr, Ti, Fe3, sMg, sAl, sCr, sFe3), RT));
        const double a = 1.0 - K;
        const double b = (-2.0 * Ti - 2.0 * S) - K * (2.0 - 2.0 * S);
        const double c = (2.0 * Mg * (Ti + S) - Mg * Mg) - K * (2.0 * Mg - Mg * Mg - 2.0 * Mg * S);
        sMg = OrderingRoot(a, b, c);
      }

      // Al: AlTet Fe2Oct = K Fe2Tet AlOct.
      if (pureMgAl) {
        const double K = Exp(Div(3.6 * (1.0 - 2.0 * sAl) - 4.4, RT));
        sAl = OrderingRoot(1.0 - K, -2.0 - K, 1.0);
        sMg = 2.0 * sAl - 1.0;
      } else {
        const double F = Ti - Mg / 2.0 - sMg / 2.0 + sCr + sFe3;
        const double D = 1.0 - Mg / 2.0 + sMg / 2.0 - sCr - sFe3;
        const double K = Exp(Div(kGAl.At(Mg, Cr, Ti, Fe3, sMg, sAl, sCr, sFe3), RT));
        sAl = OrderingRoot(1.0 - K, -(Al + D) - K * (F + Al), Al * D - K * F * Al);
      }

      // Fe3+: Fe3Tet Fe2Oct = K Fe2Tet Fe3Oct.
      if (pureMgFe) {
        const double K = Exp(Div(4.5 * (1.0 - 2.0 * sFe3) - 0.7, RT));
        sFe3 = OrderingRoot(1.0 - K, -2.0 - K, 1.0);
        sMg = 2.0 * sFe3 - 1.0;
      } else {
        const double F = Ti - Mg / 2.0 - sMg / 2.0 + sAl + sCr;
        const double D = 1.0 - Mg / 2.0 + sMg / 2.0 - sAl - sCr;
        const double K = Exp(Div(kGFe3.At(Mg, Cr, Ti, Fe3, sMg, sAl, sCr, sFe3), RT));
        sFe3 = OrderingRoot(1.0 - K, -(Fe3 + D) - K * (F + Fe3), Fe3 * D - K * F * Fe3);
      }

      converged = Settled(sMg, sMg0) && Settled(sAl, sAl0) && Settled(sFe3, sFe30);
    }

    o.MgTet = (Mg + sMg) / 2.0;
    o.Fe2Tet = Ti - Mg / 2.0 - sMg / 2.0 + sAl + sCr + sFe3;
    o.AlTet = 1.0 - Cr - Ti - Fe3 - sAl;
    o.Fe3Tet = Fe3 - sFe3;
    o.CrTet = Cr - sCr;
    o.MgOct = (Mg - sMg) / 4.0;
    o.Fe2Oct = (2.0 - Mg + sMg - 2.0 * sAl - 2.0 * sCr - 2.0 * sFe3) / 4.0;
    o.AlOct = (1.0 - Cr - Ti - Fe3 + sAl) / 2.0;
    o.Fe3Oct = (sFe3 + Fe3) / 2.0;
    o.TiOct = Ti / 2.0;
    o.CrOct = (sCr + Cr) / 2.0;
  } catch (const std::exception&) {
    if (!ws.flags.TrapErrors) throw;
    Failed = -1;
  }
}

void ActSpinel(Workspace& ws, double T, double Mg, double Cr, double Ti, double Fe3, double& A1, double& A2,
               double& A3, double& A4, double& A5, double& A6, double& A7, double& A8, int& Failed,
               std::string* SiteFormula) {
  double* const out[9] = {nullptr, &A1, &A2, &A3, &A4, &A5, &A6, &A7, &A8};
  auto allZero = [&] {
    for (int i = 1; i <= 8; ++i) *out[i] = 0.0;
  };
  Failed = 0;
  try {
    // Every range test is made; NaN fails them all.
    const double Z = 1.0 - (Mg + Cr + Ti + Fe3);
    if (!(Z >= -1.0 && Z <= 1.0)) Failed = -1;
    if (!(Mg >= 0.0 && Mg <= 2.0)) Failed = -1;
    if (!(Cr >= 0.0 && Cr <= 1.0)) Failed = -1;
    if (!(Ti >= 0.0 && Ti <= 1.0)) Failed = -1;
    if (!(Fe3 >= 0.0 && Fe3 <= 1.0)) Failed = -1;
    if (Failed == -1) return;

    // The same point as the last evaluation: its activities again.
    SpinelCache& cache = ws.spinel;
    const std::array<double, 5> input = {T, Mg, Cr, Ti, Fe3};
    if (!SiteFormula && cache.lastValid &&
        std::memcmp(input.data(), cache.lastInput.data(), sizeof(double) * input.size()) == 0) {
      for (int i = 1; i <= 8; ++i) *out[i] = cache.lastA[i - 1];
      return;
    }
    cache.lastValid = false;

    SpinelOrdering sol;
    OrderSpinel(ws, T, Mg, Cr, Ti, Fe3, sol, Failed);
    if (Failed == -1) {
      allZero();
      return;
    }
    for (int s = 0; s < kNumSites; ++s) {
      if (SiteValue(sol, static_cast<Site>(s)) < -1e-12) {
        Failed = -1;
        allZero();
        return;
      }
    }
    if (sol.CrTet < -1e-12) {
      Failed = -1;
      allZero();
      return;
    }

    const double Y[8] = {Mg, Cr, Ti, Fe3, sol.OrderMg, sol.OrderAl, sol.OrderCr, sol.OrderFe3};

    if (SiteFormula) {
      *SiteFormula = "[Mg:" + Site3(sol.MgTet) + " Fe'':" + Site3(sol.Fe2Tet) + " Al:" + Site3(sol.AlTet) +
                     " Fe''':" + Site3(sol.Fe3Tet) + "][" + "Mg:" + Site3(sol.MgOct) +
                     " Fe'':" + Site3(sol.Fe2Oct) + " Al:" + Site3(sol.AlOct) +
                     " Fe''':" + Site3(sol.Fe3Oct) + " Cr:" + Site3(sol.CrOct) + " Ti:" + Site3(sol.TiOct) +
                     "]2";
    }

    const double RT = kRSpinel * T;
    const double ln2 = std::log(2.0);
    bool pureFailed = false;  // an ordering of a pure end-member failed
    for (const EndMember& e : kEndMembers) {
      const double mu = MuStar(e, Y);
      bool occupied = true;
      double lnP = 0.0;
      for (const auto& f : e.P) {
        if (f.power == 0) break;
        const double y = SiteValue(sol, f.site);
        if (!(y > 0.0)) {
          occupied = false;
          break;
        }
        lnP += f.power * Log(y);
      }
      if (!occupied) {
        *out[e.output] = 0.0;
        continue;
      }

      double ref = 0.0;
      if (e.ref == Reference::kFixed) {
        ref = e.fixedRef - e.ln2Terms * RT * ln2;
      } else {
        // The pure end-member in its own ordering state, which depends on T
        // alone: kept for that T once found. A failed ordering leaves its
        // parameter as it stood when the fault struck.
        const int r = static_cast<int>(e.ref);
        if (cache.refValid[r] && SameBits(cache.refT[r], T)) {
          ref = cache.ref[r];
        } else {
          SpinelOrdering pure;
          int pureFail = 0;
          OrderSpinel(ws, T, e.pure[0], e.pure[1], e.pure[2], e.pure[3], pure, pureFail);
          if (pureFail == -1) pureFailed = true;
          switch (e.ref) {
            case Reference::kHercynite: {
              const double s = pure.OrderAl;
              ref = -8.7 + 4.5 * (1.0 - s) * (1.0 - s) + RT * (Log(s) + 2.0 * Log(1.0 + s) - 2.0 * ln2);
              break;
            }
            case Reference::kSpinel: {
              const double s = pure.OrderAl;
              ref = -4.4 + 3.6 * (1.0 - s) * (1.0 - s) + RT * (Log(s) + 2.0 * Log(1.0 + s) - 2.0 * ln2);
              break;
            }
            case Reference::kMagnetite: {
              const double s = pure.OrderFe3;
              ref = RT * (2.0 * Log(1.0 - s) + Log(1.0 + s) - 2.0 * ln2);
              break;
            }
            case Reference::kMagnesioferrite: {
              const double s = pure.OrderFe3;
              ref = 8.05 + 4.5 * s * s + RT * (2.0 * Log(1.0 - s) + Log(1.0 + s) - 2.0 * ln2);
              break;
            }
            case Reference::kFixed:
              break;
          }
          if (pureFail == 0) {
            cache.refValid[r] = true;
            cache.refT[r] = T;
            cache.ref[r] = ref;
          }
        }
      }
      *out[e.output] = Exp(Div(mu + RT * lnP - ref, RT));
    }
    Failed = pureFailed ? -1 : 0;
    if (Failed == 0) {
      cache.lastValid = true;
      cache.lastInput = input;
      for (int i = 1; i <= 8; ++i) cache.lastA[i - 1] = *out[i];
    }
  } catch (const std::exception&) {
    if (!ws.flags.TrapErrors) throw;
    Failed = -1;
  }
}

}  // namespace zelvane
