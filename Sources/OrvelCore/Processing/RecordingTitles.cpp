#include "OrvelCore/Processing/RecordingTitles.hpp"

#include <algorithm>
#include <array>

#include "OrvelCore/Foundation/CallApplications.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin::RecordingTitles {
namespace {

constexpr std::array<std::string_view, 8> genericTitles{"meeting",         "reunion",          "llamada",
                                                        "microsoft teams", "google meet",      "zoom meeting",
                                                        "untitled event",  "evento sin titulo"};
constexpr std::size_t shortestTitle = 5; // characters; a title must be longer

} // namespace

std::string folded(std::string_view text) {
    return Unicode::joined(Unicode::words(Unicode::folded(text)), " ");
}

bool isGeneric(std::string_view foldedTitle) {
    return std::find(genericTitles.begin(), genericTitles.end(), foldedTitle) != genericTitles.end();
}

bool isCallApp(const std::optional<std::string>& bundleID) {
    return bundleID && CallApplications::isCallApp(*bundleID);
}

bool namesRecording(const Meeting& meeting, Date at, std::string_view app, const std::vector<std::string>& titles) {
    if (!(meeting.start <= at && meeting.end > at)) return false;
    const std::string title = folded(meeting.title);
    if (Unicode::characterCount(title) <= shortestTitle || isGeneric(title)) return false;
    if (!meeting.joinService || *meeting.joinService != app) return false;
    return std::any_of(titles.begin(), titles.end(),
                       [&](const std::string& window) { return window.find(title) != std::string::npos; });
}

RecordingInfo applyingEngineTitle(const RecordingInfo& record, const std::string& engineTitle) {
    if (!record.title.empty() || record.originalMeetingTitle || record.meeting || isCallApp(record.sourceBundleID) ||
        engineTitle.empty())
        return record;
    RecordingInfo titled = record;
    titled.title = engineTitle;
    return titled;
}

std::string retitledNotes(const RecordingInfo& record, std::string_view notes) {
    if (!record.originalMeetingTitle && !record.meeting && !isCallApp(record.sourceBundleID)) return std::string(notes);
    const std::string heading = "# " + Unicode::joined(Unicode::splitLines(record.displayTitle()), " ");
    std::vector<std::string> lines = Unicode::split(notes, "\n");
    const auto first =
        std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("# ", 0) == 0; });
    if (first != lines.end()) {
        *first = heading;
    } else {
        lines.insert(lines.begin(), heading);
    }
    return Unicode::joined(lines, "\n");
}

} // namespace tovrin::RecordingTitles
