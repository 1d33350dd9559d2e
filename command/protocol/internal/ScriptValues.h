#pragma once
// Conversions of script values: a double truncated toward zero into an
// integer. Out of range it saturates, and NaN gives 0.

#include <cmath>
#include <cstdint>
#include <limits>

namespace script_values {

inline int64_t TruncateToInt64(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

inline int32_t TruncateToInt32(double value)
{
    const int64_t wide = TruncateToInt64(value);
    if (wide > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (wide < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(wide);
}

}  // namespace script_values
