#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "OrvelCore/Recording/RecordingPipeline.hpp"

namespace tovrin {

class LiveMeeting;
class LiveTranscription;

// The live meeting of a recording made of the transcription area's parts: its live
// transcription (which takes the captured sound until it stops), its live meeting (speaker
// turns and live notes, advanced on each tick) and, for a call, the reader of its frames.
class TranscribedLiveSession final : public LiveSession {
public:
    using FrameReader = std::function<void(const VideoFrame& frame, double seconds)>;

    TranscribedLiveSession(std::shared_ptr<LiveTranscription> transcription, std::shared_ptr<LiveMeeting> meeting,
                           FrameReader frames = {});

    void addAudio(const AudioBuffer& buffer, double seconds, int source) override;
    bool readsFrames() const override { return static_cast<bool>(m_frames); }
    void addFrame(const VideoFrame& frame, double seconds) override;
    void update(double elapsed, Clock::Uptime now) override;
    void stopTranscription() override;
    void endWatching() override;

    std::shared_ptr<LiveMeeting> meeting() const override { return m_meeting; }

private:
    std::shared_ptr<LiveTranscription> m_transcription;
    std::shared_ptr<LiveMeeting> m_meeting;
    FrameReader m_frames;
    std::atomic<bool> m_stopped = false; // read on the capture threads
};

} // namespace tovrin
