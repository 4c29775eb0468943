// Packed Cholesky factorisation with parameters held at a bound, and the
// smallest eigenpair of a symmetric pencil by Rayleigh-quotient minimisation.
#pragma once

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// A(1..N(N+1)/2) holds the lower triangle of a symmetric matrix by rows:
// element (i, j), j <= i, at i(i-1)/2 + j. Bounds(1..N, 1..3): only column 3
// is read; Bounds(i, 3) > 0 marks parameter i as free, anything else as held
// at a bound. A is replaced by the factor L (A = L L') over the free
// parameters; a held parameter's column of L is zero. Singular is set, and
// the factorisation stops at once, when a free parameter has a pivot at or
// below 0. A floating-point fault is raised to the caller.
void CholeskiDecomp(Array1<double>& A, Array2<double>& Bounds, int N, bool& Singular);

// Solves L L' x = B(1..N) in place with the factor of CholeskiDecomp; x is 0
// for every held parameter. A floating-point fault is raised to the caller.
void CholeskiBack(Array1<double>& A, Array1<double>& B, Array2<double>& Bounds, int N);

// The smallest eigenvalue RQ and its eigenvector X(1..N) of A x = lambda B x
// (A, B symmetric (1..N, 1..N), B positive definite) by conjugate-gradient
// minimisation of X'AX / X'BX from the start vector X, with the tolerance
// N^2 MachEps^2. Limit is in: the most matrix-product pairs to use; out: the
// pairs used, minus that count when the limit was exceeded, or -1 on failure
// (more than 250 pairs at the start of a pass, X'BX below the tolerance, or a
// degenerate line minimisation; X then lacks the final normalisation). On
// success X is a unit vector. A run-time error is reported through the event
// sink.
void RQMinimization(Workspace& ws, Array1<double>& X, Array2<double>& A, Array2<double>& B, double& RQ, int N,
                    int& Limit);

}  // namespace zelvane
