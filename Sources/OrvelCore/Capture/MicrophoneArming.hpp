#pragma once

#include "OrvelCore/Foundation/RawValues.hpp"
#include "OrvelCore/Platform/AudioDevices.hpp"

namespace tovrin {

namespace MicrophoneArming {

// How a microphone is attached, from the sound server's device properties. Linux has no
// counterpart of the phone-as-microphone transport, so `continuity` is never reported here.
enum class Kind { builtIn, wired, continuity, wireless, composite, other };

Kind kind(const AudioDeviceInfo& device);

} // namespace MicrophoneArming

template <>
struct RawValues<MicrophoneArming::Kind> {
    static constexpr std::array cases{
        std::pair{MicrophoneArming::Kind::builtIn, std::string_view("builtIn")},
        std::pair{MicrophoneArming::Kind::wired, std::string_view("wired")},
        std::pair{MicrophoneArming::Kind::continuity, std::string_view("continuity")},
        std::pair{MicrophoneArming::Kind::wireless, std::string_view("wireless")},
        std::pair{MicrophoneArming::Kind::composite, std::string_view("composite")},
        std::pair{MicrophoneArming::Kind::other, std::string_view("other")},
    };
};

} // namespace tovrin
