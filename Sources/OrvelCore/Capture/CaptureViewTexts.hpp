#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Capture/RecordingPermissionProblem.hpp"
#include "OrvelCore/Foundation/CaptureIssue.hpp"

namespace tovrin {

// What the capture views say, in the interface's language.

// The banner of a problem that blocks recording: what is wrong, what the desktop needs,
// and its fix button.
struct ProblemBannerText {
    std::string title;
    std::string message;
    std::string fix;
};
ProblemBannerText problemBannerText(RecordingPermissionProblem problem);

// "Ended when Firefox closed".
std::string sourceEndedText(const std::string& source);

// The note of a partial recording: its title and one line per problem, in time order,
// each with its detail when it has one.
struct PartialRecordingLine {
    std::string text;
    std::optional<std::string> detail;
    bool operator==(const PartialRecordingLine&) const = default;
};
std::string partialRecordingTitle();
std::vector<PartialRecordingLine> partialRecordingLines(const std::vector<CaptureIssue>& issues);

} // namespace tovrin
