#include "OrvelCore/Processing/LiveWorkStarter.hpp"

#include "OrvelCore/Processing/MeetingFrames.hpp"

namespace tovrin::LiveWorkStarter {

LiveCallFrames::TileReader tileReader(TextRecognizer& recognizer) {
    return [state = std::make_shared<MeetingFrames::Reader>(), &recognizer](const MediaReader::Picture& picture,
                                                                           double time) {
        return state->read(picture, time, recognizer);
    };
}

std::optional<Started> startParts(const Services& services, const RecordingInfo& record,
                                  const RecordingProcessor::LivePlan& plan,
                                  std::function<void(RecordingProcessor::Segments)> onSegments) {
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

    const auto frames =
        plan.readCallFrames
            ? std::make_shared<LiveCallFrames>(services.recognizer ? tileReader(*services.recognizer)
                                                                   : LiveCallFrames::TileReader{})
            : nullptr;
    LiveMeeting::Writer writer;
    std::optional<LiveNotesSchedule> schedule;
    if (plan.liveNotes && services.writer) {
        const Settings& settings = services.settings.current();
        writer = services.writer(record, settings.recording, settings.team);
        schedule = plan.schedule;
    }
    const auto meeting = std::make_shared<LiveMeeting>(services.meeting, record.id, transcription, frames,
                                                       plan.ownNames, std::move(writer), std::move(schedule));
    return Started{transcription, meeting, frames};
}

Start make(Services services) {
    return [services](const RecordingInfo& record, const RecordingProcessor::LivePlan& plan,
                      std::function<void(RecordingProcessor::Segments)> onSegments)
               -> std::optional<RecordingProcessor::LiveWork> {
        auto started = startParts(services, record, plan, std::move(onSegments));
        if (!started) return std::nullopt;
        return RecordingProcessor::LiveWork{liveTranscript(started->transcription),
                                            liveMeetingNotes(started->meeting, started->frames), started->meeting};
    };
}

} // namespace tovrin::LiveWorkStarter
