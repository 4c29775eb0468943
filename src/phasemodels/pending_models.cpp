// Stand-ins for models not yet in place: every call is refused.
#include "phasemodels/pending_models.h"

#include "state/sys_error.h"

namespace zelvane {

// A1 and A2 keep the caller's values, so test Failed before reading them.
void ActOlivine(Workspace&, double, double, double, double&, double&, int& Failed) { Failed = -1; }
void ActOpx(Workspace&, double, double, double, double&, double&, int& Failed) { Failed = -1; }
void ActPyroxene(Workspace&, double, double, double, double, double, double, double, double, double, double&,
                 double&, double&, double&, double&, double&, double&, double&, double&, double& a8,
                 int& Failed, std::string*) {
  // Only a8 is cleared; s1, s2, a1 to a7 and the site formula stay as passed in.
  a8 = 0.0;
  Failed = -1;
}
void u_Liquid(Workspace&, int, const Array1<double>&, Array1<double>&, Array1<double>&, Array1<double>&,
              double, double) {
  // There is no Failed argument here, so the refusal is thrown, whatever TrapErrors holds.
  ThrowSysError(SysErrorKind::InvalidCall);
}

}  // namespace zelvane
