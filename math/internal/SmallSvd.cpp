#include "math/internal/SmallSvd.h"

#include <algorithm>
#include <cmath>

#include "math/internal/GeometryKernels.h"

namespace smallsvd {
namespace {

constexpr int kMaxSweeps = 30;
// Columns count as orthogonal once their product is this small beside their lengths.
constexpr double kOrthogonal = 1e-15;
// A singular value this small beside the largest leaves its column of U to the completion.
constexpr double kVanishing = 1e-13;

double ColumnDot(const double* a, int n, int p, int q)
{
    double s = 0.0;
    for (int r = 0; r < n; ++r) s += a[p * n + r] * a[q * n + r];
    return s;
}

void Rotate(double* a, int n, int p, int q, double c, double s)
{
    for (int r = 0; r < n; ++r) {
        const double x = a[p * n + r];
        const double y = a[q * n + r];
        a[p * n + r] = c * x - s * y;
        a[q * n + r] = s * x + c * y;
    }
}

void SwapColumns(double* a, int n, int p, int q)
{
    for (int r = 0; r < n; ++r) std::swap(a[p * n + r], a[q * n + r]);
}

// One sweep over every column pair; false when no pair needed a rotation.
bool Sweep(double* a, double* v, int n)
{
    bool rotated = false;
    for (int p = 0; p < n - 1; ++p) {
        for (int q = p + 1; q < n; ++q) {
            const double alpha = ColumnDot(a, n, p, p);
            const double beta = ColumnDot(a, n, q, q);
            const double gamma = ColumnDot(a, n, p, q);
            if (!(std::fabs(gamma) > kOrthogonal * std::sqrt(alpha * beta))) continue;
            const double zeta = (beta - alpha) / (2.0 * gamma);
            const double t = (zeta >= 0.0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
            const double c = 1.0 / std::sqrt(1.0 + t * t);
            const double s = c * t;
            Rotate(a, n, p, q, c, s);
            Rotate(v, n, p, q, c, s);
            rotated = true;
        }
    }
    return rotated;
}

// Turns the orthogonal columns b_k = w_k u_k into unit columns, completing those whose value
// vanishes so that U is orthonormal; a completed column takes the sign of what was left.
void CompleteU(double* a, int n, const double* w)
{
    double* u0 = a;
    double* u1 = a + n;
    const double limit = w[0] * kVanishing;
    if (!(w[0] > 0.0)) {
        std::fill(a, a + n * n, 0.0);
        for (int k = 0; k < n; ++k) a[k * n + k] = 1.0;
        return;
    }
    for (int r = 0; r < n; ++r) u0[r] /= w[0];
    if (n == 2) {
        const double sign = -u0[1] * u1[0] + u0[0] * u1[1] < 0.0 ? -1.0 : 1.0;
        u1[0] = -sign * u0[1];
        u1[1] = sign * u0[0];
        return;
    }
    if (w[1] > limit) {
        const double along = geometry::Dot(u0, u1) / w[1];
        for (int r = 0; r < 3; ++r) u1[r] = u1[r] / w[1] - along * u0[r];
    } else {
        // Any direction normal to u0: the axis it leans on least, made orthogonal.
        int least = 0;
        for (int r = 1; r < 3; ++r) {
            if (std::fabs(u0[r]) < std::fabs(u0[least])) least = r;
        }
        for (int r = 0; r < 3; ++r) u1[r] = (r == least ? 1.0 : 0.0) - u0[least] * u0[r];
    }
    geometry::NormalizeXyz(u1);
    double cross[3];
    geometry::Cross(u0, u1, cross);
    const double sign = geometry::Dot(cross, a + 6) < 0.0 ? -1.0 : 1.0;
    for (int r = 0; r < 3; ++r) a[6 + r] = sign * cross[r];
}

}  // namespace

int ScaleToUnit(double* a, int count)
{
    double largest = 0.0;
    for (int k = 0; k < count; ++k) largest = std::max(largest, std::fabs(a[k]));
    if (!(largest > 0.0) || !std::isfinite(largest)) return 0;
    int exponent = 0;
    std::frexp(largest, &exponent);
    for (int k = 0; k < count; ++k) a[k] = std::ldexp(a[k], -exponent);
    return exponent;
}

bool Decompose(double* a, int n, double* w, double* v)
{
    const bool finite = std::all_of(a, a + n * n, [](double x) { return std::isfinite(x); });
    // The rotations compare products of squared column lengths: unscaled, elements from
    // about 1e77 (coordinates from about 1e39 in a cross-covariance) overflow them, the
    // rotations are skipped and a wrong decomposition comes out as settled. A power of two
    // scales without rounding, and U and V do not depend on it.
    const int exponent = ScaleToUnit(a, n * n);
    std::fill(v, v + n * n, 0.0);
    for (int k = 0; k < n; ++k) v[k * n + k] = 1.0;
    bool settled = false;
    for (int sweep = 0; sweep < kMaxSweeps && !settled; ++sweep) settled = !Sweep(a, v, n);
    for (int k = 0; k < n; ++k) w[k] = std::sqrt(ColumnDot(a, n, k, k));
    // Descending, by selection: equal values keep their column order.
    for (int i = 0; i + 1 < n; ++i) {
        int best = i;
        for (int p = i + 1; p < n; ++p) {
            if (w[p] > w[best]) best = p;
        }
        if (best == i) continue;
        std::swap(w[i], w[best]);
        SwapColumns(a, n, i, best);
        SwapColumns(v, n, i, best);
    }
    CompleteU(a, n, w);
    bool inRange = true;
    for (int k = 0; k < n; ++k) {
        w[k] = std::ldexp(w[k], exponent);
        inRange = inRange && std::isfinite(w[k]);
    }
    return settled && finite && inRange;
}

double Determinant3(const double* a)
{
    // a(r, c) = a[c * 3 + r]
    return a[0] * a[4] * a[8] + a[3] * a[7] * a[2] + a[6] * a[1] * a[5] - a[6] * a[4] * a[2] -
           a[3] * a[1] * a[8] - a[0] * a[7] * a[5];
}

}  // namespace smallsvd
