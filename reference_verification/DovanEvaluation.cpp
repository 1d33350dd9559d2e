/*
 * Turns the samples of two bar ends into one record: the mean of each end, the bar's length and
 * deviation, the recognised position and the permitted deviation. EvaluatePosition drives the
 * other steps, and both IdentifyPosition and ZoneTolerance work on the means, not on single
 * samples. The orientation matrix turns the direction taken from the settings, while the measured
 * bar stays as the camera saw it. Nothing is kept between calls.
 */
#include "reference_verification/DovanEvaluation.h"

#include <cmath>
#include <numbers>

#include "core/NumberText.h"
#include "settings/DovanSettings.h"

namespace {

struct Direction {
    double x = 0.0, y = 0.0, z = 0.0;
};

// The angle between two directions, 0..pi; a cosine beyond +-1 (rounding)
// gives 0 or pi.
double DirectionAngle(const Direction& a, const Direction& b)
{
    const double lengths = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z) * std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    // A bar of zero length has no direction. A right angle is as far as possible from both ways
    // round, so it matches no position whose tolerance is at most pi / 2.
    if (lengths == 0.0) return std::numbers::pi / 2.0;
    const double cosine = (a.x * b.x + a.y * b.y + a.z * b.z) / lengths;
    if (cosine >= 1.0) return 0.0;
    if (cosine <= -1.0) return std::numbers::pi;
    return std::acos(cosine);
}

Direction Rotated(const FltMatrix& orientation, const Vector& direction)
{
    // Only the upper left 3 x 3 part is used; a smaller matrix leaves the direction unturned.
    if (orientation.GetRows() < 3 || orientation.GetColumns() < 3) return {direction[0], direction[1], direction[2]};
    Direction turned;
    double* out[3] = {&turned.x, &turned.y, &turned.z};
    for (int row = 0; row < 3; ++row) {
        *out[row] = orientation(row, 0) * direction[0] + orientation(row, 1) * direction[1] +
                    orientation(row, 2) * direction[2];
    }
    return turned;
}

}  // namespace

std::array<FltMatrix, 4> MakeOrientationMatrices()
{
    std::array<FltMatrix, 4> matrices;
    // matrices[0] stays the identity; for the others only the cells that differ from it are
    // written. With matrices[1] the direction (1, 0, 0) becomes (0, -1, 0).
    for (FltMatrix& matrix : matrices) matrix.MakeIdentity(4, 4);
    // Quarter turns about z: 90, 180 and 270 degrees.
    matrices[1](0, 0) = 0.0;
    matrices[1](0, 1) = 1.0;
    matrices[1](1, 0) = -1.0;
    matrices[1](1, 1) = 0.0;
    matrices[2](0, 0) = -1.0;
    matrices[2](1, 1) = -1.0;
    matrices[3](0, 0) = 0.0;
    matrices[3](0, 1) = -1.0;
    matrices[3](1, 0) = 1.0;
    matrices[3](1, 1) = 0.0;
    return matrices;
}

Vector MeanPoint(const VectorArray& samples)
{
    const int count = samples.GetCount();
    Vector mean;
    // Returns before the division, which would give NaN for no samples.
    if (count == 0) return mean;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int column = 0; column < count; ++column) {
        for (int row = 0; row < 3; ++row) sum[row] += samples(row, column);
    }
    for (int row = 0; row < 3; ++row) mean[row] = sum[row] / count;
    return mean;
}

std::string IdentifyPosition(const Vector& p1, const Vector& p2, const DovanSettings& settings,
                             const FltMatrix& orientation, int& code)
{
    const Direction bar{p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const double zA = std::fabs(p1[2]);
    const double zB = std::fabs(p2[2]);
    int tooCloseCount = 0;
    int tooFarCount = 0;
    code = 0;
    for (const DovanPositionID& position : settings.m_positions) {
        const double from = position.m_rangeLow;
        const double to = position.m_rangeHigh;
        // One position can raise both counts: with a range of 2000 to 5000, ends at 1500 and 5500
        // are too close and too far, and the code is then -1. An end exactly on a limit raises
        // neither, yet fails the strict test below.
        if (zA < from || zB < from) ++tooCloseCount;
        if (zA > to || zB > to) ++tooFarCount;
        if (!(from < zA && zA < to && from < zB && zB < to)) continue;
        const double angle = DirectionAngle(bar, Rotated(orientation, position.m_vector));
        // A bar has no front end: either way round counts.
        if (angle < position.m_tolerance || std::numbers::pi - angle < position.m_tolerance) return position.m_id;
    }
    if (tooCloseCount != 0) {
        code = -1;
    } else if (tooFarCount != 0) {
        code = 1;
    }
    return kUnknownPositionName;
}

double ZoneTolerance(const Vector& p1, const Vector& p2, const DovanSettings& settings)
{
    // The fraction is dropped before the zone is chosen: 3000.9 mm counts as 3000, gives 3.0 m and
    // stays in zone 1, while 3001 falls in zone 2.
    const double endA = std::trunc(std::fabs(p1[2]));
    const double endB = std::trunc(std::fabs(p2[2]));
    const double distance = (endB > endA ? endB : endA) * 0.001;
    const std::array<float, 2>* zone = &settings.m_tolerances.m_zone1;
    if (distance > 5.0) {
        zone = &settings.m_tolerances.m_zone3;
    } else if (distance > 3.0) {
        zone = &settings.m_tolerances.m_zone2;
    }
    // Single-precision A and B as stored, the nominal length in double.
    const double micrometres = (*zone)[1] * settings.m_nominalLength * 0.001 + (*zone)[0];
    // From micrometres to millimetres: A = 90, B = 25 and a 1500 mm bar give 90 + 37.5 = 127.5,
    // returned as 0.1275.
    return micrometres * 0.001;
}

DovanPositionResult EvaluatePosition(const VectorArray& firstPoint, const VectorArray& secondPoint, int dataIndex,
                                     const DovanSettings& settings, const FltMatrix& orientation)
{
    const Vector p1 = MeanPoint(firstPoint);
    const Vector p2 = MeanPoint(secondPoint);
    DovanPositionResult record;
    const double dx = p1[0] - p2[0], dy = p1[1] - p2[1], dz = p1[2] - p2[2];
    record.measuredDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Positive when the bar measures too long. deviationAfter is not set here; DovanProcedure
    // fills it once a correction is known.
    record.deviationBefore = record.measuredDistance - settings.m_nominalLength;
    record.index = dataIndex;
    int code = 0;
    record.name = IdentifyPosition(p1, p2, settings, orientation, code);
    record.flagA = code < 0;   // too close
    record.flagB = code > 0;   // too far
    record.tolerance = ZoneTolerance(p1, p2, settings);
    record.nominalDistance = settings.m_nominalLength;
    return record;
}

std::string FormatMillimetres(double value)
{
    return FixedText(value, 3);
}
