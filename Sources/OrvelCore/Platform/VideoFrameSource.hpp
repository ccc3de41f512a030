#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "OrvelCore/Platform/GreyImage.hpp"

namespace tovrin {

// Still pictures taken from a recording's video, as the visual context reads them. The
// pictures come upright (the video's display rotation applied) and scaled to fit a largest
// size, keeping their proportions.
//
// Threading: an asset is used by one thread at a time; `open` may be called from any thread.
// Both block while they read the file, so they run off the main thread.
class VideoFrameSource {
public:
    class Asset {
    public:
        virtual ~Asset() = default;
        virtual bool hasVideo() const = 0;
        // Seconds; not finite or 0 when the file does not say.
        virtual double duration() const = 0;

        // For each of `times` (seconds, ascending) in order: the frame shown at that time, or
        // the nearest one within `tolerance` seconds, with the frame's own time; none when no
        // frame could be decoded there. `onImage` returns false to stop early.
        virtual void images(const std::vector<double>& times, double tolerance, int maxWidth, int maxHeight,
                            const std::function<bool(std::optional<GreyImage> image, double time)>& onImage) = 0;
    };

    virtual ~VideoFrameSource() = default;
    // Throws VideoFrameError when the file cannot be opened or its streams cannot be read.
    virtual std::unique_ptr<Asset> open(const std::filesystem::path& media) = 0;
};

class VideoFrameError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tovrin
