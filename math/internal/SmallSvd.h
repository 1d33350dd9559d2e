#pragma once
// The singular value decomposition of the tiny column-major blocks the geometry code works
// on (3 x 3 cross-covariance, scatter and rotation blocks, 2 x 2 planar blocks), through the
// library's kernel and ordering, so that every fit gives the same rotation whichever path
// computed it.
//
//   double a[9] = {...};          // column-major 3 x 3, overwritten by U
//   double w[3], v[9];
//   bool ok = smallsvd::Decompose(a, 3, 3, w, v);   // input = U * diag(w) * V^T, w descending

namespace smallsvd {

// Decomposes the column-major m x n matrix a (m >= n) in place: a becomes U, w receives the
// n singular values (not negative, descending) and v the n x n matrix V. False when a
// singular value did not converge; the outputs then hold the partial state, sorted.
bool Decompose(double* a, int m, int n, double* w, double* v);

// Determinant of a column-major 3 x 3 block, by the rule of Sarrus.
double Determinant3(const double* a);

}  // namespace smallsvd
