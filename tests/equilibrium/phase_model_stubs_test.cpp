// Stand-ins for the activity dispatcher and the liquid model while those are
// not part of the core: ideal activities with the last end-member by
// difference, and an ideal liquid.
#include <cmath>

#include "equilibrium/phase_model_calls.h"
#include "state/limits.h"
#include "state/workspace.h"

namespace zelvane {

void GetActivity(Workspace& ws, int Phase, double T, double P, const Array1<double>& X, int NumX,
                 Array1<double>& A, int& Failed, std::string* ModelName, std::string* SiteFormula) {
  (void)T;
  (void)P;
  (void)ModelName;
  (void)SiteFormula;
  Failed = 0;
  if (Phase != 4 && Phase != 5 && Phase != 7 && !ws.options.SimpleModel(Phase)) {
    for (int i = 1; i <= NumX; ++i)
      if (X(i) < 0.0 || X(i) > 1.0) {
        Failed = -1;
        return;
      }
  }
  double R = 1.0;
  for (int i = 1; i <= NumX; ++i) {
    A(i) = X(i);
    R -= X(i);
  }
  if (NumX < NumEndMembers(ws, Phase) && R > 1e-7) A(NumX + 1) = R;
}

void u_Liquid(Workspace& ws, int Which, const Array1<double>& X, Array1<double>& Mu, Array1<double>& S,
              Array1<double>& H, double T, double P) {
  (void)Which;
  (void)P;
  for (int k = 1; k <= kNumOxides; ++k) {
    if (X(k) <= 0.0) {
      Mu(k) = S(k) = H(k) = 0.0;
      continue;
    }
    Mu(k) = ws.ss.LiqG0(k) + kR * T * std::log(X(k));
    S(k) = ws.ss.LiqS0(k) - kR * std::log(X(k));
    H(k) = Mu(k) + T * S(k);
  }
}

}  // namespace zelvane
