#include "equilibrium/phase_compositions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/database.h"
#include "equilibrium/find_components.h"
#include "equilibrium/minimiser_step.h"
#include "equilibrium/unmixing.h"
#include "phasemodels/activity.h"
#include "phasemodels/liquid_model.h"
#include "state/limits.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr double kDominant = 0.9999999;  // an ideal fraction above this: the pure end-member
constexpr double kNegligible = 1e-8;     // an ideal fraction below this is dropped
constexpr double kAffinityActivity = 0.1;
constexpr double kActivityFloor = 1e-16;
constexpr int kLiquid2 = 38;
// The liquid on which a lacking component is priced under the plain rule:
// about what a node of 100 g holds (one to two moles of liquid components).
constexpr double kReferenceLiquid = 1.0;  // mol

enum class Outcome { Next, Failure, Abort };

// An end-member is judged by the liquid it forms from. Where the liquid
// holds a component the end-member writes (mole fraction above 0), its
// potential is real, and it prices the end-member whatever the bulk holds.
// Where the liquid holds none, the liquid model stores a potential of 0
// while the true one tends to minus infinity:
//  - an end-member that consumes that component cannot form (its affinity
//    tends to plus infinity), so it is unavailable;
//  - one that gives it back has the strongest drive of all: it is priced at
//    the potential of the component in a liquid that holds the least of it
//    the minimiser keeps, its floor f = 1e-8 mol (a component that a phase
//    gives back is held at or above it), so that a phase that would give the
//    liquid silica (spinel, melilite beside a liquid without any) is seen
//    supersaturated and enters, and the liquid then holds what it gives.
// Under the plain rule the component is taken at the fraction f is of a
// liquid of kReferenceLiquid, beside the other fractions as they are. Under
// the minimiser's fallback rules (rule.liquidAtHand) it is priced on the
// composition the liquid at hand (n = ws.liq.TotalMoles) holds once it takes
// in f: the component at f / (n + f), every other fraction times
// n / (n + f). In a small liquid the floor is a larger fraction and the
// giver's drive smaller (by |nu| RT ln(1 / n) against the reference in a
// liquid of n mol), which keeps a giver out of a liquid too small to hold
// what it gives, but changes the path of calls far below the liquidus that
// the reference price solves. (The reference composition sums to 1 + f; its
// other fractions are not rescaled, which would move every potential by
// some RT f, because calls far below the liquidus follow paths that a
// change of that size alters.)
double LackingPotential(Workspace& ws, int k, double T, double P, FloorRule& rule) {
  PhaseCompositionsWork& w = ws.satWork.sat;
  for (auto* a : {&w.XLacking, &w.MuLacking, &w.SLacking, &w.HLacking}) a->Resize(Bounds(1, kNumOxides));
  rule.priced = true;
  if (rule.liquidAtHand) {
    const double n = std::max(ws.liq.TotalMoles, 0.0);
    for (int j = 1; j <= kNumOxides; ++j) w.XLacking(j) = ws.liq.XLiq(j) * (n / (n + kLiquidFloor));
    w.XLacking(k) = kLiquidFloor / (n + kLiquidFloor);
  } else {
    for (int j = 1; j <= kNumOxides; ++j) w.XLacking(j) = ws.liq.XLiq(j);
    w.XLacking(k) = kLiquidFloor / kReferenceLiquid;
  }
  u_Liquid(ws, k, w.XLacking, w.MuLacking, w.SLacking, w.HLacking, T, P);
  return w.MuLacking(k);
}

// The species of lowest Gibbs energy among `species`, when one is strictly
// lowest; 0 otherwise.
int StrictlyLowest(const Workspace& ws, const int (&species)[3]) {
  for (int i = 0; i < 3; ++i) {
    const double g = ws.ss.SpeciesG(species[i]);
    if (g < ws.ss.SpeciesG(species[(i + 1) % 3]) && g < ws.ss.SpeciesG(species[(i + 2) % 3])) return i + 1;
  }
  return 0;
}

