#pragma once

#include <optional>

#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// The microphone health of a running recording, in this order: no verdict yet, sound is
// coming in, nothing but quiet for a long time, no audio at all.
enum class AudioHealth { waiting, ok, silent, noSignal };

template <>
struct RawValues<AudioHealth> {
    static constexpr std::array cases{
        std::pair{AudioHealth::waiting, std::string_view("waiting")},
        std::pair{AudioHealth::ok, std::string_view("ok")},
        std::pair{AudioHealth::silent, std::string_view("silent")},
        std::pair{AudioHealth::noSignal, std::string_view("noSignal")},
    };
};

// The health from the seconds since the last microphone buffer and since the last voice
// (each absent before the first) and the seconds since the recording started: no buffer
// yet is `waiting` for 2 s, then `noSignal`; a last buffer older than 2 s is `noSignal`; no
// voice for more than 20 s (counted from the start when none was heard) is `silent`.
AudioHealth assessAudioHealth(std::optional<double> sinceBuffer, std::optional<double> sinceVoice, double elapsed);

} // namespace tovrin
