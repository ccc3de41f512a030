#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Recordings/RecordingMenus.hpp"

namespace tovrin {

class RecordingDetail;

// The actions of the detail screen's share button and More menu: which entries show, which
// are enabled, and the copies, exports and links it makes itself.
namespace DetailActions {

RecordingMenus::Facts menuFacts(const RecordingDetail& detail);

// What decides whether an entry can run now.
struct Availability {
    bool notes = false;       // the notes text exists
    bool transcript = false;  // the transcript text exists
    bool saving = false;      // the recording is still being saved
    bool ownRecord = false;   // an own recording with its record is open
    bool transcriptDone = false;
    bool processing = false;  // a processing step is under way
    bool evidenceExporting = false;
    bool evidenceItems = false; // the notes have timed items to make cards of
    bool operator==(const Availability&) const = default;
};
Availability availability(const RecordingDetail& detail, bool evidenceExporting, bool evidenceItems);
bool isDisabled(const RecordingMenuItem& item, const Availability& available);

// The More menu of an own recording, in its four sections; empty for a team recording.
std::vector<std::vector<RecordingMenuItem>> moreMenu(const RecordingMenus::Facts& facts);

// The link teammates open a shared recording with: the user's own member slug, "/" and the
// recording id, and "team=1".
std::string teamLink(std::string_view memberSlug, std::string_view id);

// A file name made of a title: path and line-break characters become spaces, at most 60
// characters, "Recording" when nothing is left, then the extension (".md").
std::string exportName(std::string_view title, std::string_view extension);

// Copies `source` to `target` through a staging name renamed over it, so a failed copy keeps
// what was there. Refuses the source itself as the target. Returns a message for the user
// when nothing was exported.
std::optional<std::string> exportFile(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace DetailActions
} // namespace tovrin
