#pragma once
// The evaluation of one bar position: the two bar ends, each averaged from
// the samples of one point, give the measured length, its deviation from the
// bar's nominal length, the position the bar lies in (by its direction and
// its distance from the camera) and the tolerance of the camera zone the bar
// lies in. Plain functions on values; any thread.
//
//   int code = 0;
//   std::string name = IdentifyPosition(p1, p2, settings, orientation, code);
//   // "-" with code -1 (too close), +1 (too far) or 0 (no direction matches)

#include <array>
#include <string>

#include "math/FltMatrix.h"
#include "math/Vector.h"
#include "math/VectorArray.h"
#include "reference/DovanResults.h"

class DovanSettings;

// The name of a bar position that was not recognised.
inline constexpr const char* kUnknownPositionName = "-";

// Rotations about the camera's z axis (4 x 4) for the camera orientations 0
// to 3 (0, 90, 180 and 270 degrees of the camera on its mount).
std::array<FltMatrix, 4> MakeOrientationMatrices();

// The mean of the points of an array (sum, then division by their count);
// (0, 0, 0, 1) for an empty array.
Vector MeanPoint(const VectorArray& samples);

// The position whose range holds both ends strictly and whose direction,
// turned by orientation, lies within its angular tolerance of the bar (either
// way round); the first in list order wins, with code 0. Otherwise "-" and
// code -1 when an end lay nearer than some position's range, else +1 when
// one lay beyond, else 0.
std::string IdentifyPosition(const Vector& p1, const Vector& p2, const DovanSettings& settings,
                             const FltMatrix& orientation, int& code);

// The permitted deviation (mm) of a bar whose farther end lies at the given
// distance from the camera (|z| truncated to whole millimetres): zone 1 up to
// 3 m, zone 2 up to 5 m, zone 3 beyond; A + B per metre of nominal length.
double ZoneTolerance(const Vector& p1, const Vector& p2, const DovanSettings& settings);

// The record of a position from the samples of its two points. dataIndex is
// the index of the first point.
DovanPositionResult EvaluatePosition(const VectorArray& firstPoint, const VectorArray& secondPoint, int dataIndex,
                                     const DovanSettings& settings, const FltMatrix& orientation);

// "%.3f" in the C locale whatever the program's locale ("-0.012").
std::string FormatMillimetres(double value);
