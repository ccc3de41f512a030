#include "OrvelCore/Recording/RecordingLiveWork.hpp"

#include "OrvelCore/Meetings/LiveCallFrames.hpp"
#include "OrvelCore/Processing/LiveMeetingNotes.hpp"
#include "OrvelCore/Processing/LiveTranscript.hpp"
#include "OrvelCore/Recording/TranscribedLiveSession.hpp"

namespace tovrin {

RecordingLiveWork::RecordingLiveWork(LiveWorkStarter::Services services)
    : m_services(std::move(services)) {}

LiveWorkStarter::Start RecordingLiveWork::starter() {
    return [services = m_services, made = m_made](const RecordingInfo& record, const RecordingProcessor::LivePlan& plan,
                                                  std::function<void(RecordingProcessor::Segments)> onSegments)
               -> std::optional<RecordingProcessor::LiveWork> {
        LiveTranscription::Engine engine;
        if (plan.engine == RecordingProcessor::LivePlan::Engine::apple) {
            if (!plan.language) return std::nullopt;
            engine = LiveTranscription::AppleEngine{*plan.language};
        } else {
            const auto whisper = plan.transcriber ? plan.transcriber->whisper() : nullptr;
            if (!whisper) return std::nullopt;
            engine = LiveTranscription::WhisperEngine{whisper, plan.context};
        }
        const auto transcription =
            LiveTranscription::make(services.transcription, std::move(engine), std::move(onSegments));
        transcription->start();

        const auto frames = plan.readCallFrames ? std::make_shared<LiveCallFrames>() : nullptr;
        LiveMeeting::Writer writer;
        std::optional<LiveNotesSchedule> schedule;
        if (plan.liveNotes && services.writer) {
            const Settings& settings = services.settings.current();
            writer = services.writer(record, settings.recording, settings.team);
            schedule = plan.schedule;
        }
        const auto meeting = std::make_shared<LiveMeeting>(services.meeting, record.id, transcription, frames,
                                                           plan.ownNames, std::move(writer), std::move(schedule));
        const auto session = std::make_shared<TranscribedLiveSession>(transcription, meeting);
        {
            std::lock_guard lock(made->mutex);
            std::erase_if(made->sessions, [](const auto& entry) { return entry.second.expired(); });
            made->sessions[session.get()] = session;
        }
        return RecordingProcessor::LiveWork{liveTranscript(transcription), liveMeetingNotes(meeting, frames), session};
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
