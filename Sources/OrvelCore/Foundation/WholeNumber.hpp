#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace tovrin {

// `value` rounded to the nearest integer (halves away from zero) and held to T's range; NaN is
// 0. A number read from a file or a peer goes through it before it becomes an integer, where a
// plain cast of 1e300, an infinity or NaN is undefined.
template <std::integral T = std::int64_t>
T roundedWithin(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    constexpr T lowest = std::numeric_limits<T>::min();
    constexpr T highest = std::numeric_limits<T>::max();
    if (rounded <= static_cast<double>(lowest)) return lowest;
    // The highest value as a double may round up past it (2^63 for 64 bits): at or above is out.
    if (rounded >= static_cast<double>(highest)) return highest;
    return static_cast<T>(rounded);
}

} // namespace tovrin
