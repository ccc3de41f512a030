#include "OrvelCore/Recording/RecordingLiveWork.hpp"

#include "OrvelCore/Processing/LiveMeetingNotes.hpp"
#include "OrvelCore/Processing/LiveTranscript.hpp"
#include "OrvelCore/Recording/TranscribedLiveSession.hpp"
#include "OrvelCore/Transcription/LiveCallFrames.hpp"

namespace tovrin {

RecordingLiveWork::RecordingLiveWork(LiveWorkStarter::Services services)
    : m_services(std::move(services)) {}

LiveWorkStarter::Start RecordingLiveWork::starter() {
    return [services = m_services, made = m_made](const RecordingInfo& record, const RecordingProcessor::LivePlan& plan,
                                                  std::function<void(RecordingProcessor::Segments)> onSegments)
               -> std::optional<RecordingProcessor::LiveWork> {
        auto started = LiveWorkStarter::startParts(services, record, plan, std::move(onSegments));
        if (!started) return std::nullopt;
        TranscribedLiveSession::FrameReader frames;
        if (started->frames)
            frames = [callFrames = started->frames](const VideoFrame& frame, double seconds) {
                callFrames->offer(frame, seconds);
            };
        const auto session =
            std::make_shared<TranscribedLiveSession>(started->transcription, started->meeting, std::move(frames));
        {
            std::lock_guard lock(made->mutex);
            std::erase_if(made->sessions, [](const auto& entry) { return entry.second.expired(); });
            made->sessions[session.get()] = session;
        }
        return RecordingProcessor::LiveWork{liveTranscript(started->transcription),
                                            liveMeetingNotes(started->meeting, started->frames), session};
    };
}

std::shared_ptr<LiveSession> RecordingLiveWork::session(const std::shared_ptr<void>& handle) const {
    if (!handle) return nullptr;
    std::lock_guard lock(m_made->mutex);
    const auto found = m_made->sessions.find(handle.get());
    if (found == m_made->sessions.end()) return nullptr;
    return found->second.lock();
}

} // namespace tovrin
