#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "OrvelCore/Processing/LiveWorkStarter.hpp"
#include "OrvelCore/Recording/RecordingPipeline.hpp"

namespace tovrin {

// Starts the live work the post-recording queue planned for a recording being made (the live
// transcription on the chosen engine, and the live meeting with its call-frame reader, notes
// writer and schedule), and hands the queue a live session as the work's handle: what the
// recording controller feeds with the captured sound and advances on each tick.
// Main thread.
class RecordingLiveWork {
public:
    explicit RecordingLiveWork(LiveWorkStarter::Services services);

    // The starter the queue's services take.
    LiveWorkStarter::Start starter();

    // The session behind a handle this starter made; none for any other handle.
    std::shared_ptr<LiveSession> session(const std::shared_ptr<void>& handle) const;

private:
    struct Made {
        std::mutex mutex;
        std::map<const void*, std::weak_ptr<LiveSession>> sessions;
    };

    LiveWorkStarter::Services m_services;
    std::shared_ptr<Made> m_made = std::make_shared<Made>();
};

} // namespace tovrin
