#include "equilibrium/unmixing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "numerics/variable_metric.h"
#include "phasemodels/activity.h"
#include "phasemodels/liquid_model.h"
#include "state/limits.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr double kActivityFloor = 1e-16;
constexpr double kSlopeStep = 1e-8;     // slopes of the reference
constexpr double kGradientStep = 1e-6;  // gradient of the objective
constexpr double kNoTrial = 1e12;       // FBest before any trial is accepted
constexpr double kStopHeight = 1e-7;    // a trial this close to the plane ends the search
constexpr int kLiquid2 = 38;
constexpr double kNoState = 1e6;  // affinity of a member without activities: far from saturation

// A fraction x of a feldspar or pyroxene, on (or within two steps of) its
// bound of 0, whose end-member the reference holds (its fraction there is
// `reference`): the composition space lies only on the side of larger x,
// so its slope is taken one-sided, in that direction. (A slope of 0 there
// tilts the tangent plane, and compositions that are no second phase fall
// below it.) An end-member the reference lacks, and the second liquid, keep
// the slope of 0.
bool IntoTheSpace(int Phase, double x, double reference) {
  return Phase != kLiquid2 && x >= 0.0 && reference > 0.0;
}

}  // namespace

bool Gmixing(Workspace& ws, int Phase, double T, double P, Array1<double>& X, double& G, int N) {
  try {
    Array1<double>& a = ws.satWork.gmix.a;
    a.Resize(Bounds(1, kMaxEndMembers));
    int refused = 0;  // the activities are taken as they come
    GetActivity(ws, Phase, T, P, X, N, a, refused);
    const double RT = kR * T;
    double g = 0.0;
    for (int i = 1; i <= N; ++i) {
      if (Finite(a(i)) > 0.0) g += RT * X(i) * Log(a(i));
    }
    G = Finite(g);
    return true;
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.sink.ErrorReport(SubroutineError(e, "Gmixing"), false);
    return false;
  }
}

void MinGrad(Workspace& ws, int Phase, double T, double P, int N, Array1<double>& X, double& F,
             Array1<double>& Grad, const Array1<double>& Data, bool FirstCall, bool& Failed) {
  Failed = false;
  try {
    for (int i = 1; i <= N; ++i) {
      if (X(i) < 0.0 || X(i) > 1.0) {
        Failed = true;
        return;
      }
    }
    MinGradWork& w = ws.satWork.minGrad;
    const int size = std::max(N + 1, kMaxEndMembers);  // the second liquid reads all 15
    w.W.Resize(Bounds(1, size));
    w.V.Resize(Bounds(1, size));
    double S = 0.0;
    for (int i = 1; i <= N; ++i) {
      w.W(i) = X(i);
      S += X(i);
    }
    w.W(N + 1) = 1.0 - S;
    if (!(w.W(N + 1) >= 0.0 && w.W(N + 1) <= 1.0 && S >= 0.0 && S <= 1.0)) {
      Failed = true;
      return;
    }

    // Height of the Gibbs energy of mixing of Y above the tangent plane.
    const double G0mix = Data(2 * N + 1);
    auto height = [&](Array1<double>& Y, double& out) {
      double g = 0.0;
      if (!Gmixing(ws, Phase, T, P, Y, g, N + 1)) return false;
      double plane = 0.0;
      for (int j = 1; j <= N; ++j) plane += (Y(j) - Data(j)) * Data(N + j);
      out = Finite(g - G0mix - plane);
      return true;
    };
    if (!height(w.W, F)) {
      Failed = true;
      return;
    }
    if (FirstCall) return;

    // Central differences of the height along fraction i, the dependent
    // fraction taking up the change (one-sided where it is nearly used up).
    // A fraction of a solid on its bound that the reference holds is
    // differenced one-sided, into the composition space.
    for (int i = 1; i <= N; ++i) {
      Grad(i) = 0.0;
      if (X(i) <= 2.0 * kGradientStep) {
        if (IntoTheSpace(Phase, X(i), Data(i)) && w.W(N + 1) >= kGradientStep) {
          for (int j = 1; j <= N + 1; ++j) w.V(j) = w.W(j);
          w.V(i) = X(i) + kGradientStep;
          w.V(N + 1) = w.W(N + 1) - kGradientStep;
          double Fp = 0.0;
          if (!height(w.V, Fp)) {
            Failed = true;
            return;
          }
          Grad(i) = Finite((Fp - F) / kGradientStep);
        }
        continue;
      }
      const bool central = w.W(N + 1) > 2.0 * kGradientStep;
      double Fp = F, Fm = 0.0;
      for (int j = 1; j <= N + 1; ++j) w.V(j) = w.W(j);
      if (central) {
        w.V(i) = X(i) + kGradientStep;
        w.V(N + 1) = w.W(N + 1) - kGradientStep;
        if (!height(w.V, Fp)) {
          Failed = true;
          return;
        }
      }
      w.V(i) = X(i) - kGradientStep;
      w.V(N + 1) = w.W(N + 1) + kGradientStep;
      if (!height(w.V, Fm)) {
        Failed = true;
        return;
      }
      Grad(i) = Finite((Fp - Fm) / ((central ? 2.0 : 1.0) * kGradientStep));
    }
    Failed = false;
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.sink.ErrorReport(SubroutineError(e, "MinGrad"), false);
    Failed = true;  // the point was not evaluated
  }
}

