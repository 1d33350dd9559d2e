#pragma once
// A frame without rotation: R is the identity and only t = (x, y, z) of column 3 moves.
// Used to centre point sets before a fit and to shift measured points by an offset.
//
//   Translation toCentroid(-c[0], -c[1], -c[2]);
//   VectorArray centred = toCentroid.Transform(points);   // directions stay as they are

#include "math/Frame.h"

class Translation : public Frame {
public:
    Translation() = default;                            // the identity
    Translation(double x, double y, double z);
    // By x, y, z of vector index of array (its w is not used); the identity for an index
    // outside the array.
    Translation(const VectorArray& array, int index);
    ~Translation() override = default;

    // t added to x, y, z of every vector whose w is not 0, whatever that w is; directions
    // (w = 0) are copied unchanged.
    ReturnVectorArray Transform(const VectorArray& vectors) const;
    // The same with t subtracted.
    ReturnVectorArray TransformInverse(const VectorArray& vectors) const;
};
