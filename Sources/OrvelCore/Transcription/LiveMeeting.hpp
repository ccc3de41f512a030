#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Transcription/AudioTimeline.hpp"
#include "OrvelCore/Transcription/LiveCallFrames.hpp"
#include "OrvelCore/Transcription/LiveNotesSchedule.hpp"
#include "OrvelCore/Transcription/LiveSpeakers.hpp"
#include "OrvelCore/Transcription/RecordingTranscript.hpp"

namespace tovrin {

// The live state of one meeting being recorded with live transcription: the turns of the live
// transcript with their speakers, who is talking now but not yet transcribed, and notes written
// in passes on a schedule. Main thread only; observers connect to `changed`.
class LiveMeeting {
public:
    // What the meeting reads of its live transcription (safe from any thread).
    class Session {
    public:
        virtual ~Session() = default;
        virtual std::vector<RecordingTranscript::Segment> segments() const = 0;
        virtual double committedEnd() const = 0;
        virtual const AudioTimeline& timeline() const = 0;
        virtual void setEager(bool eager) = 0;
    };

    // Writes notes: (notes so far, the new lines with speakers, the time the notes so far go up
    // to) → the new notes, or nothing; the completion runs once, on the main queue.
    using Writer = std::function<void(std::optional<std::string> notesSoFar, RecordingTranscript transcript,
                                      double notedUpTo, Completion<std::optional<std::string>> completion)>;

    struct Services {
        MainQueue& mainQueue;
        Clock& clock;
    };

    struct Outcome {
        std::string notes;
        double notedUpTo = 0;
        std::vector<RecordingTranscript::Segment> segments; // with speaker labels
        bool operator==(const Outcome&) const = default;
    };

    // A schedule is used only together with a writer.
    LiveMeeting(Services services, std::string id, std::shared_ptr<Session> session,
                std::shared_ptr<LiveCallFrames> frames, std::vector<std::string> user, Writer writer = {},
                std::optional<LiveNotesSchedule> schedule = std::nullopt);
    ~LiveMeeting();
    LiveMeeting(const LiveMeeting&) = delete;
    LiveMeeting& operator=(const LiveMeeting&) = delete;

    const std::string& id() const { return m_id; }
    const std::vector<LiveTurn>& turns() const { return m_turns; }
    const std::optional<LiveSpeakers::Who>& pending() const { return m_pending; }
    int notesRuns() const { return m_notesRuns; }
    const std::optional<std::string>& notes() const { return m_notes; }
    const std::optional<LiveNotesSchedule>& schedule() const { return m_schedule; }
    bool isCancelled() const { return m_cancelled; }
    Signal<> changed;

    // The live transcript panel is shown: windows come more often while it is.
    bool watching() const { return m_watching; }
    void setWatching(bool watching);

    // Called on every tick while recording: `elapsed` is the recording's age, `now` the uptime,
    // both in seconds.
    void refresh(double elapsed, double now);

    // Ends the meeting: a pass in flight gets `timeout` seconds, then its result is dropped.
    // The outcome is the latest notes, when a pass returned any, with the labelled segments.
    void finish(double timeout, Completion<std::optional<Outcome>> completion);
    // Ends the meeting without a result.
    void stop();

    // Sets the published state at once (the design snapshots' sample states).
    void showSample(std::vector<LiveTurn> turns, std::optional<LiveSpeakers::Who> pending, int notesRuns);

private:
    struct Pass {
        bool cancelled = false;
        bool ended = false;
        std::function<void()> onEnd;
    };

    void writeNotesIfDue(double elapsed, double upTo, double now);
    void notesCameBack(const std::shared_ptr<Pass>& pass, std::optional<std::string> notes, double upTo,
                       double startedAt);
    RecordingTranscript attributedTranscript() const;
    std::optional<std::string> ownLabel() const;
    bool soundIn(const std::vector<float>& microphone, const std::vector<float>& system, double from, double to) const;
    double uptimeSeconds() const;
    void end();

    Services m_services;
    std::string m_id;
    std::shared_ptr<Session> m_session;
    std::shared_ptr<LiveCallFrames> m_frames;
    std::vector<std::string> m_user;
    std::vector<LiveTurn> m_turns;
    std::optional<LiveSpeakers::Who> m_pending;
    int m_notesRuns = 0;
    bool m_watching = false;
    std::vector<RecordingTranscript::Segment> m_segments;
    std::vector<LiveSpeakers::Who> m_who;
    std::optional<LiveNotesSchedule> m_schedule;
    Writer m_writer;
    std::shared_ptr<Pass> m_run;
    std::optional<std::string> m_notes;
    bool m_cancelled = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tovrin
