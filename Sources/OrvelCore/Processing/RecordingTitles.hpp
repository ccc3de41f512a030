#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"

namespace tovrin {

// What a recording is called and how its notes are headed: whether a calendar meeting gives
// its title to a recording of a call, whether the notes engine's title becomes the record's,
// and the display title as the first heading of a meeting's or a call's notes. Pure.
namespace RecordingTitles {

// A calendar meeting as the meeting rule reads it.
struct Meeting {
    std::string title;
    Date start{};
    Date end{};
    std::optional<std::string> joinService; // the web meeting service of its join link ("Zoom", "Teams", ...)
};

// The text folded without case and accents, its runs of white space and line breaks made one
// space, and trimmed.
std::string folded(std::string_view text);

// One of the eight folded titles that never name a recording ("meeting", "zoom meeting", ...).
bool isGeneric(std::string_view foldedTitle);

// Whether a source identifier belongs to a call application.
bool isCallApp(const std::optional<std::string>& bundleID);

// Whether `meeting` names a recording that starts `at` in the call app `app`, whose window
// titles (folded) are `titles`: under way at that moment, a specific title of more than five
// characters, joined through that same service, and shown in one of the windows.
bool namesRecording(const Meeting& meeting, Date at, std::string_view app, const std::vector<std::string>& titles);

// The record with the engine's title, when it has no title of its own, no meeting title or
// meeting, and does not come from a call application.
RecordingInfo applyingEngineTitle(const RecordingInfo& record, const std::string& engineTitle);

// For a meeting or a call, the notes with their first "# " heading replaced by the display
// title on one line (or that heading put first); other notes come back unchanged.
std::string retitledNotes(const RecordingInfo& record, std::string_view notes);

} // namespace RecordingTitles
} // namespace tovrin
