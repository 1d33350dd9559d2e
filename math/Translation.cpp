/*
 * Shifts points by the offset held in column 3 of a frame and leaves directions alone. Both
 * transforms run the same loop over a copy of the input, the inverse with the offset negated.
 */
#include "math/Translation.h"

namespace {

ReturnVectorArray Shifted(const VectorArray& vectors, double x, double y, double z)
{
    VectorArray result(vectors);
    double* p = result.GetElements();
    // GetCount is 0 for other than 4 rows, so such a matrix comes back as an unchanged copy.
    for (int k = 0; k < result.GetCount(); ++k, p += 4) {
        if (p[3] == 0.0) continue;
        p[0] += x;
        p[1] += y;
        p[2] += z;
    }
    return ReturnVectorArray(result);
}

}  // namespace

Translation::Translation(double x, double y, double z)
{
    Translation& t = *this;
    t(0, 3) = x;
    t(1, 3) = y;
    t(2, 3) = z;
}

Translation::Translation(const VectorArray& array, int index)
{
    // Returning early leaves the identity set up by the base class.
    if (array.GetRows() != 4 || index < 0 || index >= array.GetCount()) return;
    Translation& t = *this;
    for (int i = 0; i < 3; ++i) t(i, 3) = array(i, index);
}

ReturnVectorArray Translation::Transform(const VectorArray& vectors) const
{
    const Translation& t = *this;
    return Shifted(vectors, t(0, 3), t(1, 3), t(2, 3));
}

ReturnVectorArray Translation::TransformInverse(const VectorArray& vectors) const
{
    const Translation& t = *this;
    return Shifted(vectors, -t(0, 3), -t(1, 3), -t(2, 3));
}
