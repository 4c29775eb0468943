// Working arrays of the saturation test, kept in the workspace.
//
// The minimiser evaluates the saturation state of every phase in each of its
// assemblage passes, and the fits behind it evaluate activities many times
// per phase. Their working arrays therefore live in the workspace and are
// resized to the sizes of each call, which reuses their storage instead of
// allocating. Each routine uses only its own member, and none of these
// routines calls itself, directly or through another, so no call disturbs the
// arrays of one that is still running. Contents have no meaning between
// calls.
#pragma once

#include <string>

#include "state/bounded_array.h"

namespace zelvane {

struct MarquardtWork {
  Array1<double> R;         // residuals (1..M)
  Array2<double> J;         // Jacobian (1..M, 1..N)
  Array1<double> A, AU;     // damped and undamped normal matrix, packed lower triangle
  Array1<double> G, D;      // gradient and step (1..N)
  Array1<double> XSave;     // last accepted point (1..N)
  Array1<double> released;  // code of a parameter released from a bound in this iteration, else 0
};

struct MarqResidualsWork {
  Array1<double> x, a;  // fractions and activities (1..15)
  // The last evaluation that succeeded: its phase, count of fractions, T and
  // P (x and a hold its fractions and activities). Cleared at the start of
  // every evaluation and of every fit.
  bool valid = false;
  int phase = 0, n = 0;
  double T = 0.0, P = 0.0;
};

struct MarqJacobianWork {
  Array1<double> W, a0, a;  // work point, base and trial activities (1..15)
  Array2<double> aM, aP;    // activities with fraction i moved down and up (1..N-1, 1..15)
  Array1<int> done;         // fraction i evaluated (1..N-1)
};

struct FindComponentsWork {
  Array1<double> X0;      // start vector (1..NComp)
  Array2<double> Bounds;  // (1..NComp+1, 1..3)
  Array1<double> XV;      // fractions and the affinity (1..NComp+1)
  Array1<double> a;       // activities (1..15)
  Array2<double> B, I;    // direction matrix and identity (1..NComp, 1..NComp)
  Array1<double> EV;      // direction (1..NComp)
  Array1<double> probe;   // fractions with an end-member entering the phase found (1..NComp)
  // Inside one minimisation the question whether to go on after a failed
  // search is asked once (ContinueQuestionOnce); `asked` tells it was.
  bool askOnce = false, asked = false;
};

struct UnmixingWork {
  Array1<double> dG, X0, Best, a, Data,
      Y;                    // slopes, reference, kept trial, activities, tangent plane, perturbed copy
  Array1<double> mu, S, H;  // the second liquid (1..15)
  // The second liquid's descent (1..c): log amounts of a trial, gradients,
  // the trial point, the direction, the components' affinities less the
  // height, the roots of the fractions; the factor of the metric (c x c).
  Array1<double> z, g, gNew, zNew, d, r, sqrtY;
  Array2<double> B;
};

struct MinGradWork {
  Array1<double> W, V;  // the full composition and its perturbed copy (1..15)
  Array1<double> S, H;  // the second liquid: partial entropies and enthalpies, not used (1..15)
};

struct GmixingWork {
  Array1<double> a;  // activities (1..15)
};

struct PhaseCompositionsWork {
  Array1<double> X, a, G0, Gr;  // composition, activities, standard energies, end-member affinities (1..15)
  Array1<double> E;             // ratios of the ideal fractions (1..15)
  Array1<double> XOut, X2;      // fitted fractions, second composition
  Array1<int> avail;            // available end-members in order (1..15)
  // The liquid that takes in the liquid floor of a component it lacks, and
  // the potential, entropy and enthalpy of that component there (1..15).
  Array1<double> XLacking, MuLacking, SLacking, HLacking;
};

struct SecondLiquidActivityWork {
  Array1<double> S, H;  // partial entropies and enthalpies, discarded (1..15)
};

struct SaturationWork {
  // Why the evaluation of the phase failed, as a user reads it (set by
  // Marquardt and FindComponents when they flag the call, and by the
  // saturation test when the liquid model fails at a lacking component's
  // price; cleared when each phase's evaluation starts): the saturation test
  // tells it in its report of the failure.
  std::string fitFailure;
  MarquardtWork marq;
  MarqResidualsWork residuals;
  MarqJacobianWork jacobian;
  FindComponentsWork find;
  UnmixingWork unmix;
  MinGradWork minGrad;
  GmixingWork gmix;
  PhaseCompositionsWork sat;
  SecondLiquidActivityWork secondLiquid;  // GetActivity of Liquid2
};

}  // namespace zelvane