constexpr int kMgSiO3Species[3] = {36, 37, 38};  // ortho-, clino-, protoenstatite
constexpr const char* kMgSiO3Abbrev[3] = {"oen", "cen", "pen"};
constexpr int kSilicaSpecies[3] = {26, 27, 28};  // quartz, tridymite, cristobalite
constexpr const char* kSilicaAbbrev[3] = {"qtz", "trd", "crs"};

// The stable polymorph of MgSiO3 (when a pyroxene is evaluated) or of silica.
void ChoosePolymorphs(Workspace& ws, int p) {
  ActivePhaseSet& set = ws.phaseSet;
  if (p == 4 || p == 5) {
    if (const int c = StrictlyLowest(ws, kMgSiO3Species)) {
      set.EnstatiteSpecies = kMgSiO3Species[c - 1];
      set.EnstatiteAbbrev = kMgSiO3Abbrev[c - 1];
    }
  } else if (p == kSilicaPhase) {
    if (const int c = StrictlyLowest(ws, kSilicaSpecies)) {
      set.SilicaSpecies = kSilicaSpecies[c - 1];
      set.SilicaAbbrev = kSilicaAbbrev[c - 1];
    }
  }
}

// Reduces the end-member count of phase p to n until p is evaluated again.
void ReduceCount(Workspace& ws, int p, int n) {
  ws.phaseSet.ReducedCount(p) = n;
  ws.phaseSet.ReducedFrom(p) = ws.db.phases.NumEndMembers(p);
}

// Both pyroxenes with their independent end-members only: di, hd, cen under
// PyxModel 2, the first seven under PyxModel 3 (ferrosilite folded in).
void ReducePyroxenes(Workspace& ws) {
  const int pyx = ws.options.PyxModel;
  if (pyx != 2 && pyx != 3) return;
  const int n = pyx == 2 ? 3 : 7;
  ReduceCount(ws, 4, n);
  ReduceCount(ws, 5, n);
}

// After a composition search of phase p: the pyroxenes keep their
// independent end-members, the spinel its five cation end-members.
void ReduceFittedCount(Workspace& ws, int p) {
  if (p == 4 || p == 5) {
    ReducePyroxenes(ws);
  } else if (p == 7) {
    ReduceCount(ws, 7, 5);
  }
}

// The phases whose composition is fitted to their activity model.
bool FitsComposition(const Workspace& ws, int p) {
  switch (p) {
    case 1:
    case 2:
    case 4:
      return true;
    case 3:
    case 5:
    case 6:
    case 7:
    case 11:
    case 13:
      return !ws.options.SimpleModel(p);
    default:
      return false;
  }
}

// The phases tested for a second composition.
bool TestsUnmixing(const Workspace& ws, int p) {
  if (p == kLiquid2) return true;
  if (p == 2 || p == 3) return !ws.options.SimpleModel(p);
  if (p == 4 || p == 5) return ws.options.PyxModel > 1;
  return false;
}

// The affinity taken from the first end-member whose activity exceeds 0.1;
// `current` when there is none.
double AffinityFromActivities(const PhaseCompositionsWork& w, int n, double RT, double current) {
  for (int j = 1; j <= n; ++j)
    if (w.a(j) > kAffinityActivity) return Finite(RT * Log(w.a(j)) + w.Gr(j));
  return current;
}

// The pure end-member j of phase p.
void SetPure(Workspace& ws, int p, int j) {
  PhaseState& ps = ws.phase;
  const int e = EndMemberSpecies(ws, p, j);
  ps.PhaseX(p, j) = 1.0;
  ps.PhaseMu(p, j) = ws.ss.SpeciesG(e);
  ps.PhaseH(p, j) = ws.ss.SpeciesH(e);
  ps.PhaseS(p, j) = ws.ss.SpeciesS(e);
  ps.PhaseV(p, j) = ws.ss.SpeciesV(e);
  ps.PhaseCpEM(p, j) = ws.ss.SpeciesCp(e);
  ps.PhaseAffinity(p) = Finite(ws.satWork.sat.Gr(j));
}

