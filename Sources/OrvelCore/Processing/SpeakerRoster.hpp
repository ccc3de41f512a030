#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// The speakers of a transcript: the user's own label, the others, and voices set aside.
struct SpeakerRoster {
    std::optional<std::string> me;
    std::vector<std::string> others;
    std::vector<std::string> asides;

    bool operator==(const SpeakerRoster&) const = default;
};

} // namespace tovrin
