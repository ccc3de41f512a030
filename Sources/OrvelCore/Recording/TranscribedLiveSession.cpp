#include "OrvelCore/Recording/TranscribedLiveSession.hpp"

#include "OrvelCore/Transcription/LiveMeeting.hpp"
#include "OrvelCore/Transcription/LiveTranscription.hpp"

namespace tovrin {

TranscribedLiveSession::TranscribedLiveSession(std::shared_ptr<LiveTranscription> transcription,
                                               std::shared_ptr<LiveMeeting> meeting, FrameReader frames)
    : m_transcription(std::move(transcription))
    , m_meeting(std::move(meeting))
    , m_frames(std::move(frames)) {}

void TranscribedLiveSession::addAudio(const AudioBuffer& buffer, double seconds, int source) {
    if (m_stopped || !m_transcription) return;
    m_transcription->add(buffer, seconds, source);
}

void TranscribedLiveSession::addFrame(const VideoFrame& frame, double seconds) {
    if (m_frames && !m_stopped) m_frames(frame, seconds);
}

void TranscribedLiveSession::update(double elapsed, Clock::Uptime now) {
    if (m_meeting) m_meeting->refresh(elapsed, secondsOf(now));
}

void TranscribedLiveSession::stopTranscription() {
    if (m_stopped.exchange(true)) return;
    if (m_transcription) m_transcription->stop();
}

void TranscribedLiveSession::endWatching() {
    // Leaving the watched mode puts the transcription's window step back to its default.
    if (m_meeting && m_meeting->watching()) m_meeting->setWatching(false);
}

} // namespace tovrin
