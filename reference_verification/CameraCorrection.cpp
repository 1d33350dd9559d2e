/*
 * Finds small errors of a three-angle camera model from measured bars of known length.
 * SolveCorrections turns each LED set into point derivatives, carries them over to the bar end by
 * fitting a rigid motion, and sets up one linear equation per bar in the wanted amplitudes.
 * ParseIndexList supplies the zero-based indices that choose these amplitudes. The geometry rests
 * on three slopes per point, from which x, y and z follow. No state outlives a call; results go
 * back through reference parameters.
 */
#include "reference_verification/CameraCorrection.h"

#include <cmath>
#include <cstddef>

#include "math/SingularValueDecomposition.h"
#include "math/Vector.h"

namespace {

// A decimal integer as the C library reads one (leading blanks, a sign);
// false when no digit was consumed or it does not fit.
bool ParseIndexNumber(const std::string& text, size_t& position, long& value)
{
    size_t at = position;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const size_t firstDigit = at;
    long number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Tested before the multiplication: the largest number let through is 100000000, which
        // becomes at most 1000000009 and still fits a 32-bit long.
        if (number > 100000000) return false;   // far beyond any amplitude number
        number = number * 10 + (text[at] - '0');
        ++at;
    }
    if (at == firstDigit) return false;
    value = negative ? -number : number;
    position = at;
    return true;
}

bool IsAmplitudeNumber(long number) { return number >= 1 && number <= kCameraCorrectionCount; }

// One term at position: n, n-m, n:m, n-s:m or n:s:m.
bool ParseIndexTerm(const std::string& text, size_t& position, std::vector<int>& indices)
{
    long first = 0;
    if (!ParseIndexNumber(text, position, first) || !IsAmplitudeNumber(first)) return false;
    if (position >= text.size() || (text[position] != '-' && text[position] != ':')) {
        indices.push_back(static_cast<int>(first - 1));
        return true;
    }
    ++position;
    long second = 0;
    if (!ParseIndexNumber(text, position, second)) return false;
    long step = 1;
    long last = second;
    if (position < text.size() && text[position] == ':') {
        ++position;
        // A second separator shows that the number just read was the step: "1-3:10" means first 1,
        // step 3, last 10.
        step = second;
        if (!ParseIndexNumber(text, position, last)) return false;
    }
    if (!IsAmplitudeNumber(last)) return false;
    if (step == 0) return true;
    const long start = first - 1;
    const long end = last - 1;
    // For "1-3:10", start 0, end 9 and step 3 give 9 / 3 + 1 = 4 indices: 0, 3, 6, 9. For
    // "5:-2:1", -4 / -2 + 1 = 3 gives 4, 2, 0. For "4-2" the count is -1 and the loop adds
    // nothing.
    const long count = (end - start) / step + 1;
    // Both ends lie in 0..9, so a range holds at most ten indices.
    for (long k = 0; k < count; ++k) indices.push_back(static_cast<int>(start + k * step));
    return true;
}

// The angle changes (A, B, C) of amplitude j with value p at a point seen
// under the angles thetaA, thetaB, thetaC.
void AngleChanges(int j, double p, double thetaA, double thetaB, double thetaC, double& eA, double& eB, double& eC)
{
    eA = eB = eC = 0.0;
    switch (j) {
    case 0: eA = p; break;
    case 1: eC = p; break;
    case 2: eB = p; break;
    case 3: eA = thetaA * p; break;
    case 4: eC = thetaC * p; break;
    case 5: eB = thetaB * p; break;
    case 6: eA = 0.5 * p; eB = -0.5 * p; break;
    case 7: eA = 0.5 * p; eB = 0.5 * p; break;
    case 8: eA = thetaA * p; eB = thetaB * p; break;
    default: eA = thetaA * p; eB = thetaB * p; eC = thetaC * p; break;
    }
}

