#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"

namespace tovrin {

// What the detail view shows while a recording is saved, transcribed and summarized: the three
// steps with their marks, and the note over a quick transcript. Texts are localized.
struct LiveStepsContent {
    struct Row {
        enum class Mark { done, current, upcoming };
        Mark mark = Mark::upcoming;
        std::string label;
        bool current = false; // drawn in the primary ink, with the running time
        bool operator==(const Row&) const = default;
    };

    std::vector<Row> rows;             // every step, or only the current one when compact
    std::optional<std::string> ticker; // the live text under the current step (full form only)

    static LiveStepsContent make(RecordingLive::Step current, bool compact, bool provisional,
                                 std::optional<std::string> ticker);

    // The time the current step has run, "1:15"; a start in the future counts as now.
    static std::string runningTime(Date since, Date now);
};

// The note over a quick transcript while the accurate one is made.
inline constexpr const char* improvingNoteText = "Quick transcript · a more accurate one is on its way";

// How long the speech model's preparation still takes, "about 2 min left": nothing in its first
// 5 s or once the expected time (the last preparation's, else 180 s) has passed.
std::optional<std::string> preparingLeftText(const RecordingLive::Preparation& preparing, Date now);

// The note in place of a transcript or notes that a stage has not given (yet).
struct StageNoteContent {
    enum class Kind { summary, transcript };
    enum class Form {
        text,      // one line in the ink
        secondary, // one line in the secondary ink
        running,   // a progress mark and the line
        failure,   // a title with a redo button, and for notes a detail line
    };

    Form form = Form::text;
    std::string text; // the line, or the failure's title
    std::optional<std::string> button;
    std::optional<std::string> detail;
    // A second button, to the settings where another notes engine is chosen or an agent is
    // signed in, for notes that no engine could write.
    std::optional<std::string> settingsButton;

    static StageNoteContent make(RecordingInfo::Stage stage, Kind kind, bool hasMicrophone, bool remote,
                                 const std::optional<std::string>& failure,
                                 const std::optional<std::string>& failureCode);
    // The line in place of a text that is there but over the limit its readers keep.
    static StageNoteContent tooLong(Kind kind);
    bool operator==(const StageNoteContent&) const = default;

    // The failure codes of notes that no engine could write for a reason the user fixes in the
    // settings: the chosen engine is not available, or an agent is missing or signed out.
    static bool isEngineCode(const std::optional<std::string>& failureCode);
};

} // namespace tovrin
