#pragma once

// The one constant the rotation tests share.

#include <numbers>

inline constexpr double kPi = std::numbers::pi;
