#pragma once

#include <compare>
#include <string>
#include <utility>

namespace tovrin {

// Which recording to open: one of the library's, by its id, or a team member's shared one,
// by the member's slug, "/" and the recording's id.
struct OpenRecording {
    bool team = false;
    std::string id;

    static OpenRecording mine(std::string id) { return {false, std::move(id)}; }
    static OpenRecording ofTeam(std::string id) { return {true, std::move(id)}; }
    bool operator==(const OpenRecording&) const = default;
    auto operator<=>(const OpenRecording&) const = default;
};

} // namespace tovrin
