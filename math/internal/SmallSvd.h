#pragma once
// The singular value decomposition of the tiny square blocks the geometry code meets on every
// measured frame (3 x 3 cross-covariance, scatter and rotation blocks, 2 x 2 planar blocks),
// on the caller's stack. Best fits run for every camera frame, and the general decomposition's
// heap matrices and bidiagonal sweeps cost several times the fit itself at this size.
//
// One-sided Jacobi rotations make the columns of A orthogonal (A V = U diag(w)); U is then
// completed to an orthonormal basis where singular values vanish, so U and V are always
// orthogonal, as the fits need. Values and ordering follow the general decomposition:
// non-negative, descending, equal values in column order.
//
//   double a[9] = {...};          // column-major 3 x 3, overwritten by U
//   double w[3], v[9];
//   bool ok = smallsvd::Decompose(a, 3, w, v);   // input = U * diag(w) * V^T

namespace smallsvd {

// Decomposes the column-major n x n matrix a (n is 2 or 3) in place: a becomes U, w the
// singular values, v the matrix V. False when the rotations did not settle, the input is not
// finite or a singular value is too large for a double; the outputs then hold what the last
// sweep left. The input is scaled internally, so elements up to the double range are fine.
bool Decompose(double* a, int n, double* w, double* v);

// Scales the count elements of a in place by a power of two (exact) so that the largest
// magnitude lies in [0.5, 1); returns the exponent that scales them back. Nothing changes
// (and 0 comes back) for all zeros or an element that is not finite. Signs of products such
// as determinants survive the scaling where the unscaled products would overflow.
int ScaleToUnit(double* a, int count);

// Determinant of a column-major 3 x 3 block, by the rule of Sarrus.
double Determinant3(const double* a);

}  // namespace smallsvd
