#pragma once
// Rigid-body fitting: the rotation and translation that best map one set of measured points
// onto another (the jump of a camera, a reference object's model onto its measurement, the
// calibration of a probe), with the scatter and cross-covariance matrices it rests on,
// residuals, point matching and the alignment of several views.
//
// The first array is the source and the second the target: the fitted frame F satisfies
// F source ~ target, R s + t ~ the corresponding target vector. Vector i of the source belongs
// to vector i of the target; where the counts differ only the common vectors are used.
//
// Ranks count the singular values of the cross-covariance matrix above the tolerance, from
// the largest down; a tolerance of 0 means rows x largest x 1e-10. A fit that fails (no proper
// rotation came out, data that is not finite or too large to square) returns 0 and leaves the
// frame and the singular values as they were. Rank 0 is a valid fit (a single point pair, no
// data at all: the identity rotation), so the fits that add 3 never return 0 for a valid fit;
// BestFitRotation and BestFitFrameFromAxes without intersection can.
//
//   Frame probe;
//   if (BestFitFrame(modelLeds, measuredLeds, probe, nullptr, 0.0) < 6) ...   // rank 3 + 3
//
// Stateless; every routine works on the caller's objects.

#include "math/FltMatrix.h"
#include "math/Frame.h"
#include "math/TAxis.h"
#include "math/Vector.h"
#include "math/VectorArray.h"

// (1/n) sum (p - c)(p - c)^T over x, y, z; only vectors with w not 0 are centred. Zero for
// no vectors.
void ScatterMatrix(const VectorArray& points, const Vector& centre, FltMatrix& out);
// sum (a_i - ca)(b_i - cb)^T, not divided by the count; centring as for ScatterMatrix.
void CrossCovariance(const VectorArray& a, const Vector& ca, const VectorArray& b, const Vector& cb,
                     FltMatrix& out);
// The principal directions of a scatter matrix as a right-handed frame at origin: x along the
// largest spread, z along the smallest (the normal of a best-fit plane). rank may be null.
// A scatter matrix smaller than 3 x 3, or one that is not finite, changes nothing and gives
// rank 0.
void PrincipalAxes(const Vector& origin, const FltMatrix& scatter, Frame& axes,
                   FltArray& singularValues, int* rank, double tolerance);
// The proper rotation and translation from H = sum (target - ct)(source - cs)^T. A
// reflection is turned into the nearest rotation. False, result and singularValues
// unchanged, when no proper rotation comes out or H is smaller than 3 x 3; *rank is written
// in every case.
[[nodiscard]] bool SolveBestFitFrame(const Vector& centreTarget, const Vector& centreSource,
                       const FltMatrix& crossCovariance, Frame& result, FltArray& singularValues,
                       int* rank, double tolerance);

// Rotation about the origin only (no centring; origin 0); returns the rank.
[[nodiscard]] int BestFitRotation(const VectorArray& source, const VectorArray& target, Frame& result,
                    FltArray* singularValues, double tolerance);
// Full rigid fit about the centroids; returns rank + 3. One point, two points or none still
// give a proper rotation.
[[nodiscard]] int BestFitFrame(const VectorArray& source, const VectorArray& target, Frame& result,
                 FltArray* singularValues, double tolerance);
// Arrays mixing points (source w exactly 1) and directions; returns rank + 3 when there are
// points, rank + 0 for directions only (origin 0).
[[nodiscard]] int BestFitFrameMixed(const VectorArray& source, const VectorArray& target, Frame& result,
                      FltArray* singularValues, double tolerance);
// |F s_i - t_i| over x, y, z per source vector (directions only rotated); not a number for a
// source vector without a partner.
ReturnFltArray FitResiduals(const VectorArray& source, const VectorArray& target, const Frame& frame);
// Corresponding axes; returns rank + 1 when the source axes intersect, else rank + 0.
[[nodiscard]] int BestFitFrameFromAxes(const TAxisSet& source, const TAxisSet& target, Frame& result,
                         double tolerance);
// Corresponding frames; returns rank + 3.
[[nodiscard]] int BestFitFrameFromFrames(const FrameSet& source, const FrameSet& target, Frame& result,
                           double tolerance);
// Rotation in the xy plane (the result's origin becomes 0); returns the number of the two
// singular values above the tolerance. Data that is not finite is refused: 0, result unchanged.
[[nodiscard]] int BestFitPlanarRotation(const VectorArray& source, const VectorArray& target, Frame& result,
                          double tolerance);
// The planar rotation between the upper-left 2 x 2 blocks of two frames; 0, result unchanged,
// for a frame without such a block.
[[nodiscard]] int BestFitPlanarRotationOfFrames(const Frame& source, const Frame& target, Frame& result,
                                  double tolerance);

// For every query the index (as a double) of the nearest reference vector by x, y, z; ties
// keep the lower index. Empty when either array is empty.
void NearestIndices(const VectorArray& reference, const VectorArray& queries, FltArray& out);
// Walks the points once, matching the queries in order (a point within tolerance of the
// current query is taken and the next query begins). True when every query was matched;
// otherwise out holds the matched ones only. No queries or no points: false, out empty.
[[nodiscard]] bool MatchInOrder(const VectorArray& points, const VectorArray& queries, FltArray& out,
                  double tolerance);
// Aligns several views: pointsA and pointsB are views x views arrays of vector arrays, row by
// row ([a * views + b] holds points seen in view a and, in pointsB, their partners in view b).
// frames (one per view) accumulates the motion of each view; view 0 stays fixed. The point
// arrays are merged above the diagonal and moved. Always 1.
int RegisterViews(VectorArray* pointsA, VectorArray* pointsB, int views, Frame* frames);
