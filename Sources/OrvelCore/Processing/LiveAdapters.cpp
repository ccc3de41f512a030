// The live transcription and the live meeting of the transcription area, seen through the
// queue's two small interfaces.
#include "OrvelCore/Processing/LiveMeetingNotes.hpp"
#include "OrvelCore/Processing/LiveTranscript.hpp"
#include "OrvelCore/Transcription/LiveMeeting.hpp"
#include "OrvelCore/Transcription/LiveTranscription.hpp"

namespace tovrin {
namespace {

class LiveTranscriptionTranscript final : public LiveTranscript {
public:
    explicit LiveTranscriptionTranscript(std::shared_ptr<LiveTranscription> transcription)
        : m_transcription(std::move(transcription)) {}

    bool usesWhisper() const override { return m_transcription->usesWhisper(); }
    std::string engineName() const override { return m_transcription->engineName(); }
    int windows() const override { return m_transcription->windows(); }
    double decodeSeconds() const override { return m_transcription->decodeSeconds(); }
    std::vector<RecordingTranscript::Segment> segments() const override { return m_transcription->segments(); }
    void finish(Completion<RecordingTranscript> completion) override { m_transcription->finish(std::move(completion)); }
    void cancel() override { m_transcription->cancel(); }

private:
    std::shared_ptr<LiveTranscription> m_transcription;
};

class LiveMeetingAdapter final : public LiveMeetingNotes {
public:
    LiveMeetingAdapter(std::shared_ptr<LiveMeeting> meeting, std::shared_ptr<LiveCallFrames> frames)
        : m_meeting(std::move(meeting))
        , m_frames(std::move(frames)) {}

    std::optional<std::string> notes() const override { return m_meeting->notes(); }
    std::shared_ptr<LiveCallFrames> frames() const override { return m_frames; }
    void finishNotes(Completion<std::optional<Notes>> completion) override {
        // The meeting lives until its answer is in.
        m_meeting->finish(0, [meeting = m_meeting,
                              completion = std::move(completion)](Result<std::optional<LiveMeeting::Outcome>> outcome) {
            std::optional<Notes> notes;
            if (outcome.ok() && outcome.value() && outcome.value()->notedUpTo > 0)
                notes = Notes{outcome.value()->notes, outcome.value()->notedUpTo};
            completion(Result<std::optional<Notes>>::success(std::move(notes)));
        });
    }
    void stop() override { m_meeting->stop(); }

private:
    std::shared_ptr<LiveMeeting> m_meeting;
    std::shared_ptr<LiveCallFrames> m_frames;
};

} // namespace

std::shared_ptr<LiveTranscript> liveTranscript(std::shared_ptr<LiveTranscription> transcription) {
    return std::make_shared<LiveTranscriptionTranscript>(std::move(transcription));
}

std::shared_ptr<LiveMeetingNotes> liveMeetingNotes(std::shared_ptr<LiveMeeting> meeting,
                                                   std::shared_ptr<LiveCallFrames> frames) {
    return std::make_shared<LiveMeetingAdapter>(std::move(meeting), std::move(frames));
}

} // namespace tovrin
