#include "OrvelCore/Processing/ChannelVote.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin::ChannelVote {

std::optional<Side> vote(std::span<const float> microphone, std::span<const float> systemAudio, double start,
                         double end) {
    const long long first = std::max(0LL, static_cast<long long>(start / 0.1));
    const long long last = std::max(static_cast<long long>(std::ceil(end / 0.1)), first + 1);
    int me = 0;
    int others = 0;
    for (long long bin = first; bin < last; ++bin) {
        const auto index = static_cast<std::size_t>(bin);
        const float mic = index < microphone.size() ? microphone[index] : -120.0f;
        if (index >= systemAudio.size()) {
            if (mic > -50) ++me;
            continue;
        }
        const float system = systemAudio[index];
        if (std::max(mic, system) <= -50) continue;
        if (system >= mic) {
            ++others;
        } else {
            ++me;
        }
    }
    if (me == 0 && others == 0) return std::nullopt;
    return others > me ? Side::others : Side::me;
}

} // namespace tovrin::ChannelVote
