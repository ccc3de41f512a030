#pragma once

#include <mutex>
#include <vector>

#include "OrvelCore/Transcription/FrameReading.hpp"

namespace tovrin {

// The call-frame reader of a recording in progress: the readings of the call window so far.
// Safe from any thread.
class LiveCallFrames {
public:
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

private:
    mutable std::mutex m_lock;
    std::vector<FrameReading> m_readings;
    bool m_stopped = false;
};

} // namespace tovrin
