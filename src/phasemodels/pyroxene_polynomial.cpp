/*
 * Evaluates the pyroxene model's cubic polynomial from a table of terms that is unrolled at
 * compile time. Coefficients arrive already combined for the current T and P, entry k belonging to
 * row k of the table, so the evaluations take only each term's variables from the table. Evaluate
 * returns G with its whole gradient at one point. OrderDerivativesAt instead reduces dG/ds1 and
 * dG/ds2 to a constant and two slopes apiece, which lets OrderCpx sum the table once and then try
 * many values of s1 and s2 cheaply. Neither keeps state between calls.
 */
#include "phasemodels/pyroxene_polynomial.h"

#include <utility>

namespace zelvane::cpx {

// The non-configurational Gibbs energy (J/mol) of one formula unit: constant,
// 8 linear, 36 quadratic and 48 cubic terms. Columns: variables, constant,
// x T, x P (bar), block, standard-state energies (species, weight).
// Known at compile time here, so that the evaluations below are straight
// code for exactly these terms.
constexpr std::array<Term, kNumTerms> kTerms = {{
    {{kNone, kNone, kNone}, 0, 0, 0, 0, {{{63, 1}}}},
    {{kHd, kNone, kNone}, 7029, 0, 0, 0, {{{64, 1}, {63, -1}}}},
    {{kAlbf, kNone, kNone}, 16318, 0, 0, 0, {{{18, 1}, {63, -1}}}},
    {{kBuf, kNone, kNone}, 18828, 0, 0, 0, {{{19, 1}, {63, -1}}}},
    {{kEss, kNone, kNone}, 23597, 0, 0, 0, {{{20, 1}, {63, -1}}}},
    {{kJd, kNone, kNone}, -13220.5, 0, 0, 1, {{{19, 0.5}, {58, 1}, {18, -0.5}, {20, -0.5}, {63, -0.5}}}},
    {{kCen, kNone, kNone}, 15375.75, 1.08025, -0.0106825, 0, {{{37, 1}, {60, 1}, {63, -2}}}},
    {{kS1, kNone, kNone}, -2677, 0, 0, 0, {}},
    {{kS2, kNone, kNone}, -9811.25, 1.08025, -0.0064925, 0, {}},
    {{kHd, kHd, kNone}, -7029, 0, 0, 0, {}},
    {{kHd, kAlbf, kNone}, -8948.5, 0, 0, 0, {}},
    {{kHd, kBuf, kNone}, -18248.5, 0, 0, 0, {}},
    {{kHd, kEss, kNone}, -20147.5, 0, 0, 0, {}},
    {{kHd, kJd, kNone}, -5424.75, 0, 0, 1, {}},
    {{kHd, kCen, kNone}, 4758.5, 2.1605, -0.086205, 0, {{{61, 1}, {63, 1}, {60, -1}, {64, -1}}}},
    {{kHd, kS1, kNone}, -3819.5, 0, 0, 0, {}},
    {{kHd, kS2, kNone}, -3118, 0, 0.08786, 0, {}},
    {{kAlbf, kAlbf, kNone}, -16318, 0, 0, 0, {}},
    {{kAlbf, kBuf, kNone}, -18357, 0, 0, 0, {}},
    {{kAlbf, kEss, kNone}, -5465.5, 0, 0, 0, {}},
    {{kAlbf, kJd, kNone}, -1839.25, 0, 0, 1, {}},
    {{kAlbf, kCen, kNone}, 18730.875, 2.540125, -0.07179125, 0, {{{63, 1}, {60, -1}}}},
    {{kAlbf, kS1, kNone}, -19744.5, 0, 0, 0, {}},
    {{kAlbf, kS2, kNone}, 7536.875, 0.540125, 0.00877875, 0, {}},
    {{kBuf, kBuf, kNone}, -18828, 0, 0, 0, {}},
    {{kBuf, kEss, kNone}, -15952, 0, 0, 0, {}},
    {{kBuf, kJd, kNone}, 23252.5, 0, 0, 1, {}},
    {{kBuf, kCen, kNone}, 23382.875, 2.540125, -0.07179125, 0, {{{63, 1}, {60, -1}}}},
    {{kBuf, kS1, kNone}, 3347, 0, 0, 0, {}},
    {{kBuf, kS2, kNone}, 7968.875, 0.540125, 0.00877875, 0, {}},
    {{kEss, kEss, kNone}, -9937, 0, 0, 0, {}},
    {{kEss, kJd, kNone}, -16226.25, 0, 0, 1, {}},
    {{kEss, kCen, kNone}, 13902.5, 3.08025, -0.0713775, 0, {{{63, 1}, {60, -1}}}},
    {{kEss, kS1, kNone}, -2065.5, 0, 0, 0, {}},
    {{kEss, kS2, kNone}, -855.5, 1.08025, 0.0091925, 0, {}},
    {{kJd, kJd, kNone}, 13735.875, 0, 0, 1, {}},
    {{kJd, kCen, kNone}, -4446.375, 1.540125, -0.03568875, 1, {{{63, 0.5}, {60, -0.5}}}},
    {{kJd, kS1, kNone}, -7322, 0, 0, 1, {}},
    {{kJd, kS2, kNone}, 7437.75, 0.540125, 0.00459625, 1, {}},
    {{kCen, kCen, kNone}, -21330, -2.9045, 0.046245, 0, {{{62, 1}, {63, 1}, {37, -1}, {60, -1}}}},
    {{kCen, kS1, kNone}, 4240.75, 0, 0, 0, {}},
    {{kCen, kS2, kNone}, 5460.25, -2.9045, 0.0190425, 0, {}},
    {{kS1, kS1, kNone}, -8917.5, 0, 0, 0, {}},
    {{kS1, kS2, kNone}, -669.5, 0, 0, 0, {}},
    {{kS2, kS2, kNone}, 7461.25, 0, -0.0899525, 0, {}},
    {{kHd, kHd, kCen}, 340, 0, -0.011505, 4, {}},
    {{kHd, kHd, kS2}, -340, 0, 0.011505, 4, {}},
    {{kHd, kAlbf, kCen}, -680, 0, 0.02301, 4, {}},
    {{kHd, kAlbf, kS2}, 5178, 0, -0.04393, 4, {}},
    {{kHd, kBuf, kCen}, -680, 0, 0.02301, 4, {}},
    {{kHd, kBuf, kS2}, 5178, 0, -0.04393, 4, {}},
    {{kHd, kEss, kCen}, -680, 0, 0.02301, 4, {}},
    {{kHd, kEss, kS2}, 5178, 0, -0.04393, 4, {}},
    {{kHd, kJd, kCen}, -340, 0, 0.011505, 3, {}},
    {{kHd, kJd, kS2}, 340, 0, -0.011505, 3, {}},
    {{kHd, kCen, kCen}, -1012, -3.6485, 0.0841975, 4, {}},
    {{kHd, kCen, kS2}, 10696, 0, -0.099365, 4, {}},
    {{kHd, kS2, kS2}, 170, 0, -0.0057525, 4, {}},
    {{kAlbf, kAlbf, kCen}, -1464.5, 0, 0.016735, 4, {}},
    {{kAlbf, kAlbf, kS2}, 1464.5, 0, -0.016735, 4, {}},
    {{kAlbf, kBuf, kCen}, -3491.25, 0, 0.036085, 4, {}},
    {{kAlbf, kBuf, kS2}, 2366.75, 0, -0.030855, 4, {}},
    {{kAlbf, kEss, kCen}, -2366.75, 0, 0.030855, 4, {}},
    {{kAlbf, kEss, kS2}, 3491.25, 0, -0.036085, 4, {}},
    {{kAlbf, kJd, kCen}, -1464.5, 0, 0.016735, 3, {}},
    {{kAlbf, kJd, kS2}, 1464.5, 0, -0.016735, 3, {}},
    {{kAlbf, kCen, kCen}, -1923.375, -0.912125, 0.020135, 4, {}},
    {{kAlbf, kCen, kS2}, 1234.5, -0.912125, -0.029285, 4, {}},
    {{kAlbf, kS2, kS2}, -5629.125, 0, 0.05099, 4, {}},
    {{kBuf, kBuf, kCen}, -1464.5, 0, 0.016735, 2, {}},
    {{kBuf, kBuf, kS2}, 1464.5, 0, -0.016735, 2, {}},
    {{kBuf, kEss, kCen}, -2366.75, 0, 0.030855, 2, {}},
    {{kBuf, kEss, kS2}, 3491.25, 0, -0.036085, 2, {}},
    {{kBuf, kJd, kCen}, -902.25, 0, 0.01412, 3, {}},
    {{kBuf, kJd, kS2}, 2026.75, 0, -0.01935, 3, {}},
    {{kBuf, kCen, kCen}, -1923.375, -0.912125, 0.020135, 2, {}},
    {{kBuf, kCen, kS2}, 1234.5, -0.912125, -0.029285, 2, {}},
    {{kBuf, kS2, kS2}, -5629.125, 0, 0.05099, 2, {}},
    {{kEss, kEss, kCen}, -340, 0, 0.011505, 2, {}},
    {{kEss, kEss, kS2}, 2589, 0, -0.021965, 2, {}},
    {{kEss, kJd, kCen}, -340, 0, 0.011505, 3, {}},
    {{kEss, kJd, kS2}, 2589, 0, -0.021965, 3, {}},
    {{kEss, kCen, kCen}, 259, -1.82425, 0.0162125, 2, {}},
    {{kEss, kCen, kS2}, 3698, -1.82425, -0.034515, 2, {}},
    {{kEss, kS2, kS2}, -5348, 0, 0.0496825, 2, {}},
    {{kJd, kJd, kCen}, 55.5625, 0, 0.0022225, 3, {}},
    {{kJd, kJd, kS2}, 787.8125, 0, -0.006145, 3, {}},
    {{kJd, kCen, kCen}, 129.5, -0.912125, 0.00810625, 3, {}},
    {{kJd, kCen, kS2}, 1849, -0.912125, -0.0172575, 3, {}},
    {{kJd, kS2, kS2}, -2674, 0, 0.02484125, 3, {}},
    {{kCen, kCen, kCen}, 591, 1.82425, -0.044975, 2, {}},
    {{kCen, kCen, kS2}, -4247, 1.82425, -0.01255, 2, {}},
    {{kCen, kS2, kS2}, -10696, 0, 0.099365, 2, {}},
}};

namespace {

// The evaluations run over the terms in the table's order, each sum adding
// its terms one by one in that order; the terms are unrolled from the table
// at compile time (the arithmetic is that of a loop over the table).

// Term K's contribution to G and its gradient.
template <int K>
inline void AddTerm(const Coefficients& coef, const Point& x, double& G, Point& grad) {
  // The degree is decided by K's place in the table, not by counting variables. A new row must
  // therefore stand within its degree's group, with the group bounds moved to match: a cubic row
  // placed before kFirstCubic would lose its third factor, and a quadratic row after it would use
  // kNone as an index.
  constexpr std::array<int, 3> v = kTerms[K].vars;
  // Row 0 has no variable to index with, so it must not be expanded here; EvaluateTerms starts at
  // row 1.
  if constexpr (K < kFirstQuadratic) {
    G += coef[K] * x[v[0]];
    grad[v[0]] += coef[K];
  } else if constexpr (K < kFirstCubic) {
    const double c = coef[K], xi = x[v[0]], xj = x[v[1]];
    G += c * xi * xj;
    // A squared variable needs no special case: both lines then add to the same entry and give 2 c
    // x. For the hd hd row, c = -7029 at hd = 0.5 adds -3514.5 twice, which is -7029.
    grad[v[0]] += c * xj;
    grad[v[1]] += c * xi;
  } else {
    const double c = coef[K], xi = x[v[0]], xj = x[v[1]], xk = x[v[2]];
    G += c * xi * xj * xk;
    // Repeats work here too: cen cubed collects c cen^2 three times, while cen s2 s2 puts c s2^2
    // in the entry of cen and 2 c cen s2 in that of s2.
    grad[v[0]] += c * xj * xk;
    grad[v[1]] += c * xi * xk;
    grad[v[2]] += c * xi * xj;
  }
}

template <int... K>
inline double EvaluateTerms(const Coefficients& coef, const Point& x, Point& grad,
                            std::integer_sequence<int, K...>) {
  // The constant has no derivative, so it only seeds the sum. The indices 0 to 91 are shifted by
  // one to cover rows 1 to 92, and the comma fold runs them left to right, which fixes the order
  // of rounding.
  double G = coef[0];
  // Gathered in a local, so that grad receives a fresh result instead of a sum onto its old
  // content, and x stays unchanged during the sum even if one Point serves as both.
  Point g{};
  (AddTerm<K + 1>(coef, x, G, g), ...);
  grad = g;
  return G;
}

}  // namespace

// x must hold s1 and s2 as well as the composition. G and the composition derivatives are complete
// only if coef includes the standard-state parts. The derivatives treat the eight variables as
// independent.
double Evaluate(const Coefficients& coef, const Point& x, Point& grad) {
  // The table holds its terms by degree: the constant, then the linear,
  // quadratic and cubic terms.
  return EvaluateTerms(coef, x, grad, std::make_integer_sequence<int, kNumTerms - 1>{});
}

namespace {

// Term K's powers of s1 and s2 and its composition factors, in its order.
struct OrderShape {
  int n1 = 0, n2 = 0;
  std::array<int, 3> factors{};
  int numFactors = 0;
};
// The row {cen, cen, s2} gives n1 = 0, n2 = 1 and the factors cen, cen: a repeated composition
// variable is listed twice and so multiplied in twice.
template <int K>
constexpr OrderShape ShapeOf() {
  OrderShape shape;
  for (int v : kTerms[K].vars) {
    if (v == kS1) {
      ++shape.n1;
    } else if (v == kS2) {
      ++shape.n2;
    } else if (v != kNone) {
      shape.factors[shape.numFactors++] = v;
    }
  }
  return shape;
}

// Term K's contribution to the affine form of dG/ds1 and dG/ds2: its
// coefficient times its composition factors, placed by its powers of s1
// and s2.
template <int K>
inline void AddOrderTerm(const Coefficients& coef, const Point& x, OrderDerivatives& d) {
  constexpr OrderShape shape = ShapeOf<K>();
  // The affine form is exact because no row has a combined power of s1 and s2 above 2. A row such
  // as s1 s1 s2 would make the derivatives quadratic, which a constant and two slopes cannot
  // represent.
  constexpr int n1 = shape.n1, n2 = shape.n2;
  if constexpr (n1 + n2 > 0) {
    double rest = coef[K];
    if constexpr (shape.numFactors > 0) rest *= x[shape.factors[0]];
    if constexpr (shape.numFactors > 1) rest *= x[shape.factors[1]];
    if constexpr (shape.numFactors > 2) rest *= x[shape.factors[2]];
    // For pure essenite the rows s1 and ess s1 give -2677 - 2065.5 = -4742.5 here.
    if constexpr (n1 == 1 && n2 == 0) d.at0[0] += rest;
    // The s1 s1 row, -8917.5 s1^2, differentiates to -17835 s1, hence the factor 2.
    if constexpr (n1 == 2) d.perS1[0] += 2.0 * rest;
    // A term c s1 s2 gives c s2 in dG/ds1 and c s1 in dG/ds2, so the same value goes to both cross
    // slopes and they stay equal.
    if constexpr (n1 == 1 && n2 == 1) {
      d.perS2[0] += rest;
      d.perS1[1] += rest;
    }
    if constexpr (n2 == 1 && n1 == 0) d.at0[1] += rest;
    // This slope varies with composition, since rows such as hd s2 s2 and cen s2 s2 add to it.
    if constexpr (n2 == 2) d.perS2[1] += 2.0 * rest;
  }
}

template <int... K>
inline OrderDerivatives OrderTerms(const Coefficients& coef, const Point& x,
                                   std::integer_sequence<int, K...>) {
  OrderDerivatives d;
  (AddOrderTerm<K>(coef, x, d), ...);
  return d;
}

}  // namespace

// The s1 and s2 entries of x are not read, because ShapeOf leaves them out of the factors;
// OrderCpx passes zeros there. The result serves any s1 and s2, but must be rebuilt when T, P or a
// fraction changes.
OrderDerivatives OrderDerivativesAt(const Coefficients& coef, const Point& x) {
  // No shift past row 0 is needed here: the constant has no power of s1 or s2 and adds nothing.
  return OrderTerms(coef, x, std::make_integer_sequence<int, kNumTerms>{});
}

}  // namespace zelvane::cpx
