#pragma once
// Fitting of planes, lines and circles to point arrays (w = 1) and the
// coordinates of points relative to them. The frames returned are rigid:
// their origin column and axis columns mean what each routine says.
//
//   double length = 0.0;
//   const Frame line = FitLine(tipPositions, length);   // z: first towards last point
//   const TAxis axis = GetZAxis(line);
//
// None reports failure: degenerate point sets (coincident, collinear, fewer
// than three points for a circle) give whatever the fits yield. Empty inputs
// give empty outputs. No state; any thread may call.

#include "math/FltMatrix.h"
#include "math/Frame.h"
#include "math/VectorArray.h"

// Origin at the centroid, z along the normal (the direction of least spread).
Frame FitPlane(const VectorArray& points);
// Origin at the centroid, z along the direction of largest spread.
Frame FitLineFrame(const VectorArray& points);
// z along the line from the first towards the last point, origin at the
// centroid; length is the extent of the motion along z (their distance for
// fewer than three points).
Frame FitLine(const VectorArray& points, double& length);
// Origin at the circle's centre, z along the normal oriented by the sense of
// travel (counter-clockwise about z); angle is the angle swept from the first
// to the last point, radius the circle's.
Frame FitCircle(const VectorArray& points, double& angle, double& radius);
// The points moved onto the plane (z = 0 in its frame), and what they lacked.
void ProjectOntoPlane(const Frame& plane, const VectorArray& points, VectorArray& projected);
void PlaneDeviations(const Frame& plane, const VectorArray& points, VectorArray& deviations);
// The points moved onto the circle in the frame's xy plane whose radius is
// their mean distance from its z axis, and what they lacked.
void ProjectOntoCircle(const Frame& circle, const VectorArray& points, VectorArray& projected, double& radius);
void CircleDeviations(const Frame& circle, const VectorArray& points, VectorArray& deviations);
// Local x and y of each point, and its local z above the first point's.
void LocalCoordinates(const VectorArray& points, const Frame& frame, FltArray& heights, FltArray& xs, FltArray& ys);
// Angle about the frame's z axis from the first point's, unwrapped so that it
// grows steadily past a full turn; distance from the axis; local z.
void PolarCoordinates(const VectorArray& points, const Frame& frame, FltArray& angles, FltArray& radii,
                      FltArray& heights);
