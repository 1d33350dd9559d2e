#include "math/internal/SmallSvd.h"

#include <algorithm>

#include "math/SingularValueDecomposition.h"

namespace smallsvd {

bool Decompose(double* a, int m, int n, double* w, double* v)
{
    FltMatrix u(m, n);
    std::copy(a, a + m * n, u.GetElements());
    FltMatrix vm(n, n);
    const bool converged = DecomposeSingularValues(u, w, vm);
    SortSingularValues(u, w, vm);
    std::copy(u.GetElements(), u.GetElements() + m * n, a);
    std::copy(vm.GetElements(), vm.GetElements() + n * n, v);
    return converged;
}

double Determinant3(const double* a)
{
    // a(r, c) = a[c * 3 + r]
    return a[0] * a[4] * a[8] + a[3] * a[7] * a[2] + a[6] * a[1] * a[5] - a[6] * a[4] * a[2] -
           a[3] * a[1] * a[8] - a[0] * a[7] * a[5];
}

}  // namespace smallsvd
