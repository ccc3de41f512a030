#pragma once

#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// The missing permission that stops recordings, in this order.
enum class RecordingPermissionProblem { screenRecording, microphone };

template <>
struct RawValues<RecordingPermissionProblem> {
    static constexpr std::array cases{
        std::pair{RecordingPermissionProblem::screenRecording, std::string_view("screenRecording")},
        std::pair{RecordingPermissionProblem::microphone, std::string_view("microphone")},
    };
};

} // namespace tovrin
