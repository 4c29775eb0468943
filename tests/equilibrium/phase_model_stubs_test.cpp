// A stand-in for the activity dispatcher while it is not part of the core:
// ideal activities with the last end-member by difference.
#include <cmath>

#include "equilibrium/phase_model_calls.h"
#include "phasemodels/olivine_opx.h"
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
  if (Phase == 1) {
    ActOlivine(ws, T, P, X(1), A(1), A(2), Failed);
    return;
  }
  double R = 1.0;
  for (int i = 1; i <= NumX; ++i) {
    A(i) = X(i);
    R -= X(i);
  }
  if (NumX < NumEndMembers(ws, Phase) && R > 1e-7) A(NumX + 1) = R;
}

}  // namespace zelvane
