#pragma once

#include <string>

namespace tovrin {

// Which recording to open: one of the library's, by its id, or a team member's shared one,
// by the member's slug, "/" and the recording's id.
struct OpenRecording {
    enum class Kind { mine, team };

    Kind kind = Kind::mine;
    std::string id;

    static OpenRecording mine(std::string id) { return {Kind::mine, std::move(id)}; }
    static OpenRecording team(std::string id) { return {Kind::team, std::move(id)}; }
    bool operator==(const OpenRecording&) const = default;
};

} // namespace tovrin