void PhaseUnmixing(Workspace& ws, int Phase, double T, double P, const Array1<double>& X, Array1<double>& X2,
                   double& FBest, int& NComp, double& Dist, const Array1<double>& G0,
                   const Array1<double>& Mu, bool& Failed) {
  auto report = [&](const std::string& text) {
    ws.sink.ErrorReport(text + " error in subroutine PhaseUnmixing.", false);
  };
  try {
    UnmixingWork& w = ws.satWork.unmix;
    const int N = Phase == kLiquid2 ? kMaxEndMembers : NumEndMembers(ws, Phase);
    if (NComp < 1 || NComp > N - 1) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
    w.dG.Resize(Bounds(1, NComp));
    w.X0.Resize(Bounds(1, N));
    w.Best.Resize(Bounds(1, N));
    w.Y.Resize(Bounds(1, N));
    w.a.Resize(Bounds(1, kMaxEndMembers));
    X2.Resize(Bounds(1, N));
    w.Data.Resize(Bounds(1, 2 * NComp + 1));

    // The reference, without trailing absent end-members.
    double sum = 0.0;
    for (int i = 1; i <= NComp; ++i) {
      w.X0(i) = X(i);
      sum += X(i);
    }
    w.X0(NComp + 1) = 1.0 - sum;
    if (std::abs(w.X0(NComp + 1)) < 1e-8) w.X0(NComp + 1) = 0.0;
    FBest = kNoTrial;
    int last = N;
    while (last >= 1 && w.X0(last) == 0.0) --last;
    if (last < 1) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
    const int M = last - 1;
    NComp = M;

    // The tangent plane at the reference: its Gibbs energy of mixing and its
    // slope along each independent fraction, the dependent fraction M+1
    // taking up the change.
    double G0mix = 0.0;
    if (!Gmixing(ws, Phase, T, P, w.X0, G0mix, N)) return;
    for (int i = 1; i <= N; ++i) w.Y(i) = w.X0(i);
    for (int i = 1; i <= M; ++i) {
      w.dG(i) = 0.0;
      if (std::abs(w.X0(i)) <= 2.0 * kSlopeStep) {
        if (!IntoTheSpace(Phase, w.X0(i), w.X0(i))) continue;
        double Gp = 0.0;
        w.Y(i) = w.X0(i) + kSlopeStep;
        w.Y(M + 1) = w.X0(M + 1) - kSlopeStep;
        const bool ok = Gmixing(ws, Phase, T, P, w.Y, Gp, N);
        w.Y(i) = w.X0(i);
        w.Y(M + 1) = w.X0(M + 1);
        if (!ok) return;
        w.dG(i) = Finite((Gp - G0mix) / kSlopeStep);
        continue;
      }
      double Gm = 0.0, Gp = 0.0;
      w.Y(i) = w.X0(i) - kSlopeStep;
      w.Y(M + 1) = w.X0(M + 1) + kSlopeStep;
      const bool okm = Gmixing(ws, Phase, T, P, w.Y, Gm, N);
      w.Y(i) = w.X0(i) + kSlopeStep;
      w.Y(M + 1) = w.X0(M + 1) - kSlopeStep;
      const bool okp = okm && Gmixing(ws, Phase, T, P, w.Y, Gp, N);
      w.Y(i) = w.X0(i);
      w.Y(M + 1) = w.X0(M + 1);
      if (!okp) return;
      w.dG(i) = Finite((Gp - Gm) / (2.0 * kSlopeStep));
    }
    for (int i = 1; i <= M; ++i) {
      w.Data(i) = w.X0(i);
      w.Data(M + i) = w.dG(i);
    }
    w.Data(2 * M + 1) = G0mix;

    // One trial from near each end-member present in the reference.
    const double start = 1.0 / (10.0 * N + M);
    const double minDist = std::pow(0.1, M);
    bool stopped = false, haveBest = false;
    double height = 0.0;  // of the second composition above the tangent plane
    for (int k = 1; k <= N && !stopped; ++k) {
      if (w.X0(k) == 0.0) continue;
      double rest = 0.0;
      for (int j = 1; j <= N; ++j) {
        X2(j) = 0.0;
        if (j != k && w.X0(j) != 0.0) {
          X2(j) = start;
          rest += start;
        }
      }
      X2(k) = 1.0 - rest;
      double F = 0.0, tol = 1e-4;
      bool vmFailed = false;
      VarMet(ws, Phase, T, P, M, X2, F, w.Data, tol, vmFailed);
      // The minimiser may end on its last trial point, unevaluated and up
      // to its tolerance away from the last point it accepted: a fraction
      // of a solid a hair below 0 is put back on its bound, so that the
      // trial is a composition.
      if (Phase != kLiquid2)
        for (int j = 1; j <= M; ++j)
          if (X2(j) < 0.0 && X2(j) > -tol) X2(j) = 0.0;
      double s = 0.0;
      for (int j = 1; j <= M; ++j) s += X2(j);
      X2(M + 1) = 1.0 - s;
      if (k == 1) {
        for (int j = 1; j <= M + 1; ++j) w.Best(j) = X2(j);
        haveBest = true;
        height = F;
      }
      if (vmFailed) {
        Failed = true;
        report("");
        return;
      }
      Dist = 0.0;
      for (int j = 1; j <= M; ++j) Dist += (w.X0(j) - X2(j)) * (w.X0(j) - X2(j));
      if (minDist < Dist && F < FBest) {
        FBest = F;
        if (F <= kStopHeight) {
          stopped = true;
          height = F;
        } else if (k > 1) {
          for (int j = 1; j <= M + 1; ++j) w.Best(j) = X2(j);
          haveBest = true;
          height = F;
        }
      }
    }
    const bool second = stopped || haveBest;  // else X2 becomes all zeros
    if (!stopped)
      for (int j = 1; j <= N; ++j) X2(j) = w.Best(j);
    // A pair whose best trial ends above the tangent plane is homogeneous:
    // a composition above the plane is no second phase (one far above it
    // can hold a minor end-member at a high activity, and read tens of
    // kJ/mol below the reference's affinity, or lie where the model has no
    // activities), so the partner takes the reference composition.
    if (!stopped && Phase != kLiquid2 && height > kStopHeight)
      for (int j = 1; j <= N; ++j) X2(j) = w.X0(j);

    const double RT = kR * T;
    if (Phase == kLiquid2) {
      if (!second) {  // no second liquid: Liquid2 stays as it was
        Failed = true;
        report("");
        return;
      }
      w.mu.Resize(Bounds(1, kMaxEndMembers));
      w.S.Resize(Bounds(1, kMaxEndMembers));
      w.H.Resize(Bounds(1, kMaxEndMembers));
      u_Liquid(ws, 0, X2, w.mu, w.S, w.H, T, P);
      w.a.Fill(0.0);
      int refused = 0;
      GetActivity(ws, kLiquid2, T, P, X2, N, w.a, refused);
      Failed = refused != 0;
      PhaseState& ps = ws.phase;
      ps.PhaseAffinity(kLiquid2) = Finite(RT * Log(Finite(w.a(1))) + Mu(1));
      for (int i = 1; i <= NumEndMembers(ws, kLiquid2); ++i) {
        const double a = Finite(w.a(i));
        ps.PhaseMu(kLiquid2, i) = a <= kActivityFloor || w.X0(i) <= 0.0 ? 0.0 : RT * Log(a) + G0(i);
        ps.PhaseX(kLiquid2, i) = X2(i);
        ps.PhaseH(kLiquid2, i) = w.H(i);
        ps.PhaseS(kLiquid2, i) = w.S(i);
        ps.PhaseV(kLiquid2, i) = ws.ss.SpeciesV(kNumDbSpecies + i);
        ps.PhaseCpEM(kLiquid2, i) = ws.ss.SpeciesCp(kNumDbSpecies + i);
        ps.PhaseG0(kLiquid2, i) = G0(i);
      }
      return;
    }

    // A pair: the saturation state of member Q at composition Y. The
    // standard energies and affinities are those of the tested phase's
    // end-members, which both members share in order.
    auto writeMember = [&](int Q, Array1<double>& Y) {
      w.a.Fill(0.0);
      int refused = 0;
      GetActivity(ws, Q, T, P, Y, N, w.a, refused);
      Failed = refused != 0;
      PhaseState& ps = ws.phase;
      for (int i = 1; i <= NumEndMembers(ws, Q); ++i) {
        const int e = EndMemberSpecies(ws, Q, i);
        const double a = Finite(w.a(i));
        if (a > kActivityFloor && Y(i) != 0.0) {
          ps.PhaseMu(Q, i) = RT * Log(a) + G0(i);
          ps.PhaseS(Q, i) = ws.ss.SpeciesS(e) - kR * Log(a);
          ps.PhaseX(Q, i) = Y(i);
        } else {
          ps.PhaseMu(Q, i) = ps.PhaseS(Q, i) = ps.PhaseX(Q, i) = 0.0;
        }
        ps.PhaseH(Q, i) = ws.ss.SpeciesH(e);
        ps.PhaseV(Q, i) = ws.ss.SpeciesV(e);
        ps.PhaseCpEM(Q, i) = ws.ss.SpeciesCp(e);
        ps.PhaseG0(Q, i) = G0(i);
      }
      // The affinity is taken from end-member 1 (plagioclase, low-Ca
      // pyroxene) or 3 (alkali feldspar, high-Ca pyroxene). Where that one
      // has activity 0 at Y (absent, or the model refused Y), the first
      // end-member that has one stands in; with none, the member has no
      // state at Y: it is marked far from saturation and the case reported.
      int r = Q == 2 || Q == 4 ? 1 : 3;
      if (r > N) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
      if (!(w.a(r) > 0.0)) {
        r = 0;
        for (int i = 1; i <= N && r == 0; ++i)
          if (w.a(i) > kActivityFloor) r = i;
      }
      if (r == 0) {
        ps.PhaseAffinity(Q) = kNoState;
        Failed = true;
        report("");
        return false;
      }
      ps.PhaseAffinity(Q) = Finite(RT * Log(Finite(w.a(r))) + Mu(r));
      return true;
    };

    // Which member takes the reference and which the second composition.
    const bool feldspar = Phase == 2 || Phase == 3;
    const double sum2 = X2(1) + X2(2), sum0 = w.X0(1) + w.X0(2);
    int refPhase, secondPhase;
    if (feldspar) {
      refPhase = sum2 < sum0 ? 2 : 3;
      secondPhase = sum2 < sum0 ? 3 : 2;
    } else {
      refPhase = sum2 <= sum0 ? 5 : 4;
      secondPhase = sum2 <= sum0 ? 4 : 5;
    }
    if (!writeMember(refPhase, w.X0)) return;
    if (!second) {  // no second composition: its member keeps its state
      Failed = true;
      report("");
      return;
    }
    writeMember(secondPhase, X2);
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    report(ErrorText(e));
  }
}

void RegisterVarMetObjectives(Workspace& ws) {
  RegisterActivityObjectives(ws);  // RhombOrder for the rhombohedral oxides
  ws.objectives.minGrad = [](Workspace& w, int Phase, double T, double P, int N, Array1<double>& X, double& F,
                             Array1<double>& Grad, Array1<double>& Data, bool FirstCall, bool& Failed) {
    MinGrad(w, Phase, T, P, N, X, F, Grad, Data, FirstCall, Failed);
  };
}

}  // namespace zelvane
