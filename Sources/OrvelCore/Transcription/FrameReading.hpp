#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Transcription/TileLabel.hpp"
#include "OrvelCore/Transcription/VoiceTurn.hpp"

namespace tovrin {

// What one frame of a call showed: the tiles read at `time` seconds into the recording, in
// the order the reader found them. The functions turn a series of readings into names; call
// `unifyNames` first and hand its result to the others. Pure functions.
struct FrameReading {
    double time = 0;
    std::vector<TileLabel> labels;

    // The readings with every tile name replaced by one spelling per person: the spelling
    // with the most non-ASCII characters, then the most frequent, then the first met.
    static std::vector<FrameReading> unifyNames(const std::vector<FrameReading>& readings);

    // The tile names that read as person names and appear in at least 2 readings and at least
    // a fifth of them, in the order first seen.
    static std::vector<std::string> personNames(const std::vector<FrameReading>& readings);

    // Voice → name: a voice heard alone half a second before readings that mark one of
    // `names` as the sole speaker gets that name when at least 4 readings and 60 % of its
    // readings agree.
    static std::map<int, std::string> voiceNames(const std::vector<VoiceTurn>& turns,
                                                 const std::vector<FrameReading>& readings,
                                                 const std::vector<std::string>& names);

    // The user's own voices: heard alone in at least 20 readings, at least 85 % of them with
    // no tile marked, when every other participant was marked at least once; at most two.
    static std::set<int> unmarkedVoices(const std::vector<VoiceTurn>& turns, const std::vector<FrameReading>& readings,
                                        const std::vector<std::string>& names,
                                        const std::optional<std::string>& userTileName);

    bool operator==(const FrameReading&) const = default;
};

} // namespace tovrin
