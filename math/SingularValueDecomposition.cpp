/*
 * Decomposes a matrix into U S V' and builds rank, pseudo-inverse, norm and matrix division on the
 * result. A working copy, padded to square when the matrix is wide, is reduced to bidiagonal form,
 * turned into U in place while V is accumulated, and then diagonalised by rotations. The singular
 * values are sorted in descending order together with the columns of U and V, and several later
 * functions rely on that order. Division sets small singular values to zero and skips them in back
 * substitution. Convergence is reported by a flag, which some callers drop.
 */
#include "math/SingularValueDecomposition.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kMaxPasses = 30;
constexpr double kRelativeTolerance = 1e-10;

// The Householder sign rule: -t for a positive pivot, else +t.
double Signed(double t, double f)
{
    // With the sign opposite to the pivot, f - g adds two magnitudes, so no digits cancel. A zero
    // pivot still gives a nonzero g.
    return f > 0.0 ? -t : t;
}

// Column-major element access on a raw buffer.
struct Columns {
    double* data;
    int rows;
    // The cast comes before the product, so that the index of a large matrix is not computed in
    // int.
    double& operator()(int r, int c) const { return data[static_cast<size_t>(c) * rows + r]; }
};

// Rotates columns i and j of a matrix: (p, q) -> (p c + q s, q c - p s).
void RotateColumns(const Columns& m, int rowCount, int j, int i, double c, double s)
{
    // p is column j and q is column i. Both old values are read before either is written, since
    // each new value needs both.
    double* pj = &m(0, j);
    double* pi = &m(0, i);
    for (int r = 0; r < rowCount; ++r) {
        const double p = pj[r];
        const double q = pi[r];
        pj[r] = p * c + q * s;
        pi[r] = q * c - p * s;
    }
}

// The working matrix of a decomposition: a copy of A, padded with zero rows
// to n x n when A is wide.
FltMatrix WorkingMatrix(const FltMatrix& A)
{
    // Added zero rows change neither the singular values nor V, and the decomposition needs at
    // least as many rows as columns.
    if (A.GetRows() >= A.GetColumns()) return A;
    FltMatrix working(A.GetColumns(), A.GetColumns());
    working.SetSubMatrix(0, 0, A);
    return working;
}

// Decomposes and sorts the working matrix of A: the state every public
// operation starts from.
struct Decomposition {
    // Starts as the working matrix and is overwritten with the left singular vectors.
    FltMatrix u;
    // One value per column of A, so a wide matrix also gets entries for its padding.
    std::vector<double> w;
    FltMatrix v;
    bool converged = false;

    explicit Decomposition(const FltMatrix& A)
        : u(WorkingMatrix(A)), w(static_cast<size_t>(A.GetColumns()))
    {
        converged = DecomposeSingularValues(u, w.data(), v);
        // Sorting also happens without convergence, so callers must look at the flag and not at
        // the order of the values.
        SortSingularValues(u, w.data(), v);
    }

    // Drops the small values and the padding rows of a wide matrix.
    void Trim(int rows, double tolerance)
    {
        // 0 asks for the default. It is taken before the rows are cut, because it scales with the
        // row count of u.
        if (tolerance == 0.0) tolerance = DefaultSingularValueTolerance(u, w.data());
        int count = 0;
        ZeroSmallSingularValues(u, w.data(), &count, tolerance);
        // For a 2 x 3 matrix, u shrinks from 3 x 3 to 2 x 3, so that its rows match those of the
        // right-hand side again.
        if (rows < u.GetRows()) u = u.GetSubMatrix(0, rows - 1, 0, u.GetColumns() - 1);
    }
};

}  // namespace

double Hypotenuse(double a, double b)
{
    // Dividing by the larger side keeps the squared ratio at 1 or below, so large sides do not
    // overflow when squared. For 3 and 4 the result is 4 * sqrt(1 + 0.5625) = 5.
    const double p = std::fabs(a);
    const double q = std::fabs(b);
    if (p > q) return p * std::sqrt(1.0 + (q / p) * (q / p));
    if (q != 0.0) return q * std::sqrt(1.0 + (p / q) * (p / q));
    return 0.0;
}

bool RelativelyEqual(double a, double b)
{
    // The limit grows with the sum: 1 and 1 + 1e-10 are equal, and so are two zeros, but a nonzero
    // x and -x are not, because their sum is 0.
    return std::fabs(a - b) <= kRelativeTolerance * std::fabs(a + b);
}

