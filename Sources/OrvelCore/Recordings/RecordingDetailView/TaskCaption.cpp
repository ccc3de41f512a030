#include "OrvelCore/Recordings/RecordingDetailView/TaskCaption.hpp"

#include <vector>

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string result;
    for (const std::string& part : parts) {
        if (!result.empty()) result += separator;
        result += part;
    }
    return result;
}

} // namespace

std::optional<TaskCaption> TaskCaption::of(const std::optional<std::string>& owner, const std::optional<std::string>& due,
                                           const std::optional<std::string>& sent) {
    std::vector<std::string> shown;
    std::vector<std::string> spoken;
    if (owner) {
        shown.push_back(*owner);
        spoken.push_back(localizedFormat("Owner: %@", {*owner}));
    }
    if (due) {
        shown.push_back(localizedFormat("by %@", {*due}));
        spoken.push_back(localizedFormat("Due: %@", {*due}));
    }
    if (sent) {
        shown.push_back(*sent);
        spoken.push_back(*sent);
    }
    if (shown.empty()) return std::nullopt;
    return TaskCaption{joined(shown, " · "), joined(spoken, ", ")};
}

} // namespace tovrin
