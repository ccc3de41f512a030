#include "OrvelCore/Transcription/WhisperTuning.hpp"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Transcription/SpeechRange.hpp"

namespace tovrin {

WhisperTuning WhisperTuning::standard() {
    return {.melCompute = ComputeUnits::cpuOnly,
            .encoderCompute = ComputeUnits::cpuAndNeuralEngine,
            .decoderCompute = ComputeUnits::cpuAndNeuralEngine,
            .withoutTimestamps = true,
            .trimSilence = true,
            .leadPadding = 0.3,
            .trailPadding = 0.3};
}

WhisperTuning WhisperTuning::baseline() {
    return {};
}

std::vector<float> WhisperTuning::prepare(std::vector<float> samples) const {
    if (trimSilence) {
        if (const auto range = speechRange(samples); range && (range->start > 0 || range->end < samples.size())) {
            samples = std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(range->start),
                                         samples.begin() + static_cast<std::ptrdiff_t>(range->end));
        }
    }
    if (samples.empty()) return samples;
    if (!(leadPadding > 0) && !(trailPadding > 0)) return samples;
    const auto padding = [](double seconds) {
        return static_cast<std::size_t>(std::max(0.0, std::round(seconds * 16000.0)));
    };
    const std::size_t lead = padding(leadPadding);
    const std::size_t trail = padding(trailPadding);
    std::vector<float> framed(lead + samples.size() + trail, 0.0f);
    std::copy(samples.begin(), samples.end(), framed.begin() + static_cast<std::ptrdiff_t>(lead));
    return framed;
}

} // namespace tovrin
