#pragma once

#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// How dictation capture opens the microphone. On PulseAudio: `hal` opens a record stream at
// each start, `prepared` keeps one open and corked between dictations so the first buffer
// comes sooner, `engine` records through the blocking API on its own thread.
enum class CaptureMode { engine, hal, prepared };

template <>
struct RawValues<CaptureMode> {
    static constexpr std::array cases{
        std::pair{CaptureMode::engine, std::string_view("engine")},
        std::pair{CaptureMode::hal, std::string_view("hal")},
        std::pair{CaptureMode::prepared, std::string_view("prepared")},
    };
};

} // namespace tovrin
