// Cation order of the pyroxene model: OrderCpx.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "phasemodels/pyroxene.h"
#include "phasemodels/pyroxene_polynomial.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

namespace {

constexpr double R = 8.3143;  // J/(mol K)

constexpr double kS1Tolerance = 1e-6;  // on the secant step
constexpr int kS1Evaluations = 101;    // per search
constexpr double kS1StepFromZero = -0.0005;
constexpr double kS1StepFromMid = 0.0001;
constexpr double kS2Tolerance = 1e-5;  // on the secant step
constexpr int kS2Passes = 11;          // evaluations of the s2 condition
constexpr double kS2Step = 0.002;
constexpr double kS2StartMargin = 0.0005;  // of the start above the lower end

}  // namespace

void OrderCpx(Workspace& ws, double T, double P, double /*di*/, double hd, double Albf, double buf,
              double ess, double jd, double cen, double& s1, double& s2, double& AlT, double& Fe3T,
              double& SiT, double& AlM1, double& Fe3M1, double& TiM1, double& FeM1, double& MgM1,
              double& NaM2, double& FeM2, double& MgM2, double& CaM2, int& Failed) {
  try {
    // The polynomial's coefficients at T and P; the derivatives with respect
    // to s1 and s2 hold no standard-state energies.
    PyroxeneTPCache& cache = ws.pyroxene;
    if (!(cache.tpValid && std::memcmp(&cache.T, &T, sizeof T) == 0 &&
          std::memcmp(&cache.P, &P, sizeof P) == 0)) {
      for (int k = 0; k < cpx::kNumTerms; ++k) cache.tpCoef[k] = cpx::CoefficientTP(k, T, P);
      cache.T = T;
      cache.P = P;
      cache.tpValid = true;
    }
    const cpx::Coefficients& coef = cache.tpCoef;
    const cpx::Point x = {hd, Albf, buf, ess, jd, cen, 0.0, 0.0};
    const double RT2 = R * T / 2.0;

    const bool pureEssenite = hd == 0.0 && Albf == 0.0 && buf == 0.0 && jd == 0.0 && cen == 0.0 && ess == 1.0;
    const bool noS2 = pureEssenite || cen == 0.0;
    const bool noS1 = ess + Albf == 0.0 || ess + buf == 0.0;

    // s1 shifts Al from M1 to T and Fe3+ from T to M1; the four site
    // fractions are q/8 on T and q/4 on M1.
    const double q1Base = 4.0 * Albf + 2.0 * ess - jd;  // Al(T) = (q1Base + 2 s1)/8
    const double q2Base = 4.0 * buf + 2.0 * ess - jd;   // Fe3(T) = (q2Base - 2 s1)/8
    const double q34Base = 2.0 * ess + jd;              // Al(M1), Fe3(M1) = (q34Base -+ 2 s1)/4
    const bool zeroStart = q1Base >= 0.0 && q2Base >= 0.0 && q34Base >= 0.0;
    const double midStart =
        (std::max(-q1Base / 2.0, -q34Base / 2.0) + std::min(q2Base / 2.0, q34Base / 2.0)) / 2.0;

    // Fe2+-Mg exchange between M1 and M2: the interval in which Fe(M2),
    // Mg(M1), Mg(M2) and Fe(M1) are non-negative.
    const double s2Low = std::max(-cen, 2.0 * hd + 2.0 * ess + Albf + buf + jd - cen - 2.0);
    const double s2High = std::min(cen, 2.0 * hd - cen);
    // Start just above the lower end. Where the interval is too narrow for
    // the usual first points, both are kept inside it.
    const double s2Start = s2Low + std::min(kS2StartMargin, (s2High - s2Low) / 4.0);
    const double s2Step = s2Start + kS2Step < s2High ? kS2Step : (s2High - s2Start) / 2.0;

    // The s1 condition at s1 for the given s2: dG/ds1 + (RT/2) ln(Al(T)
    // Fe3(M1) / (Fe3(T) Al(M1))), the four fractions taken by magnitude.
    // The configurational part depends on s1 alone.
    auto configS1 = [&](double s) {
      const double alT = std::abs(q1Base + 2.0 * s) / 8.0;
      const double fe3T = std::abs(q2Base - 2.0 * s) / 8.0;
      const double alM1 = std::abs(q34Base - 2.0 * s) / 4.0;
      const double fe3M1 = std::abs(q34Base + 2.0 * s) / 4.0;
      return RT2 * Log(Div(alT * fe3M1, fe3T * alM1));
    };
    // Every s1 search starts from the same two points, whatever s2: their
    // configurational parts are found once, before the derivatives (the
    // first search would find them first; nothing between them can fail).
    const double s1First = zeroStart ? 0.0 : midStart;
    const double s1Second = s1First + (zeroStart ? kS1StepFromZero : kS1StepFromMid);
    double configFirst = 0.0, configSecond = 0.0;
    if (!noS1) {
      configFirst = configS1(s1First);
      configSecond = configS1(s1Second);
    }

    // dG/ds1 and dG/ds2 at this composition, affine in s1 and s2.
    const cpx::OrderDerivatives dG = cpx::OrderDerivativesAt(coef, x);

    auto F1 = [&](double s, double s2Now) { return dG.dGds(0, s, s2Now) + configS1(s); };
    auto SearchS1 = [&](double s2Now) -> double {
      if (noS1) return 0.0;
      double s = s1First;
      double f = dG.dGds(0, s, s2Now) + configFirst;
      double sPrev = s, fPrev = f;
      s = s1Second;
      for (int n = 2; n <= kS1Evaluations; ++n) {
        f = n == 2 ? dG.dGds(0, s, s2Now) + configSecond : F1(s, s2Now);
        const double sNew = s - Div(f * (s - sPrev), f - fPrev);
        sPrev = s;
        fPrev = f;
        const bool done = std::abs(sNew - s) < kS1Tolerance;
        s = Finite(sNew);
        if (done) break;
      }
      return s;
    };
    // The s2 condition at s2 (s1 as found for it): dG/ds2 + (RT/2)
    // ln(Mg(M1) Fe(M2) / (Fe(M1) Mg(M2))). The configurational part
    // depends on s2 alone.
    auto configS2 = [&](double s2Now) {
      const double fe2 = (s2Now + cen) / 2.0;
      const double mg2 = (cen - s2Now) / 2.0;
      const double fe1 = (2.0 * hd - cen - s2Now) / 2.0;
      const double mg1 = 1.0 - hd - ess - (Albf + buf + jd - cen - s2Now) / 2.0;
      if (!(fe2 > 0.0 && mg2 > 0.0 && fe1 > 0.0 && mg1 > 0.0)) ThrowSysError(SysErrorKind::InvalidCall);
      return RT2 * Log(Div(mg1 * fe2, fe1 * mg2));
    };
    const bool searchS2 = !noS2 && cen != 1.0;

    double S1 = 0.0;
    double S2 = noS2 ? 0.0 : s2Start;
    double s2Prev = 0.0, f2Prev = 0.0;
    for (int pass = 0; pass < kS2Passes; ++pass) {
      // The s2 condition's configurational part is found before the s1
      // search, so that the two run side by side; a fault in it is raised
      // where the condition is evaluated, after the search.
      double config2 = 0.0;
      std::exception_ptr config2Fault;
      if (searchS2) {
        try {
          config2 = configS2(S2);
        } catch (...) {
          config2Fault = std::current_exception();
        }
      }
      S1 = SearchS1(S2);
      if (noS2) {
        S2 = 0.0;
        break;
      }
      if (cen == 1.0) {
        S2 = -1.0;
        break;
      }
      if (config2Fault) std::rethrow_exception(config2Fault);
      const double f2 = dG.dGds(1, S1, S2) + config2;
      if (pass == 0) {
        s2Prev = S2;
        f2Prev = f2;
        S2 += s2Step;
      } else {
        double s2New = S2 - Div(f2 * (S2 - s2Prev), f2 - f2Prev);
        // A secant step beyond an end of the admissible interval would make
        // a site fraction negative; it halves the way to that end instead.
        if (s2New >= s2High) s2New = (S2 + s2High) / 2.0;
        if (s2New <= s2Low) s2New = (S2 + s2Low) / 2.0;
        s2Prev = S2;
        f2Prev = f2;
        const bool done = std::abs(s2New - S2) < kS2Tolerance;
        S2 = Finite(s2New);
        if (done) break;
      }
    }

    // Site fractions; a species that the composition cannot hold is 0.
    const double alT = ess + Albf == 0.0 ? 0.0 : (4.0 * Albf + 2.0 * ess - jd + 2.0 * S1) / 8.0;
    const double fe3T = ess + buf == 0.0 ? 0.0 : (4.0 * buf + 2.0 * ess - jd - 2.0 * S1) / 8.0;
    const double siT = (4.0 - 2.0 * Albf - 2.0 * buf - 2.0 * ess + jd) / 4.0;
    const double alM1 = ess + Albf == 0.0 ? 0.0 : (2.0 * ess + jd - 2.0 * S1) / 4.0;
    const double fe3M1 = ess + buf == 0.0 ? 0.0 : (2.0 * ess + jd + 2.0 * S1) / 4.0;
    const double tiM1 = (Albf + buf) / 2.0;
    const double feM1 = (2.0 * hd - cen - S2) / 2.0;
    const double mgM1 = 1.0 - hd - ess - (Albf + buf + jd - cen - S2) / 2.0;
    const double naM2 = jd;
    const double feM2 = (S2 + cen) / 2.0;
    const double mgM2 = cen == 0.0 ? 0.0 : (cen - S2) / 2.0;
    const double caM2 = 1.0 - jd - cen;

    s1 = S1;
    s2 = S2;
    AlT = alT;
    Fe3T = fe3T;
    SiT = siT;
    AlM1 = alM1;
    Fe3M1 = fe3M1;
    TiM1 = tiM1;
    FeM1 = feM1;
    MgM1 = mgM1;
    NaM2 = naM2;
    FeM2 = feM2;
    MgM2 = mgM2;
    CaM2 = caM2;
  } catch (const std::exception&) {
    if (!ws.flags.TrapErrors) throw;
    Failed = -1;
  }
}

}  // namespace zelvane
