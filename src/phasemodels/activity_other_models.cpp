// GetActivity's rules for olivine, the pyroxenes and the second liquid.
#include <cmath>

#include "phasemodels/activity_rules.h"
#include "phasemodels/pending_models.h"
#include "state/limits.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

void OlivineRule(Workspace& ws, double T, double P, const Array1<double>& X, Array1<double>& A, int& Failed,
                 const char*& name) {
  ActOlivine(ws, T, P, X(1), A(1), A(2), Failed);
  name = "Sack & Ghiorso, 1989";
}

void PyroxeneRule(Workspace& ws, int Phase, double T, double P, const Array1<double>& X, int NumX,
                  Array1<double>& A, int& Failed, const char*& name, std::string* ModelName,
                  std::string* SiteFormula) {
  const int model = ws.options.PyxModel;
  if (model == 1) {
    if (Phase != 4) return;  // the high-Ca pyroxene has no model of its own here
    ActOpx(ws, T, P, X(1), A(1), A(2), Failed);
    name = "Modified Sack & Ghiorso, 1989";
    if (ModelName) *ModelName = name;
    if (NumX >= 2) {
      // The Ca-Cr Tschermak's end-member: half the remainder, none below 1e-5.
      A(3) = (1.0 - X(1) - X(2)) / 2.0;
      if (A(3) < 1e-5) A(3) = 0.0;
    }
    return;
  }
  if (model != 2 && model != 3) {  // no pyroxene model chosen
    Failed = -1;
    return;
  }

  // Composition variables of the model: c2 the Fe per six oxygens, c7 the
  // fraction of the Ca-free end-members, c1 the rest.
  double c1 = 0.0, c2 = 0.0, c3 = 0.0, c4 = 0.0, c5 = 0.0, c6 = 0.0, c7 = 0.0;
  if (model == 2) {
    if (NumX == 4) {  // di, hd, cen, fs
      c2 = 2.0 * X(4) + X(2);
      c7 = X(4) + X(3);
      c1 = 1.0 - c2 - c7;
    } else {
      c1 = X(1);
      c2 = X(2);
      c7 = 1.0 - X(1) - X(2);
    }
  } else {
    if (NumX == 8) {  // di, hd, Al-bf, buf, ess, jd, en or cen, fs
      const double R = 1.0 - X(1) - X(2) - X(3) - X(4) - X(5) - X(6) - X(7);
      c2 = 2.0 * R + X(2);
      c3 = X(3), c4 = X(4), c5 = X(5), c6 = X(6);
      c7 = R + X(7);
      c1 = 1.0 - c2 - c3 - c4 - c5 - c6 - c7;
    } else {
      c1 = X(1), c2 = X(2), c3 = X(3), c4 = X(4), c5 = X(5), c6 = X(6);
      c7 = 1.0 - X(1) - X(2) - X(3) - X(4) - X(5) - X(6);
    }
  }
  double s1 = 0.0, s2 = 0.0;                                // ordering variables, from 0 on every call
  double d3 = 0.0, d4 = 0.0, d5 = 0.0, d6 = 0.0, d8 = 0.0;  // activities without a place in A
  if (model == 2) {
    if (NumX == 4)
      ActPyroxene(ws, T, P, c1, c2, c3, c4, c5, c6, c7, s1, s2, A(1), A(2), d3, d4, d5, d6, A(3), A(4),
                  Failed, SiteFormula);
    else
      ActPyroxene(ws, T, P, c1, c2, c3, c4, c5, c6, c7, s1, s2, A(1), A(2), d3, d4, d5, d6, A(3), d8, Failed,
                  SiteFormula);
    name = "Sack & Ghiorso";
  } else {
    ActPyroxene(ws, T, P, c1, c2, c3, c4, c5, c6, c7, s1, s2, A(1), A(2), A(3), A(4), A(5), A(6), A(7), A(8),
                Failed, SiteFormula);
    name = "Sack & Ghiorso, 1989";
  }
}

void SecondLiquidRule(Workspace& ws, double T, double P, const Array1<double>& X, Array1<double>& A,
                      int& Failed) {
  Array1<double> S(Bounds(1, kNumOxides)), H(Bounds(1, kNumOxides));  // not used
  // The liquid model reports its own failures and sets ErrorFlag; activities
  // from a failed evaluation are not valid.
  const bool flagged = ws.flags.ErrorFlag;
  u_Liquid(ws, 0, X, A, S, H, T, P);
  if (ws.flags.ErrorFlag && !flagged) Failed = -1;
  const double RT = kR * T;
  for (int k = 1; k <= kNumOxides; ++k) {
    if (X(k) <= 0.0)
      A(k) = 0.0;
    else
      A(k) = Exp(Div(A(k) - ws.ss.LiqG0(k), RT));
  }
}

}  // namespace zelvane
