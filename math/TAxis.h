#pragma once
// Axes: infinite lines given by a unit direction and a point, with the line geometry the
// probe and calibration code needs (common normal, distance, projections, least-squares
// intersections, angles, the frame of an axis).
//
// A TAxis is a 2-column vector array: column 0 the direction (w = 0), column 1 a point on the
// axis (w = 1).
//
//   TAxis shaft(Vector(0, 0, 1, 0), Vector(10, 0, 0, 1));
//   double gap = Distance(shaft, other, 1e-9);
//   Vector crossing = IntersectTwoAxes(shaft, other);
//
// Values: one thread at a time per object.

#include "math/Frame.h"
#include "math/FltMatrixSet.h"
#include "math/Vector.h"
#include "math/VectorArray.h"

class TAxis : public VectorArray {
public:
    TAxis();                                            // w 0 and 1, coordinates 0
    // The direction is normalised (a zero direction stays zero); all four components of both
    // are copied, so the caller passes a direction with w = 0 and a point with w = 1.
    TAxis(const Vector& direction, const Vector& point);
    explicit TAxis(const VectorArray& array);           // a copy of a 2-column array
    TAxis(const TAxis& other) = default;
    TAxis(TAxis&& other) noexcept = default;
    ~TAxis() override = default;
    TAxis& operator=(const TAxis& other) = default;
    TAxis& operator=(TAxis&& other) noexcept = default;

    Vector GetDirection() const { return Vector(*this, 0); }
    Vector GetPoint() const { return Vector(*this, 1); }
    // A right-handed frame whose z axis is the direction and whose origin is the point.
    ReturnVectorArray GetFrame() const;
};

// The frame's z axis through its origin.
TAxis GetZAxis(const Frame& frame);
// The axis along the common perpendicular, pointing from a towards b, through its foot on a.
// Axes whose directions' cross product is not longer than tolerance count as parallel.
TAxis CommonNormal(const TAxis& a, const TAxis& b, double tolerance);
double Distance(const TAxis& a, const TAxis& b, double tolerance);
// Feet of the points on the axis (w of the axis point), and projections onto the plane
// through the axis point normal to it (w of each point).
ReturnVectorArray ProjectOntoAxis(const TAxis& axis, const VectorArray& points);
ReturnVectorArray ProjectOntoPlane(const TAxis& axis, const VectorArray& points);
// The point nearest both lines in the least-squares sense, w = 1. An axis without direction
// counts as its point alone; a damaged axis (not two columns) gives the invalid-point marker.
Vector IntersectTwoAxes(const TAxis& a, const TAxis& b);
double Angle(const TAxis& a, const TAxis& b);                                 // 0 to pi
double SignedAngle(const TAxis& axis, const TAxis& from, const TAxis& to);    // -pi to pi

// A set of axes; element access without a bounds check.
class TAxisSet : public FltMatrixSet {
public:
    TAxisSet();
    explicit TAxisSet(int count);                       // count default-built axes
    TAxis& GetAxis(int index) { return static_cast<TAxis&>(GetMatrix(index)); }
    const TAxis& GetAxis(int index) const { return static_cast<const TAxis&>(GetMatrix(index)); }
};

// The least-squares intersection of the usable axes of a set (those whose point has w not 0).
// False with out = (0, 0, 0, 1) when no axis is usable; otherwise the solver's convergence
// flag. A usable axis without direction counts as its point alone.
[[nodiscard]] bool IntersectAxes(const TAxisSet& axes, Vector& out);
// Through the set's intersection, along the normalised sum of its directions.
TAxis MeanAxis(const TAxisSet& axes);
