#include "OrvelCore/Foundation/MediaLength.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin {

double heldMediaLength(double seconds) {
    if (std::isnan(seconds)) return 0;
    return std::clamp(seconds, 0.0, longestMediaLength);
}

double plausibleMediaLength(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= longestMediaLength) return 0;
    return seconds;
}

double seekableTime(double requested, std::optional<double> length) {
    if (std::isnan(requested)) return 0;
    const double end = length ? heldMediaLength(*length) : longestMediaLength;
    return std::clamp(requested, 0.0, end);
}

} // namespace tovrin
