#pragma once
// Samples of bar ends as Vorn sends them to Dovan, for tests: each sample is
// the end point and four LEDs around it (their centre is the point), with
// three temperatures.

#include <cmath>

#include "math/Vector.h"
#include "math/VectorArray.h"

struct BarEndSample {
    double temperatures[3] = {21.5, 22.0, 22.5};
    Vector point;
    VectorArray leds;
};

inline BarEndSample MakeBarEndSample(double x, double y, double z)
{
    static const double kLedOffsets[4][3] = {{30, 0, 0}, {-30, 0, 0}, {0, 30, 20}, {0, -30, -20}};
    BarEndSample sample;
    sample.point = Vector(x, y, z, 1.0);
    sample.leds = VectorArray(4, 1.0);
    for (int k = 0; k < 4; ++k) {
        sample.leds(0, k) = x + kLedOffsets[k][0];
        sample.leds(1, k) = y + kLedOffsets[k][1];
        sample.leds(2, k) = z + kLedOffsets[k][2];
    }
    return sample;
}

// The two ends of a bar of the given length centred at (0, 0, 3500) along
// the direction, which need not be normalised.
inline void BarEnds(double dx, double dy, double dz, double length, BarEndSample ends[2])
{
    const double norm = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double half = length / 2.0 / norm;
    ends[0] = MakeBarEndSample(-half * dx, -half * dy, 3500.0 - half * dz);
    ends[1] = MakeBarEndSample(half * dx, half * dy, 3500.0 + half * dz);
}
