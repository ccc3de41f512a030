#include "OrvelCore/Foundation/ClockText.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tovrin {

std::string clockText(double seconds) {
    if (!std::isfinite(seconds)) return "0:00";
    const long whole = static_cast<long>(std::floor(std::clamp(seconds, 0.0, 359999.0)));
    const long hours = whole / 3600;
    const long minutes = (whole % 3600) / 60;
    const long rest = whole % 60;
    char buffer[32];
    if (hours > 0) {
        std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", hours, minutes, rest);
    } else {
        std::snprintf(buffer, sizeof buffer, "%ld:%02ld", minutes, rest);
    }
    return buffer;
}

} // namespace tovrin
