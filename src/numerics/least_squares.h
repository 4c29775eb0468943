// Householder reflections and linear least squares.
//
// HHT builds and applies one Householder reflection, HFTI solves a least-
// squares problem with column pivoting and a pseudo-rank (the minimum-length
// solution when the matrix is rank deficient), Solve a full-rank least-
// squares or square system without pivoting. All arrays are 1-based and
// indexed (row, column); the procedures write into the caller's arrays.
#pragma once

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// One Householder reflection. The pivot vector u(1..M) comes from U: with
// UCol = 0, U is one-dimensional and u(i) = U(i); otherwise u is column UCol
// from row URow down (UDir = 1) or row URow from column UCol along (UDir = 0).
// The NCV target vectors come from C the same way: with CCol = 0, C is
// one-dimensional and the vector is C(1..M); otherwise vector k = 0..NCV-1
// starts at (CRow + k(1 - CDir), CCol + k CDir) and runs down (CDir = 1) or
// along (CDir = 0). Only the elements LPivot and L1..M take part.
// Mode 1 builds the reflection (the new pivot is stored into U and the
// scalar into Up) and applies it to the targets; Mode 2 applies a reflection
// built earlier. Nothing happens unless 0 < LPivot < L1 <= M. U and C may be
// the same array.
void HHT(Workspace& ws, int Mode, int LPivot, int L1, int M, Array2<double>& U, int URow, int UCol, int UDir,
         double& Up, Array2<double>& C, int CRow, int CCol, int CDir, int NCV);
void HHT(Workspace& ws, int Mode, int LPivot, int L1, int M, Array2<double>& U, int URow, int UCol, int UDir,
         double& Up, Array1<double>& C, int CRow, int CCol, int CDir, int NCV);
void HHT(Workspace& ws, int Mode, int LPivot, int L1, int M, Array1<double>& U, int URow, int UCol, int UDir,
         double& Up, Array2<double>& C, int CRow, int CCol, int CDir, int NCV);
void HHT(Workspace& ws, int Mode, int LPivot, int L1, int M, Array1<double>& U, int URow, int UCol, int UDir,
         double& Up, Array1<double>& C, int CRow, int CCol, int CDir, int NCV);

// Minimum-length least-squares solution of A(1..M, 1..N) x = B of
// pseudo-rank KRank (diagonal elements of the triangular factor at or below
// Tau count as zero), returned in B(1..N); B holds at least max(M, N)
// elements. RNorm(1) is the length of the residual, or -1 after a run-time
// error (reported through the event sink; B is then incomplete). A, H(1..N),
// G(1..N) and IP(1..min(M, N)) are overwritten.
void HFTI(Workspace& ws, Array2<double>& A, int M, int N, Array1<double>& B, double Tau, int& KRank,
          Array1<double>& RNorm, Array1<double>& H, Array1<double>& G, Array1<int>& IP);

// Least-squares solution of A(1..M, 1..N) x = B(1..M) (square when M = N)
// for a matrix of full column rank, returned in B(1..N). A is overwritten
// by the triangular factor and the reflection vectors.
void Solve(Workspace& ws, int M, int N, Array2<double>& A, Array1<double>& B);

}  // namespace zelvane
