/*
 * Recognises and writes the invalid-point marker, the vector forms by way of the scalar ones.
 */
#include "math/InvalidPoint.h"

#include <cmath>

#include "math/Vector.h"

bool IsInvalidPoint(const double& x, const double& y, const double& z)
{
    if (x == 0.0 && y == 0.0 && z == 0.0) return true;
    // One coordinate below the limit is enough for a valid point: (99999, 99999, 5) is valid,
    // (-99999, 99999, 99999) is not.
    return std::fabs(x) >= kInvalidPointValue && std::fabs(y) >= kInvalidPointValue &&
           std::fabs(z) >= kInvalidPointValue;
}

bool IsInvalidVector(const Vector& v)
{
    return v[3] != 1.0 || IsInvalidPoint(v[0], v[1], v[2]);
}

void SetPointInvalid(double& x, double& y, double& z)
{
    x = y = z = kInvalidPointValue;
}

void SetVectorInvalid(Vector& v)
{
    SetPointInvalid(v[0], v[1], v[2]);
}
