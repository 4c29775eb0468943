// The Gibbs-energy polynomial of the pyroxene model: its 93 terms, their
// coefficients and the evaluation of G with its exact gradient.
//
// Internal to the pyroxene model (pyroxene.cpp, pyroxene_order.cpp).
#pragma once

#include <array>

namespace zelvane::cpx {

// The eight variables of the polynomial, in this order.
enum Var : int { kHd, kAlbf, kBuf, kEss, kJd, kCen, kS1, kS2, kNone = -1 };
inline constexpr int kNumVars = 8;
inline constexpr int kNumTerms = 93;
// The terms stand by degree: constant (0), linear (1..8), quadratic (9..44),
// cubic (45..92).
inline constexpr int kFirstQuadratic = 9;
inline constexpr int kFirstCubic = 45;

// One standard-state energy in a coefficient: weight x SpeciesG(species).
struct SpeciesPart {
  int species = 0;  // 0: unused
  double weight = 0.0;
};

// One term: the product of up to three variables (kNone fills the rest) and
// its coefficient constant + t T + p P + the standard-state parts. block
// names the routine that returns the coefficient (1..4 for GibbsCpxEx1..4,
// 0 when GibbsCpxEx forms it itself).
struct Term {
  std::array<int, 3> vars;
  double c, t, p;
  int block;
  std::array<SpeciesPart, 5> ss;
};

extern const std::array<Term, kNumTerms> kTerms;

// Number of terms in each block (index 0..4).
inline constexpr std::array<int, 5> kBlockSize = {36, 9, 15, 13, 20};

using Coefficients = std::array<double, kNumTerms>;
using Point = std::array<double, kNumVars>;

// Term k's coefficient without its standard-state parts: c + t T + p P.
inline double CoefficientTP(int k, double T, double P) {
  const Term& term = kTerms[k];
  return term.c + term.t * T + term.p * P;
}

// G at x and its gradient (exact partial derivatives).
double Evaluate(const Coefficients& coef, const Point& x, Point& grad);

// No term is more than quadratic in the order variables (s1, s2), so for a
// fixed composition dG/ds1 and dG/ds2 are affine in them:
// dG/ds = at0 + perS1 s1 + perS2 s2, index 0 for s1 and 1 for s2.
struct OrderDerivatives {
  std::array<double, 2> at0{}, perS1{}, perS2{};
  double dGds(int which, double s1, double s2) const {
    return at0[which] + perS1[which] * s1 + perS2[which] * s2;
  }
};
// The affine form at the composition of x (its s1 and s2 are not read).
OrderDerivatives OrderDerivativesAt(const Coefficients& coef, const Point& x);

}  // namespace zelvane::cpx
