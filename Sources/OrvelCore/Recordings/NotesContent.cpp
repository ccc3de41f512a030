#include "OrvelCore/Recordings/NotesContent.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {

namespace {

using Kind = SummaryDocument::Kind;

bool isCounted(Kind kind) {
    switch (kind) {
    case Kind::tasks:
    case Kind::bugs:
    case Kind::decisions:
    case Kind::steps:
    case Kind::questions: return true;
    case Kind::summary:
    case Kind::notes:
    case Kind::topic:
    case Kind::other: return false;
    }
    return false;
}

} // namespace

bool hasRealItems(const SummaryDocument::Section& section) {
    return std::any_of(section.items.begin(), section.items.end(),
                       [](const SummaryDocument::Item& item) { return !SummaryDocument::isPlaceholder(item.text); });
}

bool hasCardContent(const std::vector<SummaryDocument::Section>& sections) {
    for (const auto& section : sections) {
        if (isCounted(section.effectiveKind()) && hasRealItems(section)) return true;
    }
    const bool anyMarked =
        std::any_of(sections.begin(), sections.end(), [](const auto& section) { return section.marker.has_value(); });
    return !anyMarked && !SummaryDocument::taskSections(sections).empty();
}

std::optional<std::string> sentTasksLabel(const std::vector<RecordingInfo::SentTask>& sent) {
    if (sent.empty()) return std::nullopt;
    std::string joined;
    for (const auto& task : sent) {
        if (!joined.empty()) joined += ", ";
        joined += task.target;
        // An empty key would leave a dangling separator: the destination alone says it all.
        if (!task.title.empty() && Unicode::characterCount(task.title) <= 16 && task.title.find(' ') == std::string::npos)
            joined += " \u00B7 " + task.title;
    }
    return localizedFormat("In %@", {joined});
}

} // namespace tovrin
