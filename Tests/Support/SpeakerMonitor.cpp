#include "Support/SpeakerMonitor.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tovrin {

float loudestSample(const std::string& raw) {
    float peak = 0;
    for (std::size_t offset = 0; offset + sizeof(float) <= raw.size(); offset += sizeof(float)) {
        float sample = 0;
        std::memcpy(&sample, raw.data() + offset, sizeof(float));
        peak = std::max(peak, std::abs(sample));
    }
    return peak;
}

} // namespace tovrin
