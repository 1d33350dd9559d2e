#pragma once
// Singular value decomposition and least-squares solving: every fit of the
// system ends here.
//
//   FltMatrix U, S, V;
//   if (!SingularValueDecomposition(A, U, S, V, false)) ...   // A = U * S * V'
//   FltMatrix X = A.LeftDivision(B);                           // minimum-norm A \ B
//
// Singular values come out non-negative and in descending order. The only
// failure is a singular value that does not converge within 30 passes; it is
// reported by the boolean results. A tolerance argument of 0.0 selects the
// operation's default. No state is shared; any thread may call.

#include "math/FltMatrix.h"

// Fills A = U * S * V' with orthonormal columns in U and V and S diagonal.
// Shapes for A of m x n: m >= n without transposeTall: U m x n, S n x n;
// m > n with transposeTall: U m x m, S m x n; m < n: U m x m, S m x n. V is
// always n x n. The matrices are filled also when the result is false.
[[nodiscard]] bool SingularValueDecomposition(const FltMatrix& A, FltMatrix& U, FltMatrix& S, FltMatrix& V, bool transposeTall);

// Singular values above the tolerance (default max(m, n) * largest * 1e-10);
// 0 when the decomposition fails or A is empty.
int Rank(const FltMatrix& A, double tolerance);

// rows of S * S(0, 0) * 1e-10; 0.0 for an empty S.
double DiagonalTolerance(const FltMatrix& S);
// Leading diagonal elements of S above the tolerance, up to the first that is not (or is not
// a number). A tolerance of 0.0 selects DiagonalTolerance(S).
int RankOfDiagonal(const FltMatrix& S, double tolerance);
// S+: each diagonal element above the tolerance inverted, the others 0.0,
// transposed when S is not square. *rank (when not null) counts the inverted.
ReturnFltMatrix InvertSingularValues(const FltMatrix& S, int* rank, double tolerance);
// A+ = V * S+ * U'; non-convergence is not reported.
ReturnFltMatrix PseudoInverse(const FltMatrix& A, int* rank, double tolerance);
// The 2-norm: the Euclidean length of a vector, else the largest singular value.
double Norm(const FltMatrix& A);

// X = A \ B, the minimum-norm least-squares solution of A * X = B. The result
// is the convergence flag; X is filled in any case.
[[nodiscard]] bool SolveLeftDivision(const FltMatrix& A, const FltMatrix& B, FltMatrix& X, double tolerance);
// X = A / B, the minimum-norm least-squares solution of X * B = A. X stays
// untouched when the decomposition fails.
[[nodiscard]] bool SolveRightDivision(const FltMatrix& A, const FltMatrix& B, FltMatrix& X, double tolerance);

// Pieces of the above that the fitting routines share.
// The kernel: a (m x n, m >= n) becomes U, w (n values) the singular values,
// v (resized to n x n) V. False when a value does not converge; a, w and v
// then hold the partial state.
[[nodiscard]] bool DecomposeSingularValues(FltMatrix& a, double* w, FltMatrix& v);
// Descending order, moving the columns of u and v along; equal values keep their order.
void SortSingularValues(FltMatrix& u, double* w, FltMatrix& v);
// The largest of 0.0 and w[k] * rows of u * 1e-10 over the columns of u.
double DefaultSingularValueTolerance(const FltMatrix& u, const double* w);
// Sets every w[k] <= tolerance to 0.0; *count receives how many are left.
void ZeroSmallSingularValues(const FltMatrix& u, double* w, int* count, double tolerance);
// x = V * diag(1 / w) * U' * b, leaving out the zero values.
void LeftDivisionBackSubstitute(const FltMatrix& u, const double* w, const FltMatrix& v, const FltMatrix& b,
                                FltMatrix& x);
// x = a * V * diag(1 / w) * U', leaving out the zero values.
void RightDivisionBackSubstitute(const FltMatrix& u, const double* w, const FltMatrix& v, const FltMatrix& a,
                                 FltMatrix& x);
// sqrt(a * a + b * b) without overflow or underflow on the way.
double Hypotenuse(double a, double b);
// |a - b| <= 1e-10 * |a + b|.
bool RelativelyEqual(double a, double b);
