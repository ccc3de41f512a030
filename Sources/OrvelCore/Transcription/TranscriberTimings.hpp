#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tovrin {

// How long each stage of a decode took (seconds) and how much work it did.
struct TranscriberTimings {
    double audioSeconds = 0;
    double preprocessing = 0;
    double languageDetection = 0; // 0 when no detection ran
    double encoder = 0;
    double decoder = 0;
    double postprocessing = 0;
    double total = 0;
    std::optional<std::string> language; // absent when the model's default was used
    std::int64_t windows = 0;
    std::int64_t tokens = 0;
    std::int64_t fallbacks = 0;

    static TranscriberTimings zero() { return {}; }

    bool operator==(const TranscriberTimings&) const = default;
};

} // namespace tovrin
