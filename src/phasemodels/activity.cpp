#include "phasemodels/activity.h"

#include <exception>

#include "database/database.h"
#include "phasemodels/feldspar.h"
#include "phasemodels/garnet.h"
#include "phasemodels/liquid_model.h"
#include "phasemodels/olivine_opx.h"
#include "phasemodels/pyroxene.h"
#include "phasemodels/rhomb_oxide.h"
#include "phasemodels/spinel.h"
#include "state/limits.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr const char* kIdeal = "Ideal";
constexpr const char* kElkinsGrove = "Elkins & Grove, 1990";
constexpr const char* kSackGhiorso = "Sack & Ghiorso";
constexpr const char* kSackGhiorso1989 = "Sack & Ghiorso, 1989";
constexpr const char* kModifiedSackGhiorso = "Modified Sack & Ghiorso, 1989";
constexpr const char* kGanguly = "Ganguly et al. 1996";
constexpr const char* kDuan = "Duan et al. EOS";

// Phases by number.
enum : int {
  kOlivine = 1,
  kPlagioclase = 2,
  kAlkaliFeldspar = 3,
  kLowCaPyroxene = 4,
  kHiCaPyroxene = 5,
  kRhombOxide = 6,
  kSpinel = 7,
  kGarnet = 11,
  kHemIlm = 12,
  kMtUsp = 13,
  kBiotite = 18,
  kCummingtonite = 19,
  kGas = 29,
  kLiquid2 = 38,
};

// Ideal mixing: the fractions themselves, and the remainder as the next
// end-member when the phase has one more and the remainder is above 1e-7.
// These fractions are not range checked; one that is not a number raises.
void IdealByDifference(const Workspace& ws, int Phase, const Array1<double>& X, int NumX, Array1<double>& A) {
  double R = 1.0;
  for (int i = 1; i <= NumX; ++i) {
    A(i) = Finite(X(i));
    R = R - X(i);
  }
  if (NumX < ws.db.phases.NumEndMembers(Phase) && R > 1e-7) A(NumX + 1) = R;
}

// The pyroxenes by PyxModel. Under PyxModel 1 only the low-Ca pyroxene has a
// model; under 2 and 3 the caller's fractions are mapped onto the model's
// composition variables when they are the end-members of the phase (4 or 8
// of them), else taken as those variables.
void PyroxeneRule(Workspace& ws, int Phase, double T, double P, const Array1<double>& X, int NumX,
                  Array1<double>& A, int& Failed, const char*& name, std::string* ModelName,
                  std::string* SiteFormula) {
  const int model = ws.options.PyxModel;
  if (model == 1) {
    if (Phase != kLowCaPyroxene) return;  // the high-Ca pyroxene has no model of its own here
    ActOpx(ws, T, P, X(1), A(1), A(2), Failed);
    name = kModifiedSackGhiorso;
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
    name = kSackGhiorso;
  } else {
    ActPyroxene(ws, T, P, c1, c2, c3, c4, c5, c6, c7, s1, s2, A(1), A(2), A(3), A(4), A(5), A(6), A(7), A(8),
                Failed, SiteFormula);
    name = kSackGhiorso1989;
  }
}

// The second liquid: activities from the chemical potentials of the liquid
// model against the standard states of the liquid components.
void SecondLiquidRule(Workspace& ws, double T, double P, const Array1<double>& X, Array1<double>& A,
                      int& Failed) {
  // The partial entropies and enthalpies are not used; their arrays are kept
  // in the workspace, so that no call allocates.
  Array1<double>& S = ws.satWork.secondLiquid.S;
  Array1<double>& H = ws.satWork.secondLiquid.H;
  S.Resize(Bounds(1, kNumOxides));
  H.Resize(Bounds(1, kNumOxides));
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

}  // namespace

