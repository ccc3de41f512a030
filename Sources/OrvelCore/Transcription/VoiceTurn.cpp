#include "OrvelCore/Transcription/VoiceTurn.hpp"

#include <algorithm>
#include <map>

namespace tovrin {
namespace {

constexpr double asideSeconds = 4.0;
constexpr double asideShare = 0.03;

} // namespace

std::set<int> VoiceTurn::asideVoices(const std::vector<VoiceTurn>& turns) {
    std::map<int, double> totals;
    double sum = 0;
    for (const VoiceTurn& turn : turns) {
        totals[turn.voice] += turn.end - turn.start;
        sum += turn.end - turn.start;
    }
    std::set<int> asides;
    for (const auto& [voice, total] : totals) {
        if (total < asideSeconds && total < asideShare * sum) asides.insert(voice);
    }
    return asides;
}

std::optional<int> VoiceTurn::dominantVoice(const std::vector<VoiceTurn>& turns, double start, double end) {
    std::map<int, double> overlaps;
    for (const VoiceTurn& turn : turns) {
        const double overlap = std::min(turn.end, end) - std::max(turn.start, start);
        if (overlap > 0) overlaps[turn.voice] += overlap;
    }
    std::optional<int> best;
    double largest = 0;
    for (const auto& [voice, overlap] : overlaps) { // ascending voices: the lower wins a tie
        if (!best || overlap > largest) {
            best = voice;
            largest = overlap;
        }
    }
    return best;
}

} // namespace tovrin
