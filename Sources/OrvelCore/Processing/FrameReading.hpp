#pragma once

#include <string>
#include <vector>

#include "OrvelCore/Processing/TileLabel.hpp"

namespace tovrin {

// What one frame of a call showed: the tiles read at `time` seconds into the recording.
struct FrameReading {
    double time = 0;
    std::vector<TileLabel> labels;

    // The tile names that read as person names and appear in at least 2 readings and at least
    // a fifth of them, in the order first seen.
    static std::vector<std::string> personNames(const std::vector<FrameReading>& readings);

    bool operator==(const FrameReading&) const = default;
};

} // namespace tovrin