// Clears the end-member entries of phase p: a whole row of each table when
// the row is there, else element by element as far as it goes.
void ClearRows(PhaseState& ps, int p) {
  Array2<double>* rows[] = {&ps.PhaseCpEM, &ps.PhaseV, &ps.PhaseS, &ps.PhaseH, &ps.PhaseMu, &ps.PhaseX};
  bool whole = true;
  for (Array2<double>* a : rows) whole = whole && a->InBounds(p, 1) && a->InBounds(p, kMaxEndMembers);
  if (whole) {
    for (Array2<double>* a : rows) std::fill_n(&(*a)(p, 1), kMaxEndMembers, 0.0);
    return;
  }
  for (int j = 1; j <= kMaxEndMembers; ++j)
    ps.PhaseX(p, j) = ps.PhaseMu(p, j) = ps.PhaseH(p, j) = ps.PhaseS(p, j) = ps.PhaseV(p, j) =
        ps.PhaseCpEM(p, j) = 0.0;
}

Outcome EvaluatePhase(Workspace& ws, int p, double T, double P, bool SetErrorFlag, FloorRule& rule,
                      bool& wrotePartner) {
  PhaseCompositionsWork& w = ws.satWork.sat;
  PhaseState& ps = ws.phase;
  const double RT = kR * T;
  wrotePartner = false;

  // A fresh state; the counts of the pyroxenes and spinel return to the table's.
  ps.PhaseAffinity(p) = kFarFromSaturation;
  ws.satWork.fitFailure.clear();
  if (p == 4 || p == 5 || p == 7) ws.phaseSet.ReducedCount(p) = 0;
  ClearRows(ps, p);
  for (auto* a : {&w.X, &w.a, &w.G0, &w.Gr, &w.E}) a->Resize(Bounds(1, kMaxEndMembers));
  w.avail.Resize(Bounds(1, kMaxEndMembers));
  if (ws.options.Excluded(p)) return Outcome::Next;

  ChoosePolymorphs(ws, p);

  // Standard energies and affinities of the end-members as pure phases,
  // each against the liquid it forms from (see LackingPotential).
  const int n = NumEndMembers(ws, p);
  const PhaseTable& t = ws.db.phases;
  const LiquidState& liquid = ws.liq;
  if (!(liquid.XLiq.InBounds(1) && liquid.XLiq.InBounds(kNumOxides) && liquid.MuLiq.InBounds(1) &&
        liquid.MuLiq.InBounds(kNumOxides)))
    ThrowSysError(SysErrorKind::SubscriptOutOfRange);
  const double* x = &liquid.XLiq(1);
  const double* mu = &liquid.MuLiq(1);
  int c = 0;
  for (int j = 1; j <= n; ++j) {
    w.G0(j) = Finite(ws.ss.SpeciesG(EndMemberSpecies(ws, p, j)));
    double gr = w.G0(j);
    bool available = true;
    const double* nuRow = &t.EndMemberStoich(p, j, 1);
    (void)t.EndMemberStoich(p, j, kNumOxides);  // the row's end, checked
    for (int k = 0; k < kNumOxides && available; ++k) {
      const double nu = nuRow[k];
      if (nu == 0.0) continue;
      if (x[k] > 0.0) {
        gr -= nu * mu[k];
      } else if (nu > 0.0) {
        available = false;
      } else {
        const bool flagged = ws.flags.ErrorFlag;
        gr -= nu * LackingPotential(ws, k + 1, T, P, rule);
        if (ws.flags.ErrorFlag && !flagged) {  // the liquid model has told its own error
          ws.satWork.fitFailure = "The liquid model failed to price the lacking " +
                                  UnpaddedText(ws.db.species.LiqComponentName(k + 1)) + " (u_Liquid).";
          return Outcome::Failure;
        }
      }
    }
    w.Gr(j) = available ? Finite(gr) : 0.0;
    if (available) w.avail(++c) = j;
  }
  if (c == 0) return Outcome::Next;
  if (c == 1) {
    SetPure(ws, p, w.avail(1));
    return Outcome::Next;
  }

  // The ideal composition, X(j) proportional to exp(-Gr(j)/RT), formed from
  // differences of Gr so that no single exponential overflows.
  auto& X = w.X;
  const int last = w.avail(c), before = w.avail(c - 1);
  if (c == 2) {
    const double E = Exp(-(w.Gr(before) - w.Gr(last)) / RT);
    X(before) = Div(E, E + 1.0);
    X(last) = 1.0 - X(before);
  } else {
    double sumE = 0.0;
    for (int m = 1; m <= c - 2; ++m) {
      w.E(m) = Exp(-(w.Gr(w.avail(m)) - w.Gr(before)) / RT);
      sumE += w.E(m);
    }
    const double E = Exp(-(w.Gr(before) - w.Gr(last)) / RT);
    X(before) = Div(E, Finite(E * (1.0 + sumE) + 1.0));
    double rest = X(before);
    for (int m = 1; m <= c - 2; ++m) {
      X(w.avail(m)) = X(before) * w.E(m);
      rest += X(w.avail(m));
    }
    X(last) = 1.0 - rest;
  }
  for (int m = 1; m <= c; ++m) {
    if (X(w.avail(m)) > kDominant) {
      SetPure(ws, p, w.avail(m));
      return Outcome::Next;
    }
  }
  for (int j = 1; j <= n; ++j)
    if (X(j) < kNegligible) X(j) = 0.0;

  // The composition in equilibrium with the liquid.
  int NComp = n - 1;
  if (FitsComposition(ws, p)) {
    int refused = 0;  // the affinity falls back when no activity is large enough
    GetActivity(ws, p, T, P, X, n, w.a, refused);
    ps.PhaseAffinity(p) = AffinityFromActivities(w, n, RT, ps.PhaseAffinity(p));
    FindComponents(ws, p, T, P, NComp, w.Gr, X, w.XOut, SetErrorFlag);
    if (ws.flags.AbortRun) return Outcome::Abort;
    // A failed search leaves its cause; a flag without one was set at the
    // search's yield by a dialog's Halt, which stops the call unreported.
    if (ws.flags.ErrorFlag) return ws.satWork.fitFailure.empty() ? Outcome::Abort : Outcome::Failure;
    // No composition found: the search has marked the phase far from
    // saturation, and so it stays (an affinity taken at the composition the
    // search gave up at would mean nothing).
    if (ps.PhaseAffinity(p) == kFarFromSaturation) {
      // The pyroxenes and the spinel keep the count a found composition
      // gives them, so that a search that fails in one pass does not change
      // the size of the minimiser's variables of a phase in the assemblage.
      ReduceFittedCount(ws, p);
      return Outcome::Next;
    }
    double sum = 0.0;
    for (int m = 1; m <= NComp; ++m) {
      X(m) = w.XOut(m);
      sum += X(m);
    }
    X(NComp + 1) = 1.0 - sum;
    // Under PyxModel 2 the fit's site variables are the di and hd
    // fractions of the model (di may be negative) with cen the rest; they
    // stand for the composition as they are, as the seven fractions do
    // under PyxModel 3. Ferrosilite stays folded into them: as a fourth
    // variable it would be linearly dependent (fs = 2 hd + cen - 2 di, no
    // oxide changes along that exchange, nor G), leaving the minimiser's
    // step undetermined.
    ReduceFittedCount(ws, p);
  }

  // The second liquid is tested against the liquid itself: its reference
  // is the liquid's own composition over the available components, where
  // the liquid's tangent plane touches. (The ideal composition lies above
  // that plane wherever the liquid is not ideal.)
  if (p == kLiquid2) {
    X.Fill(0.0);
    double sum = 0.0;
    for (int m = 1; m <= c; ++m) {
      const int j = w.avail(m);
      X(j) = std::max(ws.liq.XLiq(j), 0.0);
      sum += X(j);
    }
    for (int j = 1; j <= n; ++j) X(j) = Div(X(j), sum);
  }

  if (TestsUnmixing(ws, p)) {
    double FBest = 0.0, Dist = 0.0;
    bool failed = false;
    PhaseUnmixing(ws, p, T, P, X, w.X2, FBest, NComp, Dist, w.G0, w.Gr, failed);
    wrotePartner = p == 2 || p == 4;
    return Outcome::Next;
  }

  // Every other phase: its state at the composition.
  const int nu = NumEndMembers(ws, p);
  int refused = 0;
  w.a.Fill(0.0);
  GetActivity(ws, p, T, P, X, nu, w.a, refused);
  for (int j = 1; j <= nu; ++j) Finite(w.a(j));
  ps.PhaseAffinity(p) = AffinityFromActivities(w, nu, RT, ps.PhaseAffinity(p));
  for (int j = 1; j <= nu; ++j) {
    const int e = EndMemberSpecies(ws, p, j);
    ps.PhaseX(p, j) = X(j);
    if (w.a(j) > kActivityFloor && X(j) != 0.0) {
      ps.PhaseMu(p, j) = RT * Log(w.a(j)) + w.G0(j);
      ps.PhaseS(p, j) = ws.ss.SpeciesS(e) - kR * Log(w.a(j));
    }
    ps.PhaseG0(p, j) = w.G0(j);
    ps.PhaseH(p, j) = ws.ss.SpeciesH(e);
    ps.PhaseV(p, j) = ws.ss.SpeciesV(e);
    ps.PhaseCpEM(p, j) = ws.ss.SpeciesCp(e);
  }
  return Outcome::Next;
}

}  // namespace

