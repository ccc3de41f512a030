#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Transcription/TranscriberTimings.hpp"

namespace tovrin {

// What a dictation decode returns.
struct Transcript {
    std::string text;
    std::optional<TranscriberTimings> timings;

    bool operator==(const Transcript&) const = default;
};

} // namespace tovrin
