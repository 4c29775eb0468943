#include "phasemodels/olivine_opx.h"

#include <cmath>

#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

namespace {

// An exponent must lie within these limits (an exponent of 0 does not).
constexpr double kExpLow = 1e-26 / 3.0;
constexpr double kExpHigh = 1e29 / 3.0;

// True when e lies within the limits; a NaN does not.
bool ExponentInRange(double e) { return e >= kExpLow && e <= kExpHigh; }

}  // namespace

void ActOlivine(Workspace& ws, double T, double P, double X, double& A1, double& A2, int& Failed) {
  try {
    if (!(X >= 0.0 && 1.0 - X >= 0.0)) {  // also refuses a NaN
      Failed = -1;
      return;
    }
    Failed = 0;
    constexpr double R = 8.3143;  // J/(mol K)
    const double W = 20333.268 + 0.03012336 * (P - 1.0);
    const double E1 = Div(W * (1.0 - X) * (1.0 - X), R * T);
    if (!ExponentInRange(E1)) {
      Failed = -1;
      return;
    }
    const double a1 = X * X * Exp(E1);
    const double E2 = Div(W * X * X, R * T);
    if (!ExponentInRange(E2)) {
      Failed = -1;
      return;
    }
    const double a2 = (1.0 - X) * (1.0 - X) * Exp(E2);
    A1 = Finite(a1);
    A2 = Finite(a2);
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    Failed = -1;
    ws.sink.ErrorReport(SubroutineError(e, "ActOlivine"), false);
  }
}

void ActOpx(Workspace& ws, double T, double P, double X, double& A1, double& A2, int& Failed) {
  try {
    // Energies in cal/mol.
    constexpr double R = 1.98726;
    constexpr double HalfR = 0.99363;
    constexpr double W = 2000.0;   // on each site
    constexpr double Wx = -450.0;  // across the sites
    constexpr double WV = 0.0135;  // volume term per bar
    constexpr double Tolerance = 1e-7;
    constexpr int StepLimit = 250;

    double Q = 1.0 - 2.0 * X;
    if (!(Q >= -1.0 && Q <= 1.0)) {  // X outside [0, 1] (or NaN)
      Failed = -1;
      return;
    }
    if (Q <= -0.9999 || Q >= 0.9999) {  // practically an end-member
      A1 = X;
      A2 = 1.0 - X;
      return;
    }
    Failed = 0;
    if (Q == 0.0) Q = 1e-6;

    // Order parameter s: Mg excess on site A over site B. The four site
    // fractions are positive exactly for |Q| - 1 < s < 1 - |Q|.
    const double dP = P - 1.0;
    const double K = 2.0 * W - Wx + WV * dP;
    const double lowS = std::abs(Q) - 1.0 + ws.program.MachEps;
    const double highS = 1.0 - std::abs(Q) - ws.program.MachEps;
    double s = 0.0, sPrev = 2.0;
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
    int steps = 0;
    while (!(std::abs(s - sPrev) <= Tolerance)) {
      if (++steps > StepLimit) {
        Failed = -1;
        return;
      }
      a = (1.0 - Q + s) / 2.0;  // Mg on A
      b = (1.0 + Q - s) / 2.0;  // Fe on A
      c = (1.0 - Q - s) / 2.0;  // Mg on B
      d = (1.0 + Q + s) / 2.0;  // Fe on B
      const double f = -1870.0 - 0.029 * dP - R * T * Log(Div(c * b, a * d)) - s * K;
      const double df = HalfR * T * (Div(1.0, a) + Div(1.0, b) + Div(1.0, c) + Div(1.0, d)) - K;
      sPrev = s;
      s = s - Div(f, df);
      if (s < lowS) s = lowS;
      if (s > highS) s = highS;
    }

    // Activities from the site fractions of the last step.
    const double G1 = Div(W * (b * b + d * d) + Wx * b * d + WV * dP * (1.0 + Q) * (1.0 + Q) / 4.0, R * T);
    if (!ExponentInRange(G1)) {
      Failed = -1;
      return;
    }
    const double G2 = Div(W * (a * a + c * c) + Wx * a * c + WV * dP * (1.0 - Q) * (1.0 - Q) / 4.0, R * T);
    if (!ExponentInRange(G2)) {
      Failed = -1;
      return;
    }
    const double a1 = Finite(a * c * Exp(G1));
    const double a2 = Finite(b * d * Exp(G2));
    if (a1 < 0.0 || a2 < 0.0) {
      Failed = -1;
      return;
    }
    A1 = a1;
    A2 = a2;
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    Failed = -1;
    ws.sink.ErrorReport(SubroutineError(e, "ActOpx"), false);
  }
}

}  // namespace zelvane