void PhaseCompositions(Workspace& ws, int Phase, double T, double P, bool SetErrorFlag, FloorRule& rule) {
  // A call made with the error flag set belongs to a calculation that has
  // failed already and said why where it failed (a liquid with a negative
  // component, refused by MoleFractions before its potentials were taken):
  // no phase is evaluated against that liquid. (Evaluated, the first
  // composition search took the flag for a failure of its own, and
  // " Error in subroutine PhaseCompositions; phase: Olivine" was told with
  // no cause.)
  if (ws.flags.ErrorFlag) return;
  const bool one = Phase >= 1 && Phase <= kNumPhases;
  const int first = one ? Phase : 1, last = one ? Phase : kNumPhases;
  int p = first;
  // A failure of the phase's own evaluation is always told, whether "Show
  // All Errors" is checked or not, with its cause: the system's error text
  // of a run-time error, why the phase's composition search failed, or
  // the lacking component the liquid model failed to price.
  auto failure = [&](const std::string& text) {
    const std::string& cause = text.empty() ? ws.satWork.fitFailure : text;
    ws.sink.ErrorReport(cause + " Error in subroutine PhaseCompositions; phase: " + ws.db.phases.PhaseName(p),
                        false);
  };
  try {
    bool skip3 = false, skip5 = false;  // written with plagioclase or the low-Ca pyroxene
    for (p = first; p <= last; ++p) {
      if ((p == 3 && skip3) || (p == 5 && skip5)) continue;
      bool wrotePartner = false;
      const Outcome o = EvaluatePhase(ws, p, T, P, SetErrorFlag, rule, wrotePartner);
      if (o == Outcome::Abort) return;
      if (o == Outcome::Failure) {
        failure("");
        return;
      }
      // A model that flagged the phase's evaluation without failing it (the
      // liquid model in the second liquid's test) has told its error; the
      // phases after it are not evaluated.
      if (ws.flags.ErrorFlag) return;
      if (wrotePartner) (p == 2 ? skip3 : skip5) = true;
    }
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.flags.ErrorFlag = true;  // the phases after this one were not evaluated
    failure(ErrorText(e));
  }
}

void PhaseCompositions(Workspace& ws, int Phase, double T, double P, bool SetErrorFlag) {
  FloorRule plain;
  PhaseCompositions(ws, Phase, T, P, SetErrorFlag, plain);
}

}  // namespace zelvane
