#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "OrvelCore/Platform/MediaReader.hpp"
#include "OrvelCore/Platform/VideoFrame.hpp"
#include "OrvelCore/Transcription/FrameReading.hpp"

namespace tovrin {

class SerialQueue;

// The call-frame reader of a recording in progress: it takes at most one frame a second of the
// call window, reads its tiles on the serial queue "tovrin.live-call-frames", and keeps the
// readings. A frame that comes while the last one is still being read is dropped, so no
// backlog forms. Stopping is final: a reading under way still finishes but is not kept.
// Safe from any thread; `offer` returns at once.
class LiveCallFrames : public std::enable_shared_from_this<LiveCallFrames> {
public:
    // Reads the tiles of one picture shown at `time` seconds. It keeps its own state from one
    // picture to the next and is called one picture at a time.
    using TileReader = std::function<std::vector<TileLabel>(const MediaReader::Picture& picture, double time)>;

    // Without a tile reader every frame is dropped.
    explicit LiveCallFrames(TileReader reader = {});

    // A frame the screen recorder handed to its file, at `seconds` from the start.
    void offer(const VideoFrame& frame, double seconds);
    // Reads a taken frame (none: it could not be made into a picture). Runs on the queue.
    void read(const std::optional<MediaReader::Picture>& picture, double seconds);

    std::vector<FrameReading> readings() const {
        std::lock_guard guard(m_lock);
        return m_readings;
    }
    void addReading(FrameReading reading) {
        std::lock_guard guard(m_lock);
        if (!m_stopped) m_readings.push_back(std::move(reading));
    }
    // Tells the reader to stop reading.
    void stop() {
        std::lock_guard guard(m_lock);
        m_stopped = true;
    }
    bool isStopped() const {
        std::lock_guard guard(m_lock);
        return m_stopped;
    }
    // True while a taken frame is being read.
    bool isBusy() const {
        std::lock_guard guard(m_lock);
        return m_busy;
    }

    // The queue of every live reading; shared, so that a reader let go on it never waits for itself.
    static SerialQueue& queue();

    // The captured frame (blue, green, red, unused) as an RGBA picture.
    static MediaReader::Picture picture(const VideoFrame& frame);

private:
    mutable std::mutex m_lock;
    std::vector<FrameReading> m_readings;
    TileReader m_reader;
    double m_lastTaken = -std::numeric_limits<double>::infinity();
    bool m_busy = false;
    bool m_stopped = false;
};

} // namespace tovrin
