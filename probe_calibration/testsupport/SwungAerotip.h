#pragma once
// The LEDs of an Aerotip as Vorn sees them while the user swings the probe
// about its resting tip, for the logic's and the window's tests. Header-only.

#include <cmath>

#include "math/VectorArray.h"

// The LEDs of an Aerotip that differs from the nominal model (mm, tip at the
// origin): its first LED sits 3 mm further from the tip and three LEDs stand
// out of the nominal plane. As Vorn sees them on the probe turned by degrees
// about the camera's x (axis 0) or y (axis 1) with its tip resting at
// (0, 50, 1800).
inline VectorArray SwungAerotip(int axis, double degrees)
{
    static constexpr double kLeds[9][3] = {{0, 0, 250}, {-56, 0, 16}, {56, 0, 16}, {8, 6, 263}, {-75, 0, 16},
                                           {65, 3, 0},  {-8, -6, 263}, {-65, 0, 0}, {75, 0, 16}};
    const double c = std::cos(degrees * M_PI / 180.0), s = std::sin(degrees * M_PI / 180.0);
    VectorArray points(9, 1.0);
    for (int i = 0; i < 9; ++i) {
        const double x = kLeds[i][0], y = kLeds[i][1], z = kLeds[i][2];
        const double turned[3] = {axis == 0 ? x : c * x + s * z, axis == 0 ? c * y - s * z : y,
                                  axis == 0 ? s * y + c * z : -s * x + c * z};
        points(0, i) = turned[0];
        points(1, i) = 50.0 + turned[1];
        points(2, i) = 1800.0 + turned[2];
    }
    return points;
}
