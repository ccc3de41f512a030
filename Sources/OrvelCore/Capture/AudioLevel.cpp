#include "OrvelCore/Capture/AudioLevel.hpp"

#include <cmath>

namespace tovrin::AudioLevel {

float rms(std::span<const float> samples) {
    if (samples.empty()) return 0.0f;
    double sum = 0;
    for (float sample : samples)
        sum += static_cast<double>(sample) * sample;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

long firstSound(std::span<const float> samples) {
    for (std::size_t index = 0; index < samples.size(); ++index) {
        if (std::fabs(samples[index]) >= soundFloor) return static_cast<long>(index);
    }
    return -1;
}

} // namespace tovrin::AudioLevel
