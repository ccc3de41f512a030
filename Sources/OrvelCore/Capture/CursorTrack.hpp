#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Json.hpp"

namespace tovrin {

// The pointer positions of a screen recording, kept beside it as "cursor.json":
// {"samples": [{"t", "x", "y"}]} in time order; `t` in seconds from the start of the
// recording, `x` and `y` fractions of the recorded region from its left and top edges.
struct CursorTrack {
    struct Sample {
        double t = 0;
        double x = 0;
        double y = 0;
        bool operator==(const Sample&) const = default;
    };
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point&) const = default;
    };

    static constexpr std::string_view fileName = "cursor.json";

    std::vector<Sample> samples;

    // The sample nearest to `time` (the earlier of two equally near), when it is at most a
    // second away and lies inside the region; never fails.
    std::optional<Point> position(double time) const;

    // Strict: every key must be present with a number. Throws DecodingError.
    static CursorTrack fromJson(const Json& object);
    Json toJson() const;

    // The track of a recording folder; none when the file is missing or cannot be decoded.
    static std::optional<CursorTrack> read(const std::filesystem::path& folder);
    // Writes the track into the folder atomically, owner-only. Throws the file system's error.
    void write(const std::filesystem::path& folder) const;

    bool operator==(const CursorTrack&) const = default;
};

} // namespace tovrin
