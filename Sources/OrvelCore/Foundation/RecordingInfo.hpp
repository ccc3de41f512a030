#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/CaptureIssue.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/RecordingWriter.hpp"

namespace tovrin {

class UserDefaults;

// The record of one recording, kept as "recording.json" in the recording's folder. Every
// key is optional when read (a missing or null key keeps the field's default); a key of the
// wrong type makes the whole file unreadable, which counts as no record. Keys this version
// does not know are carried through a save unchanged.
struct RecordingInfo {
    enum class Kind { screen, audio, voiceNote };
    enum class Stage { pending, running, done, failed, skipped };

    // One task sent from the recording to a task system.
    struct SentTask {
        std::string target;                  // the destination's name, such as "Linear"
        std::string title;                   // what the destination called the task it made
        std::optional<std::string> url;      // link to the created task
        std::optional<std::string> targetID; // identifier of the destination, such as a server id
        std::optional<std::string> kind;     // raw value of the notes section the task came from
        std::optional<double> time;          // seconds into the recording of the task's moment

        static SentTask fromJson(const Json& object);
        Json toJson() const;
        bool operator==(const SentTask&) const = default;
    };

    using SentTasks = std::map<std::string, std::vector<SentTask>>; // task key → sent, in order

    std::string id; // the name of the recording's folder
    Date createdAt{};
    Kind kind = Kind::screen;
    std::string videoFile; // the media file's name in the folder; empty when none is kept
    double duration = 0;   // seconds; 0 until measured
    int width = 0;
    int height = 0;
    std::int64_t bytes = 0;
    bool hasMicrophone = false;
    bool hasSystemAudio = false;
    std::string title; // empty when unset
    std::optional<std::string> originalMeetingTitle;
    std::optional<Json> meetingIdentity; // the people of the meeting, kept as it was read
    Stage transcript = Stage::pending;
    Stage summary = Stage::pending;
    Stage upload = Stage::pending;
    std::optional<std::string> uploadTarget;
    // The member folder and the index entry the recording was uploaded and shared under, kept
    // so that a renamed member goes on updating and unsharing the same objects.
    std::optional<std::string> uploadFolder;
    std::optional<std::string> sharedEntryKey;
    std::optional<std::string> author;
    std::optional<std::string> language;
    std::optional<std::string> summaryEngine; // "included", "claude" or "codex"
    std::optional<std::string> summaryModel;
    std::optional<std::string> summaryFailure;     // a sentence for the user
    std::optional<std::string> summaryFailureCode; // "output_limit", "review_interrupted", ...
    std::optional<bool> finalReviewStarted;
    std::optional<std::string> transcriptModel; // the model that made the transcript
    std::optional<std::string> improvesWith;    // the model whose transcript is still to replace it
    std::optional<std::string> source;          // the application or address recorded from
    std::optional<std::string> sourceBundleID;
    std::optional<std::string> meeting;   // the meeting application's name
    std::optional<std::string> template_; // key "template": raw value of the chosen note template
    bool partial = false;                 // the capture is incomplete
    std::vector<CaptureIssue> issues;
    std::optional<std::string> endedWith;  // the source whose closing ended the recording
    bool writing = false;                  // still being written: lists leave the record out
    std::optional<RecordingWriter> writer; // while `writing`: the process that writes it
    bool shared = false;
    bool shareHintDismissed = false;
    std::vector<std::string> doneChanges; // task keys
    SentTasks sentTasks;
    // A voice note of words dictated into a password field: its words stay in "transcript.md"
    // only, are never shown, searched or given to an engine, and are copied as concealed.
    bool secureField = false;
    Json otherFields = Json::object(); // keys of a newer version, by key

    // Throws DecodingError naming the key that was wrong.
    static RecordingInfo fromJson(const Json& object);
    static RecordingInfo decode(std::string_view text);
    Json toJson() const;
    // The bytes of recording.json: pretty-printed, sorted keys, ISO 8601 dates.
    std::string encoded() const;

    // The title shown for the recording, never empty.
    std::string displayTitle() const;

    // "audio/mp4" for audio recordings and voice notes, "video/mp4" otherwise.
    std::string_view mediaContentType() const;

    // Copies into this record, about to be saved, what views may have changed in the stored
    // copy meanwhile: a non-empty title, the meeting title and identity when set, the shared
    // flag, the done tasks, the template, the dismissed share hint and the password-field mark.
    void keepEdits(const RecordingInfo& stored);

    // Records a sent task under `taskKey`, first dropping earlier entries for the same
    // destination and the same moment.
    void addSentTask(const std::string& taskKey, SentTask task);

    // "Tovrin yyyy-MM-dd HH.mm.ss" in local time, ".mp4" for screen recordings and ".m4a"
    // for the other kinds.
    static std::string defaultMediaName(Date date, Kind kind);

    // Sent tasks of team recordings, kept in the user defaults under "handoff.sent.team" as
    // {recording key: {task key: [sent task]}}; a team recording's key is the sharer's member
    // slug, "/" and the recording id.
    static constexpr std::string_view teamSentTasksKey = "handoff.sent.team";
    static void addTeamSentTask(const std::string& recordingKey,
                                const std::vector<std::pair<std::string, SentTask>>& tasks, UserDefaults& defaults);
    static SentTasks teamSentTasks(const std::string& recordingKey, const UserDefaults& defaults);

    bool operator==(const RecordingInfo&) const = default;
};

template <>
struct RawValues<RecordingInfo::Kind> {
    static constexpr std::array cases{
        std::pair{RecordingInfo::Kind::screen, std::string_view("screen")},
        std::pair{RecordingInfo::Kind::audio, std::string_view("audio")},
        std::pair{RecordingInfo::Kind::voiceNote, std::string_view("voiceNote")},
    };
};

template <>
struct RawValues<RecordingInfo::Stage> {
    static constexpr std::array cases{
        std::pair{RecordingInfo::Stage::pending, std::string_view("pending")},
        std::pair{RecordingInfo::Stage::running, std::string_view("running")},
        std::pair{RecordingInfo::Stage::done, std::string_view("done")},
        std::pair{RecordingInfo::Stage::failed, std::string_view("failed")},
        std::pair{RecordingInfo::Stage::skipped, std::string_view("skipped")},
    };
};

} // namespace tovrin
