#include "OrvelCore/Capture/CaptureViewTexts.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {

ProblemBannerText problemBannerText(RecordingPermissionProblem problem) {
    switch (problem) {
    case RecordingPermissionProblem::screenRecording:
        return {localized("Tovrin can’t record the screen"),
                localized("No X11 display is reachable. Start Tovrin in a desktop session."), localized("Fix…")};
    case RecordingPermissionProblem::microphone:
        return {localized("Tovrin can’t use the microphone"), localized("No microphone is reachable through PulseAudio."),
                localized("Fix…")};
    }
    return {};
}

std::string sourceEndedText(const std::string& source) { return localizedFormat("Ended when %@ closed", {source}); }

std::string partialRecordingTitle() { return localized("Part of this recording is missing"); }

std::vector<PartialRecordingLine> partialRecordingLines(const std::vector<CaptureIssue>& issues) {
    std::vector<CaptureIssue> ordered = issues;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CaptureIssue& a, const CaptureIssue& b) { return a.time < b.time; });
    std::vector<PartialRecordingLine> lines;
    for (const CaptureIssue& issue : ordered) {
        const std::string at = clockText(issue.time);
        std::string text;
        switch (issue.kind) {
        case CaptureIssue::Kind::sourceLost: text = localizedFormat("The recorded source went away at %@", {at}); break;
        case CaptureIssue::Kind::videoStalled: text = localizedFormat("The picture stopped at %@", {at}); break;
        case CaptureIssue::Kind::audioStalled: text = localizedFormat("The sound stopped at %@", {at}); break;
        case CaptureIssue::Kind::captureStopped: text = localizedFormat("The capture stopped at %@", {at}); break;
        case CaptureIssue::Kind::recovered:
            if (issue.detail == CaptureIssue::diskFullAtStop) {
                lines.push_back({localized("Recovered: the disk was full when the recording ended, so its record could "
                                           "not be saved"),
                                 std::nullopt});
                continue;
            }
            text = localized("Recovered after a crash");
            break;
        }
        std::optional<std::string> detail;
        if (issue.detail && !issue.detail->empty()) detail = issue.detail;
        lines.push_back({std::move(text), std::move(detail)});
    }
    return lines;
}

} // namespace tovrin
