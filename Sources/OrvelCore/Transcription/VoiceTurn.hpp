#pragma once

#include <optional>
#include <set>
#include <vector>

namespace tovrin {

// A stretch of speech by one diarized voice, in seconds from the start of the recording.
struct VoiceTurn {
    double start = 0;
    double end = 0;
    int voice = 0;

    // The voices that spoke too little to count: less than 4 s in all and less than 3 % of
    // everyone's speech.
    static std::set<int> asideVoices(const std::vector<VoiceTurn>& turns);

    // The voice that spoke most between `start` and `end` (summed overlap; the lower number
    // on equal overlaps); none when no turn overlaps the range.
    static std::optional<int> dominantVoice(const std::vector<VoiceTurn>& turns, double start, double end);

    bool operator==(const VoiceTurn&) const = default;
};

} // namespace tovrin
