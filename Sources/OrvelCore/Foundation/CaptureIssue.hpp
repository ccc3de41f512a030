#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {

// One problem of a capture, stored with the recording: what happened and when, in seconds
// from the start of the recording.
struct CaptureIssue {
    enum class Kind { sourceLost, videoStalled, audioStalled, captureStopped, recovered };

    Kind kind = Kind::captureStopped;
    double time = 0;
    std::optional<std::string> detail;

    // The detail of a `recovered` issue when the recording had ended but its record could not
    // be saved because the disk was full: what the user reads then is that, not a crash.
    static constexpr std::string_view diskFullAtStop = "disk full at the stop";

    static CaptureIssue fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const CaptureIssue&) const = default;
};

template <>
struct RawValues<CaptureIssue::Kind> {
    static constexpr std::array cases{
        std::pair{CaptureIssue::Kind::sourceLost, std::string_view("sourceLost")},
        std::pair{CaptureIssue::Kind::videoStalled, std::string_view("videoStalled")},
        std::pair{CaptureIssue::Kind::audioStalled, std::string_view("audioStalled")},
        std::pair{CaptureIssue::Kind::captureStopped, std::string_view("captureStopped")},
        std::pair{CaptureIssue::Kind::recovered, std::string_view("recovered")},
    };
};

inline CaptureIssue CaptureIssue::fromJson(const Json& object) {
    CaptureIssue issue;
    json::read(object, "kind", issue.kind);
    json::read(object, "time", issue.time);
    json::read(object, "detail", issue.detail);
    return issue;
}

inline Json CaptureIssue::toJson() const {
    Json object = {{"kind", rawValue(kind)}, {"time", time}};
    if (detail) object["detail"] = *detail;
    return object;
}

} // namespace tovrin
