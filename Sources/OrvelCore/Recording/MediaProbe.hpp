#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

namespace tovrin {

// What a finished recording's media file holds, for deciding whether it is usable.
// `measure` blocks while it reads the file; it is called off the main thread.
class MediaProbe {
public:
    struct Measurement {
        std::optional<double> duration;         // seconds; none when it cannot be read
        std::optional<std::size_t> audioTracks; // none when the tracks cannot be read
        bool operator==(const Measurement&) const = default;
    };

    virtual ~MediaProbe() = default;
    virtual Measurement measure(const std::filesystem::path& file) = 0;
};

} // namespace tovrin