void GetActivity(Workspace& ws, int Phase, double T, double P, const Array1<double>& X, int NumX,
                 Array1<double>& A, int& Failed, std::string* ModelName, std::string* SiteFormula) {
  const char* name = kIdeal;
  Failed = 0;
  if (ModelName) *ModelName = name;
  if (Phase < 1 || Phase > kNumPhases) {  // no such phase
    Failed = -1;
    return;
  }
  try {
    const bool simple = ws.options.SimpleModel(Phase);

    // Fractions of the phases on a model of their own must lie in [0, 1].
    if (!(Phase == kLowCaPyroxene || Phase == kHiCaPyroxene || Phase == kSpinel) && !simple) {
      for (int i = 1; i <= NumX; ++i) {
        if (!(X(i) >= 0.0 && X(i) <= 1.0)) {
          Failed = -1;
          return;
        }
      }
    }

    const PhaseTable& pt = ws.db.phases;
    double dummy = 0.0, dummy2 = 0.0, dummy3 = 0.0, dummy4 = 0.0;  // results without a place in A
    double s1 = 0.0, s2 = 0.0, s3 = 0.0;                           // ordering state, discarded
    switch (Phase) {
      case kOlivine:
        ActOlivine(ws, T, P, X(1), A(1), A(2), Failed);
        name = kSackGhiorso1989;
        break;

      case kPlagioclase:
        if (pt.NumEndMembers(kPlagioclase) == 3 && NumX >= 2) {
          ActFeldspar(ws, T, P, X(1), X(2), 1.0 - X(1) - X(2), A(1), A(2), A(3));
        } else {
          A(1) = X(1);
          A(2) = 1.0 - X(1);
          ActFeldspar(ws, T, P, X(1), 1.0 - X(1), 0.0, A(1), A(2), dummy);
        }
        name = kElkinsGrove;
        break;

      case kAlkaliFeldspar:
        if (simple) {
          IdealByDifference(ws, Phase, X, NumX, A);
        } else {
          if (pt.NumEndMembers(kAlkaliFeldspar) == 3 && NumX >= 2)
            ActFeldspar(ws, T, P, X(1), X(2), 1.0 - X(1) - X(2), A(1), A(2), A(3));
          else if (pt.NumEndMembers(kAlkaliFeldspar) == 3 && NumX == 1)
            ActFeldspar(ws, T, P, X(1), 1.0 - X(1), 0.0, A(1), A(2), A(3));
          else
            ActFeldspar(ws, T, P, 0.0, X(1), 1.0 - X(1), dummy, A(1), A(2));
          name = kElkinsGrove;
        }
        break;

      case kLowCaPyroxene:
        PyroxeneRule(ws, Phase, T, P, X, NumX, A, Failed, name, ModelName, SiteFormula);
        break;

      case kHiCaPyroxene:
        if (simple)
          IdealByDifference(ws, Phase, X, NumX, A);
        else
          PyroxeneRule(ws, Phase, T, P, X, NumX, A, Failed, name, ModelName, SiteFormula);
        break;

      case kRhombOxide:
        if (simple) {
          IdealByDifference(ws, Phase, X, NumX, A);
        } else {
          ActRhombOxide(ws, kRhombOxide, T, P, 3, X(1), X(2), X(3), s1, s2, s3, A(1), A(2), A(3), A(4),
                        Failed);
          name = kSackGhiorso;
        }
        break;

      case kSpinel:
        if (simple) {
          IdealByDifference(ws, Phase, X, NumX, A);
        } else {
          if (NumX > 5) {
            // Cation variables of the eight end-members; mgcmt by difference.
            const double R = 1.0 - X(1) - X(2) - X(3) - X(4) - X(5) - X(6) - X(7);
            const double Mg = X(1) + 2.0 * X(6) + X(7) + R;
            const double Cr = X(2) + R;
            const double Ti = X(3) + X(6);
            const double Fe3 = X(4) + X(7);
            ActSpinel(ws, T, Mg, Cr, Ti, Fe3, A(1), A(2), A(3), A(4), A(5), A(6), A(7), A(8), Failed,
                      SiteFormula);
          } else {
            ActSpinel(ws, T, X(1), X(2), X(3), X(4), A(1), A(2), A(3), A(4), A(5), dummy, dummy2, dummy3,
                      Failed, SiteFormula);
          }
          name = kSackGhiorso;
        }
        break;

      case kGarnet:
        if (simple) {
          IdealByDifference(ws, Phase, X, NumX, A);
        } else {
          ActGarnet(ws, T, P, X(1), X(2), 1.0 - X(1) - X(2), A(1), A(2), A(3));
          name = kGanguly;
        }
        break;

      case kHemIlm:
        if (simple) {
          IdealByDifference(ws, Phase, X, NumX, A);
        } else {
          // Ilmenite and hematite: the model's first and fourth activities.
          ActRhombOxide(ws, kHemIlm, T, P, 3, X(1), 0.0, 0.0, s1, s2, s3, A(1), dummy, dummy2, A(2), Failed);
          name = kSackGhiorso;
        }
        break;

      case kMtUsp:
        if (simple) {
          IdealByDifference(ws, Phase, X, NumX, A);
        } else {
          // Magnetite fraction as the Fe3+ variable, the rest as Ti: A(1) is
          // the model's magnetite activity, A(2) its ulvospinel activity.
          if (pt.NumEndMembers(kMtUsp) == 2) {
            double d5 = 0.0, d6 = 0.0;
            ActSpinel(ws, T, 0.0, 0.0, 1.0 - X(1), X(1), dummy, dummy2, A(2), A(1), dummy3, dummy4, d5, d6,
                      Failed, nullptr);
          }
          name = kSackGhiorso1989;
        }
        break;

      case kBiotite: {  // three sites
        const double x = Finite(X(1));
        A(1) = x * x * x;
        A(2) = (1.0 - x) * (1.0 - x) * (1.0 - x);
        break;
      }

      case kCummingtonite: {  // seven sites
        const double x = Finite(X(1)), y = 1.0 - x;
        A(1) = x * x * x * x * x * x * x;
        A(2) = y * y * y * y * y * y * y;
        break;
      }

      case kGas:
        IdealByDifference(ws, Phase, X, NumX, A);
        name = kDuan;
        break;

      case kLiquid2:
        SecondLiquidRule(ws, T, P, X, A, Failed);
        break;

      default:
        IdealByDifference(ws, Phase, X, NumX, A);
        break;
    }
    if (ModelName) *ModelName = name;
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.sink.ErrorReport(ErrorText(e) + " error in subroutine GetActivity for phase " +
                            FixedText(ws.db.phases.PhaseName(Phase), kPhaseNameWidth),
                        false);
    Failed = -1;  // A may be half-written
  }
}

void RegisterActivityObjectives(Workspace& ws) { ws.objectives.rhombOrder = RhombOrder; }

}  // namespace zelvane