double Distance(const VectorArray& points, int a, int b)
{
    const double dx = points(0, b) - points(0, a);
    const double dy = points(1, b) - points(1, a);
    const double dz = points(2, b) - points(2, a);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// A comma demands another term, so "1," fails for want of a digit, as does an empty text.
// Duplicates stay in the list.
bool ParseIndexList(const std::string& text, std::vector<int>& indices)
{
    indices.clear();
    size_t position = 0;
    for (;;) {
        if (!ParseIndexTerm(text, position, indices)) return false;
        if (position >= text.size()) return true;
        if (text[position] != ',') return false;
        ++position;
    }
}

// The result is built in a local array and moved out at the end, so a failure at a later point
// leaves emptied arrays, not half a result. The negated comparisons also refuse a NaN.
bool ComputePointDerivatives(const VectorArray& leds, const std::array<double, kCameraCorrectionCount>& amplitudes,
                             double h, double tgAlfa0, std::array<VectorArray, kCameraCorrectionCount>& derivatives)
{
    for (VectorArray& array : derivatives) array = VectorArray();
    // A camera model with a negative base or tilt has no meaning; refuse it.
    if (!(h >= 0.0) || !(tgAlfa0 >= 0.0)) return false;
    const int count = leds.GetCount();
    std::array<VectorArray, kCameraCorrectionCount> result;
    for (VectorArray& array : result) array = VectorArray(count, 0.0);
    const double t = tgAlfa0;
    const double g = h * 0.5;
    for (int i = 0; i < count; ++i) {
        const double x = leds(0, i), y = leds(1, i), z = leds(2, i);
        if (z == 0.0) return false;
        // Slopes of the sight lines from y = -g and y = +g, and of the one in the x-z plane. They
        // satisfy z = -h / (a1 + a2), y = -a1 * z - g and x = -a3 * z; the derivatives below come
        // from these.
        const double a1 = -(y + g) / z;
        const double a2 = -(g - y) / z;
        const double a3 = -x / z;
        const double s = a1 + a2;
        // s equals -h / z up to rounding, so h = 0 passes the check at the top but is refused
        // here.
        if (s == 0.0) return false;
        // The addition theorem puts atan(t) + atan((g - y) / z) into one arctangent; thetaB is
        // -atan((y + g) / z) - atan(t) in the same way.
        const double thetaA = std::atan((-z * t - (g - y)) / ((g - y) * t - z));
        const double thetaB = std::atan((-z * t - (y + g)) / (z - (y + g) * t));
        const double thetaC = -std::atan(a3);
        const double c1 = a1 * a1 + 1.0, c2 = a2 * a2 + 1.0, c3 = a3 * a3 + 1.0;
        for (int j = 0; j < kCameraCorrectionCount; ++j) {
            double eA = 0.0, eB = 0.0, eC = 0.0;
            AngleChanges(j, amplitudes[static_cast<size_t>(j)], thetaA, thetaB, thetaC, eA, eB, eC);
            // The derivative of the tangent is 1 + tan², so these are slope changes: a2 falls by
            // eAc and a1 rises by eBc.
            const double eAc = eA * c2;
            const double eBc = eB * c1;
            // s changes by eBc - eAc. With h = 900, y = 0, z = 3000 and eA = 1e-5 alone, a1 and a2
            // are -0.15 and s is -0.3, so dz is about -0.102 mm and dy about -0.015 mm.
            const double dz = -((eBc - eAc) * z / s);
            const double dy = -((eBc * a2 + eAc * a1) * z / s);
            const double dx = dz / z * x + eC * c3 * z;
            VectorArray& column = result[static_cast<size_t>(j)];
            column(0, i) = dx;
            column(1, i) = dy;
            column(2, i) = dz;
        }
    }
    derivatives = std::move(result);
    return true;
}

bool ComputeTargetDerivatives(const VectorArray& leds, const Vector& target,
                              const std::array<VectorArray, kCameraCorrectionCount>& derivatives, VectorArray& result)
{
    const int count = leds.GetCount();
    // Two LEDs would leave the rotation about their connecting line undetermined.
    if (count < 3) return false;
    for (const VectorArray& array : derivatives) {
        if (array.GetCount() != count) return false;
    }
    const Vector centre = Mean(leds);
    // Three rows per LED: g = t + w x r with r = led − centre.
    FltMatrix design(3 * count, 6);
    FltMatrix moves(3 * count, kCameraCorrectionCount);
    for (int i = 0; i < count; ++i) {
        const double rx = leds(0, i) - centre[0], ry = leds(1, i) - centre[1], rz = leds(2, i) - centre[2];
        const int row = 3 * i;
        for (int axis = 0; axis < 3; ++axis) design(row + axis, axis) = 1.0;
        // Columns 3 to 5 hold w x r written as a matrix acting on w; the signs must match the
        // cross product applied to the target below.
        design(row, 4) = rz;
        design(row, 5) = -ry;
        design(row + 1, 3) = -rz;
        design(row + 1, 5) = rx;
        design(row + 2, 3) = ry;
        design(row + 2, 4) = -rx;
        for (int j = 0; j < kCameraCorrectionCount; ++j) {
            for (int axis = 0; axis < 3; ++axis) moves(row + axis, j) = derivatives[static_cast<size_t>(j)](axis, i);
        }
    }
    // Three translation rows, then three rotation rows, with one column per amplitude, so a single
    // solve serves all ten.
    FltMatrix motion;
    if (!SolveLeftDivision(design, moves, motion, 0.0)) return false;
    const double px = target[0] - centre[0], py = target[1] - centre[1], pz = target[2] - centre[2];
    VectorArray targetMoves(kCameraCorrectionCount, 0.0);
    for (int j = 0; j < kCameraCorrectionCount; ++j) {
        const double wx = motion(3, j), wy = motion(4, j), wz = motion(5, j);
        targetMoves(0, j) = motion(0, j) + wy * pz - wz * py;
        targetMoves(1, j) = motion(1, j) + wz * px - wx * pz;
        targetMoves(2, j) = motion(2, j) + wx * py - wy * px;
    }
    result = std::move(targetMoves);
    return true;
}

bool SolveCorrections(const VectorArray& pairs, const std::vector<VectorArray>& ledSets, double nominalLength,
                      const std::vector<int>& indices, double limit,
                      std::array<double, kCameraCorrectionCount>& amplitudes, CorrectionStatistics& statistics,
                      double h, double tgAlfa0)
{
    amplitudes.fill(0.0);
    const int m = pairs.GetCount() / 2;
    const int q = static_cast<int>(indices.size());
    if (m == 0 || q == 0 || static_cast<int>(ledSets.size()) < 2 * m) return false;
    std::array<double, kCameraCorrectionCount> unit{};
    for (int k : indices) {
        if (k < 0 || k >= kCameraCorrectionCount) return false;
        unit[static_cast<size_t>(k)] = 1.0;
    }
    FltMatrix J(m, q);
    FltMatrix R(m, 1);
    CorrectionStatistics stats;
    std::array<VectorArray, kCameraCorrectionCount> derivatives;
    VectorArray D1, D2;
    for (int i = 0; i < m; ++i) {
        const Vector p1(pairs, 2 * i);
        const Vector p2(pairs, 2 * i + 1);
        const double d[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
        const double length = Distance(pairs, 2 * i, 2 * i + 1);
        stats.lengths.push_back(length);
        stats.deviations.push_back(length - nominalLength);
        // Both ends share derivatives, so D1 must be finished before the second end overwrites
        // them; the left-to-right order of || ensures this.
        if (!ComputePointDerivatives(ledSets[static_cast<size_t>(2 * i)], unit, h, tgAlfa0, derivatives) ||
            !ComputeTargetDerivatives(ledSets[static_cast<size_t>(2 * i)], p1, derivatives, D1) ||
            !ComputePointDerivatives(ledSets[static_cast<size_t>(2 * i + 1)], unit, h, tgAlfa0, derivatives) ||
            !ComputeTargetDerivatives(ledSets[static_cast<size_t>(2 * i + 1)], p2, derivatives, D2)) {
            return false;
        }
        for (int s = 0; s < q; ++s) {
            const int k = indices[static_cast<size_t>(s)];
            double dot = 0.0;
            for (int axis = 0; axis < 3; ++axis) dot += d[axis] * (D2(axis, k) - D1(axis, k));
            // The squared length |d|² changes by 2 d · (change of p2 - change of p1), here per
            // unit of amplitude k.
            J(i, s) = 2.0 * dot;
        }
        R(i, 0) = length * length - nominalLength * nominalLength;
    }
    FltMatrix X;
    if (!SolveLeftDivision(J, R, X, 0.0)) return false;
    double sum = 0.0;
    for (int i = 0; i < m; ++i) {
        double fitted = 0.0;
        for (int s = 0; s < q; ++s) fitted += J(i, s) * X(s, 0);
        // Dividing by twice the nominal length turns a difference of squares back into mm: 1500.1
        // against 1500 gives 300.01, and 300.01 / 3000 is about 0.1.
        const double residual = (fitted - R(i, 0)) / (2.0 * nominalLength);
        stats.residuals.push_back(residual);
        sum += residual * residual;
    }
    stats.rms = std::sqrt(sum / m);
    for (int s = 0; s < q; ++s) amplitudes[static_cast<size_t>(indices[static_cast<size_t>(s)])] = X(s, 0);
    statistics = std::move(stats);
    // An rms above limit also gives false, but amplitudes and statistics then hold the fitted
    // values.
    return statistics.rms <= limit;
}
