#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/ReplyGate.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Platform/GreyImage.hpp"
#include "OrvelCore/Platform/TextRecognizer.hpp"
#include "OrvelCore/Platform/VideoFrameSource.hpp"

namespace tovrin {

// The text that was on screen during a screen recording, read from its video and kept as
// timestamped visual evidence for the notes: at most 32 frames and 24000 characters in all,
// each frame holding the lines that were new at its time (at most 500 characters each).
// "visual-context.json" beside the video caches the result for the same, unchanged file.
struct VideoVisualContext {
    struct Frame {
        double time = 0;                // seconds from the start of the media
        std::vector<std::string> lines; // in reading order; never empty in a kept frame
        bool operator==(const Frame&) const = default;
    };

    // What identifies a media file for the cache.
    struct MediaIdentity {
        std::string name; // the file's last path component
        std::int64_t bytes = 0;
        double modified = 0; // seconds since 1970, fractional
        bool operator==(const MediaIdentity&) const = default;
    };

    // The platform parts a reading uses. A reading holds them for as long as it runs, so they
    // stay whole however early whoever made them lets go.
    struct Readers {
        std::shared_ptr<VideoFrameSource> video;
        std::shared_ptr<TextRecognizer> text;
    };

    std::vector<Frame> frames;
    bool operator==(const VideoVisualContext&) const = default;

    // Reads the frames of `media`, from `cache` when it holds them for this very file, else
    // from the video (and then writes `cache`). Blocks: call it off the main thread. Never
    // fails: errors and a stop give an empty list.
    static std::vector<Frame> read(const Readers& readers, const std::filesystem::path& media,
                                   const std::optional<std::filesystem::path>& cache, std::stop_token stop);

    // The prompt with the visual evidence block of the frames in [from, to) appended; the
    // prompt unchanged when no frame is in range.
    static std::string evidenceBlock(std::string_view prompt, double from, std::optional<double> to,
                                     const std::vector<Frame>& frames);

    // Steps of a reading, named for their tests.
    static std::vector<double> sampleTimes(double duration);
    static std::vector<std::string> recognizeLines(TextRecognizer& recognizer, const GreyImage& image);
    // Adds a frame of the lines not seen before at `time`; `seen` holds the keys of every kept line.
    static void collect(const std::vector<std::string>& lines, double time, std::set<std::string>& seen,
                        std::vector<Frame>& frames);
    static std::vector<Frame> limited(std::int64_t characterBudget, std::int64_t frameCount,
                                      const std::vector<Frame>& frames);
    // The 96 × 54 grey picture that tells whether the screen changed, and how much two differ (0 to 1).
    static GreyImage thumbnail(const GreyImage& image);
    static double difference(const GreyImage& left, const GreyImage& right);
    static std::optional<MediaIdentity> identity(const std::filesystem::path& media);
    static std::string encodedCache(const MediaIdentity& media, const std::vector<Frame>& frames);
    static std::optional<std::vector<Frame>> cachedFrames(std::string_view bytes, const MediaIdentity& media);
};

// Readings of the screen text on threads of their own. When this goes, every reading still
// under way is told to stop and waited for (the frame in hand is finished first), so no
// reading outlives its owner, the queue it answers on or the program. Main thread.
class VisualContextReadings {
public:
    VisualContextReadings() = default;
    ~VisualContextReadings();
    VisualContextReadings(const VisualContextReadings&) = delete;
    VisualContextReadings& operator=(const VisualContextReadings&) = delete;

    // Reads as `VideoVisualContext::read` does; `completion` runs on `queue` with the frames,
    // unless the owner of `replies` has gone by then. `queue` outlives this.
    void start(MainQueue& queue, ReplyGate::Pass replies, VideoVisualContext::Readers readers,
               std::filesystem::path media, std::optional<std::filesystem::path> cache, std::stop_token stop,
               std::function<void(std::vector<VideoVisualContext::Frame>)> completion);

private:
    struct Reading {
        std::shared_ptr<std::atomic<bool>> finished;
        std::jthread thread;
    };
    std::vector<Reading> m_readings;
};

} // namespace tovrin
