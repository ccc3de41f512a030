#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Processing/LiveMeetingNotes.hpp"
#include "OrvelCore/SettingsFile/Settings.hpp"

namespace tovrin {

// The last stage of a recording's job, as the post-recording queue drives it: whether notes
// can be written at all, the screen text read beside the transcript stage, and the stage
// itself, which writes summary.md and the notes fields of the record. Main thread.
class NotesStage {
public:
    // The screen text of a recording, read while the transcript is made.
    class VisualContext {
    public:
        virtual ~VisualContext() = default;
        virtual void cancel() = 0;
    };

    // What the stage asks of the queue while it runs.
    struct Host {
        std::function<void(RecordingInfo record)> save;                    // keeps the views' edits
        std::function<void(const std::string& id)> markFinalReviewStarted; // throws when it cannot
        std::function<void(const RecordingInfo& record)> summaryReady;
        std::function<bool()> cancelled;
    };

    struct Job {
        RecordingInfo record; // with `summary` running, saved
        std::string transcriptText;
        Settings settings;
        bool summaryExisted = false;
        std::shared_ptr<VisualContext> visual; // none for recordings without screen text
        std::shared_ptr<LiveMeetingNotes> meeting;
    };

    virtual ~NotesStage() = default;

    // An engine is chosen and, with the hosted AI first, the account holds a session.
    virtual bool canWrite(const Settings& settings) = 0;
    // Why `canWrite` is false: one of the record's summary failure codes and, where the chosen
    // engine cannot be used, the sentence (an English text key) that says what to do.
    struct Unavailable {
        std::string_view code;
        std::string reason;
    };
    virtual Unavailable unavailable(const Settings& settings) = 0;
    virtual std::shared_ptr<VisualContext> startVisualContext(const std::filesystem::path& media,
                                                              const std::filesystem::path& cache) = 0;
    // Writes the notes; the completion runs once, on the main queue, when the stage is over.
    virtual void run(Job job, Host host, Completion<void> completion) = 0;
};

} // namespace tovrin