// Overwrites matrix with U and fills w, which must hold one value per column, with unsorted
// values. The matrix must not be wider than high, because the accumulation of U writes a diagonal
// element for every column. A false return leaves the three outputs partly processed.
bool DecomposeSingularValues(FltMatrix& matrix, double* w, FltMatrix& vMatrix)
{
    const int m = matrix.GetRows();
    const int n = matrix.GetColumns();
    vMatrix.SetSize(n, n);
    const Columns a{matrix.GetElements(), m};
    const Columns v{vMatrix.GetElements(), n};
    std::vector<double> e(static_cast<size_t>(n));
    // Indexed by row in the reduction and, under the name row, by column in the accumulation,
    // hence the larger of both sizes.
    std::vector<double> rowSums(static_cast<size_t>(std::max(m, n)));
    std::vector<double>& row = rowSums;  // the two never overlap in time
    double g = 0.0;
    double scale = 0.0;
    double anorm = 0.0;
    int l = 0;

    // Rows from `active` on are zero (the padding of a wide matrix) and stay
    // zero through the reduction: their terms add nothing, so they are passed over.
    int active = m;
    // A 2 x 3 matrix padded to 3 x 3 gives active = 2; a matrix of zeros gives 0.
    while (active > 0) {
        bool zero = true;
        for (int c = 0; c < n && zero; ++c) zero = a(active - 1, c) == 0.0;
        if (!zero) break;
        --active;
    }

    // Householder reduction to bidiagonal form.
    for (int i = 0; i < n; ++i) {
        l = i + 1;
        // The superdiagonal element left by the previous row step. e[0] is 0, because g and scale
        // start at 0, and the search for a block start below depends on it.
        e[i] = scale * g;
        g = 0.0;
        double s = 0.0;
        scale = 0.0;
        if (i < m) {
            // Scaling by the sum of magnitudes keeps the squares from overflowing or vanishing. A
            // zero scale means there is nothing to eliminate, and w[i] becomes 0.
            for (int k = i; k < active; ++k) scale += std::fabs(a(k, i));
            if (scale != 0.0) {
                for (int k = i; k < active; ++k) {
                    a(k, i) /= scale;
                    s += a(k, i) * a(k, i);
                }
                // For a column (3, 4), scale is 7, s is 25/49 and g is -5/7, so w[i] becomes -5:
                // the column's length with the sign opposite to the pivot.
                double f = a(i, i);
                g = Signed(std::sqrt(s), f);
                const double h = f * g - s;
                a(i, i) = f - g;
                for (int j = l; j < n; ++j) {
                    s = 0.0;
                    for (int k = i; k < active; ++k) s += a(k, i) * a(k, j);
                    f = s / h;
                    for (int k = i; k < active; ++k) a(k, j) += f * a(k, i);
                }
                // The column keeps the Householder vector for the accumulation of U, which
                // combines it with the unscaled w[i], so the scaling is undone.
                for (int k = i; k < active; ++k) a(k, i) *= scale;
            }
        }
        w[i] = scale * g;
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        // The last column has nothing to its right, so no row step is needed.
        if (i < m && i != n - 1) {
            for (int k = l; k < n; ++k) scale += std::fabs(a(i, k));
            if (scale != 0.0) {
                for (int k = l; k < n; ++k) {
                    a(i, k) /= scale;
                    s += a(i, k) * a(i, k);
                }
                const double f = a(i, l);
                g = Signed(std::sqrt(s), f);
                const double h = f * g - s;
                a(i, l) = f - g;
                // The part of e not yet final serves as scratch space for the row vector divided
                // by h; the later passes overwrite it with the real superdiagonal.
                for (int k = l; k < n; ++k) e[k] = a(i, k) / h;
                // Row j's sum over k, in the order k = l, l + 1, ..., gathered
                // for all rows at once so that the walk follows the columns.
                std::fill(rowSums.begin() + l, rowSums.end(), 0.0);
                for (int k = l; k < n; ++k) {
                    const double aik = a(i, k);
                    const double* column = &a(0, k);
                    for (int j = l; j < active; ++j) rowSums[j] += column[j] * aik;
                }
                for (int k = l; k < n; ++k) {
                    double* column = &a(0, k);
                    for (int j = l; j < active; ++j) column[j] += rowSums[j] * e[k];
                }
                for (int k = l; k < n; ++k) a(i, k) *= scale;
            }
        }
        // The largest column sum of the bidiagonal matrix, since w[i] and e[i] share column i. It
        // is the yardstick for what counts as negligible.
        anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(e[i]));
    }

    // Accumulation of the right-hand transformations.
    for (int i = n - 1; i >= 0; --i) {
        // Running backwards, each step changes just the trailing block that the earlier steps have
        // built.
        if (i < n - 1) {
            if (g != 0.0) {
                // Two divisions instead of one by the product, which could underflow when both
                // factors are small.
                for (int j = l; j < n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
                for (int k = l; k < n; ++k) row[k] = a(i, k);  // contiguous copy of row i
                for (int j = l; j < n; ++j) {
                    double* vj = &v(0, j);
                    const double* vi = &v(0, i);
                    double s = 0.0;
                    for (int k = l; k < n; ++k) s += row[k] * vj[k];
                    for (int k = l; k < n; ++k) vj[k] += s * vi[k];
                }
            }
            // Column i held the scaled Householder vector for the loop above. It is cleared here,
            // so this line must come after that loop.
            for (int j = l; j < n; ++j) v(i, j) = v(j, i) = 0.0;
        }
        v(i, i) = 1.0;
        // e[i] was made by the row step of row i - 1, which is the next one to be processed, with
        // l as its first column.
        g = e[i];
        l = i;
    }

    // Accumulation of the left-hand transformations.
    for (int i = n - 1; i >= 0; --i) {
        l = i + 1;
        g = w[i];
        // These elements held the row vectors that V was built from, which is why V has to be
        // accumulated before U.
        for (int j = l; j < n; ++j) a(i, j) = 0.0;
        if (g != 0.0) {
            // Only a column below `active` has a nonzero w, and its
            // Householder vector is zero from there on.
            g = 1.0 / g;
            for (int j = l; j < n; ++j) {
                double s = 0.0;
                for (int k = l; k < active; ++k) s += a(k, i) * a(k, j);
                const double f = (s / a(i, i)) * g;
                for (int k = i; k < active; ++k) a(k, j) += f * a(k, i);
            }
            for (int k = i; k < active; ++k) a(k, i) *= g;
        } else {
            // No reflection was made for this column, so it becomes a unit column once the 1 is
            // added below.
            for (int k = i; k < m; ++k) a(k, i) = 0.0;
        }
        a(i, i) += 1.0;
    }

    // Diagonalisation of the bidiagonal form by implicit-shift QR sweeps.
    // A value is negligible when adding it to the norm changes nothing in double
    // precision. Stopping at 1e-10 of the norm would leave errors of that order
    // in U * S * V' and in every solution (3e-11 on a regular 3 x 3 system).
    auto negligible = [anorm](double x) { return std::fabs(x) + anorm == anorm; };
    // Each k settles one singular value, starting with the last; the sweeps then work on the
    // columns before it.
    for (int k = n - 1; k >= 0; --k) {
        for (int its = 1; its <= kMaxPasses; ++its) {
            bool cancel = true;
            // Looks upwards for the start l of the block that ends at k. A negligible e[l]
            // separates the block cleanly, while a negligible w[l - 1] requires e[l] to be rotated
            // away first. As long as anorm is a number, e[0] = 0 ends the search before w[-1]
            // could be read.
            for (l = k; l >= 0; --l) {
                if (negligible(e[l])) {
                    cancel = false;
                    break;
                }
                if (negligible(w[l - 1])) break;
            }
            if (cancel) {
                // With c = 0 and s = 1 the first pass takes f = e[l] and sets e[l] to 0; the later
                // passes push the remainder along the block, rotating column l - 1 of U with each
                // column i.
                double c = 0.0;
                double s = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = s * e[i];
                    e[i] = c * e[i];
                    if (negligible(f)) break;
                    g = w[i];
                    double h = Hypotenuse(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    RotateColumns(a, m, l - 1, i, c, s);
                }
            }
            double z = w[k];
            // The block has shrunk to one value. A singular value must not be negative, so the
            // sign moves into the column of V, which leaves the product unchanged.
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    for (int j = 0; j < n; ++j) v(j, k) = -v(j, k);
                }
                break;
            }
            // The last pass may only confirm convergence, so a value gets at most 29 sweeps.
            if (its == kMaxPasses) return false;
            double x = w[l];
            double y = w[k - 1];
            g = e[k - 1];
            double h = e[k];
            // The shift comes from the lower end of the block and speeds up convergence there. The
            // search went past e[k], w[k - 1] and w[l] because they were not negligible, which
            // keeps the divisors away from zero.
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = Hypotenuse(f, 1.0);
            // g takes the sign of f, so the magnitudes add and the inner divisor is at least 1 in
            // size.
            f = ((x - z) * (x + z) + h * ((y / (f + (f >= 0.0 ? g : -g))) - h)) / x;
            double c = 1.0;
            double s = 1.0;
            // Each pass applies a rotation from the right, recorded in V, and one from the left,
            // recorded in U. Together they move the unwanted element one column further until it
            // drops out at k.
            for (int j = l; j <= k - 1; ++j) {
                const int i = j + 1;
                g = e[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = Hypotenuse(f, h);
                e[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                RotateColumns(v, n, j, i, c, s);
                z = Hypotenuse(f, h);
                w[j] = z;
                // With z = 0 both f and h are zero, so there is nothing to rotate away, and the
                // previous c and s can stay.
                if (z != 0.0) {
                    const double inverse = 1.0 / z;
                    c = inverse * f;
                    s = inverse * h;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                RotateColumns(a, m, j, i, c, s);
            }
            // The first pass stored its z in e[l], which lies outside the block, so it is cleared
            // again. f and x are the new last superdiagonal and diagonal elements.
            e[l] = 0.0;
            e[k] = f;
            w[k] = x;
        }
    }
    return true;
}

// Selection sort in descending order, which moves each column at most a few times: (1, 3, 2)
// becomes (3, 1, 2) and then (3, 2, 1). The columns of U and V must move with their value, or the
// product would change.
void SortSingularValues(FltMatrix& u, double* w, FltMatrix& v)
{
    const int n = v.GetColumns();
    for (int i = 0; i + 1 < n; ++i) {
        int best = i;
        for (int p = i + 1; p < n; ++p) {
            if (w[p] > w[best]) best = p;
        }
        if (best != i) {
            std::swap(w[i], w[best]);
            u.SwapColumns(i, best);
            v.SwapColumns(i, best);
        }
    }
}

double DefaultSingularValueTolerance(const FltMatrix& u, const double* w)
{
    double tolerance = 0.0;
    // With three rows and a largest value of 2 the tolerance is 6e-10. Taking the maximum makes
    // this independent of the order of w.
    for (int k = 0; k < u.GetColumns(); ++k) tolerance = std::max(tolerance, w[k] * u.GetRows() * kRelativeTolerance);
    return tolerance;
}

void ZeroSmallSingularValues(const FltMatrix& u, double* w, int* count, double tolerance)
{
    int kept = 0;
    for (int k = 0; k < u.GetColumns(); ++k) {
        // A value equal to the tolerance is dropped too, so a zero is not counted even with
        // tolerance 0.
        if (w[k] <= tolerance) {
            w[k] = 0.0;
        } else {
            ++kept;
        }
    }
    if (count != nullptr) *count = kept;
}

void LeftDivisionBackSubstitute(const FltMatrix& u, const double* w, const FltMatrix& v, const FltMatrix& b,
                                FltMatrix& x)
{
    const int n = v.GetRows();
    // Computes V W^-1 U' b in a separate matrix, so x may be the same object as an input; the swap
    // comes when nothing more is read.
    FltMatrix result(n, b.GetColumns());
    std::vector<double> t(static_cast<size_t>(u.GetColumns()));
    for (int c = 0; c < b.GetColumns(); ++c) {
        for (int k = 0; k < u.GetColumns(); ++k) {
            double s = 0.0;
            // A zeroed singular value contributes 0 instead of a division by zero. That gives the
            // least-squares solution of smallest length when the matrix is singular.
            if (w[k] != 0.0) {
                for (int i = 0; i < u.GetRows(); ++i) s += u(i, k) * b(i, c);
                s /= w[k];
            }
            t[k] = s;
        }
        for (int r = 0; r < n; ++r) {
            double s = 0.0;
            for (int k = 0; k < u.GetColumns(); ++k) s += v(r, k) * t[k];
            result(r, c) = s;
        }
    }
    x.Swap(result);
}

void RightDivisionBackSubstitute(const FltMatrix& u, const double* w, const FltMatrix& v, const FltMatrix& a,
                                 FltMatrix& x)
{
    const int n = v.GetRows();
    // The mirror image of the left division: each row of a is multiplied by V, divided by w and
    // multiplied by U', which solves X (U W V') = a.
    FltMatrix result(a.GetRows(), u.GetRows());
    std::vector<double> t(static_cast<size_t>(u.GetColumns()));
    for (int row = 0; row < a.GetRows(); ++row) {
        for (int k = 0; k < u.GetColumns(); ++k) {
            double s = 0.0;
            if (w[k] != 0.0) {
                for (int i = 0; i < n; ++i) s += a(row, i) * v(i, k);
                s /= w[k];
            }
            t[k] = s;
        }
        for (int c = 0; c < u.GetRows(); ++c) {
            double s = 0.0;
            for (int k = 0; k < u.GetColumns(); ++k) s += t[k] * u(c, k);
            result(row, c) = s;
        }
    }
    x.Swap(result);
}

bool SingularValueDecomposition(const FltMatrix& A, FltMatrix& U, FltMatrix& S, FltMatrix& V, bool transposeTall)
{
    const int m = A.GetRows();
    const int n = A.GetColumns();
    // If A' = P S Q', then A = Q S' P', so the inner U and V change places. The transpose is wide,
    // so the recursion goes one level deep. A 5 x 3 matrix gets a 5 x 5 U this way, and a 5 x 3 U
    // without transposeTall.
    if (transposeTall && m > n) {
        FltMatrix innerU, innerS, innerV;
        const bool converged = SingularValueDecomposition(Transpose(A), innerU, innerS, innerV, true);
        U.Swap(innerV);
        V.Swap(innerU);
        S.Transpose(innerS);
        return converged;
    }
    Decomposition d(A);
    if (m < n) {
        // Cuts the padding off, so that U is m x m and S gets the shape of A.
        U = d.u.GetSubMatrix(0, m - 1, 0, m - 1);
    } else {
        U.Swap(d.u);
    }
    V.Swap(d.v);
    FltMatrix diagonal(U.GetColumns(), V.GetRows());
    for (int k = 0; k < std::min(diagonal.GetRows(), diagonal.GetColumns()); ++k) diagonal(k, k) = d.w[k];
    S.Swap(diagonal);
    return d.converged;
}

int Rank(const FltMatrix& A, double tolerance)
{
    if (A.GetColumns() == 0) return 0;
    Decomposition d(A);
    // A result of 0 can therefore also mean that the decomposition did not converge.
    if (!d.converged) return 0;
    if (tolerance == 0.0) tolerance = DefaultSingularValueTolerance(d.u, d.w.data());
    return static_cast<int>(std::count_if(d.w.begin(), d.w.end(), [&](double value) { return value > tolerance; }));
}

double DiagonalTolerance(const FltMatrix& S)
{
    if (S.GetColumns() == 0) return 0.0;
    // Takes S(0, 0) as the largest value, so S must be sorted in descending order.
    return S.GetRows() * S(0, 0) * kRelativeTolerance;
}

int RankOfDiagonal(const FltMatrix& S, double tolerance)
{
    if (tolerance == 0.0) tolerance = DiagonalTolerance(S);
    // Stops at the first value that is not above the tolerance, which counts correctly only for a
    // descending diagonal.
    int rank = 0;
    while (rank < std::min(S.GetRows(), S.GetColumns()) && S(rank, rank) > tolerance) ++rank;
    return rank;
}

ReturnFltMatrix InvertSingularValues(const FltMatrix& S, int* rank, double tolerance)
{
    const int count = std::min(S.GetRows(), S.GetColumns());
    if (tolerance == 0.0) {
        // Searches for the largest value, so here the diagonal need not be sorted. The tolerance
        // is 0 on entry and serves as the running maximum.
        for (int k = 0; k < count; ++k) tolerance = std::max(tolerance, S(k, k));
        tolerance *= S.GetRows() * kRelativeTolerance;
    }
    FltMatrix inverse(S);
    int inverted = 0;
    for (int k = 0; k < count; ++k) {
        const double d = inverse(k, k);
        // Treated as zero rather than inverted: a diagonal of (2, 0) gives (0.5, 0) and rank 1.
        if (d <= tolerance) {
            inverse(k, k) = 0.0;
        } else {
            inverse(k, k) = 1.0 / d;
            ++inverted;
        }
    }
    // The inverse of an m x n diagonal matrix is n x m; a square one keeps its shape, and
    // transposing a diagonal would change nothing.
    if (S.GetRows() != S.GetColumns()) inverse.Transpose();
    if (rank != nullptr) *rank = inverted;
    return ReturnFltMatrix(inverse);
}

ReturnFltMatrix PseudoInverse(const FltMatrix& A, int* rank, double tolerance)
{
    FltMatrix U, S, V;
    // The pseudo-inverse and the norm drop the convergence flag, as they always have; a caller
    // that needs it decomposes for itself.
    static_cast<void>(SingularValueDecomposition(A, U, S, V, true));
    // Forms V S^-1 U', with the factors in reverse order because U and V are inverted by
    // transposing.
    FltMatrix result = V.Product(InvertSingularValues(S, rank, tolerance));
    result.Multiply(Transpose(U));
    return ReturnFltMatrix(result);
}

double Norm(const FltMatrix& A)
{
    // A single row or column has its length as its one singular value, so no decomposition is
    // needed. Other matrices give their largest singular value, which sorting has put first.
    if (A.GetRows() == 1 || A.GetColumns() == 1) {
        double s = 0.0;
        for (int k = 0; k < A.GetRows() * A.GetColumns(); ++k) s += A.GetElements()[k] * A.GetElements()[k];
        return std::sqrt(s);
    }
    FltMatrix U, S, V;
    static_cast<void>(SingularValueDecomposition(A, U, S, V, true));
    return S.GetColumns() == 0 ? 0.0 : S(0, 0);
}

bool SolveLeftDivision(const FltMatrix& A, const FltMatrix& B, FltMatrix& X, double tolerance)
{
    Decomposition d(A);
    d.Trim(A.GetRows(), tolerance);
    // X is written even without convergence, so the returned flag decides whether it can be used.
    LeftDivisionBackSubstitute(d.u, d.w.data(), d.v, B, X);
    return d.converged;
}

bool SolveRightDivision(const FltMatrix& A, const FltMatrix& B, FltMatrix& X, double tolerance)
{
    Decomposition d(B);
    // Unlike the left division, this leaves X untouched when the decomposition fails.
    if (!d.converged) return false;
    d.Trim(B.GetRows(), tolerance);
    RightDivisionBackSubstitute(d.u, d.w.data(), d.v, A, X);
    return true;
}

ReturnFltMatrix FltMatrix::LeftDivision(const FltMatrix& b) const
{
    FltMatrix x;
    // The division members drop the convergence flag; SolveLeftDivision reports it.
    static_cast<void>(SolveLeftDivision(*this, b, x, 0.0));
    return ReturnFltMatrix(x);
}

ReturnFltMatrix FltMatrix::RightDivision(const FltMatrix& b) const
{
    FltMatrix x;
    // Without convergence x stays as constructed, and that is what the caller gets.
    static_cast<void>(SolveRightDivision(*this, b, x, 0.0));
    return ReturnFltMatrix(x);
}

void FltMatrix::RightDivide(const FltMatrix& a, const FltMatrix& b)
{
    FltMatrix x;
    static_cast<void>(SolveRightDivision(a, b, x, 0.0));
    // The result replaces this matrix only after both operands have been read, so either may be
    // this matrix; the overload below passes it as a.
    Swap(x);
}

void FltMatrix::RightDivide(const FltMatrix& b)
{
    RightDivide(*this, b);
}

void FltMatrix::LeftDivide(const FltMatrix& a, const FltMatrix& b)
{
    // a \ b = ((b') / (a'))'
    FltMatrix x;
    // a X = b is the same as X' a' = b', so the right division solves it and the result is
    // transposed back.
    static_cast<void>(SolveRightDivision(::Transpose(b), ::Transpose(a), x, 0.0));
    x.Transpose();
    Swap(x);
}

void FltMatrix::LeftDivide(const FltMatrix& b)
{
    LeftDivide(*this, b);
}
