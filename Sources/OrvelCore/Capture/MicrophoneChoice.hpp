#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Capture/MicrophoneArming.hpp"
#include "OrvelCore/Capture/MicrophoneHealth.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Platform/AudioDevices.hpp"

namespace tovrin {

// Which microphone a recording or a dictation opens: the chosen one while it is connected
// and gives sound, else the system default, and which texts tell the user about a fallback.
namespace MicrophoneChoice {

// A capture device as the choice sees it.
struct Mic {
    std::string uid;
    std::string name;
    AudioDeviceID id = 0;
    MicrophoneArming::Kind kind = MicrophoneArming::Kind::other;
    bool isDefault = false; // the system's default input now
    bool operator==(const Mic&) const = default;
};

struct Pick {
    enum class Reason {
        fallback,      // the wanted device was passed over; `passedOver` says which and why
        chosen,        // the device the user chose
        systemDefault, // no device was chosen: the system default
    };
    enum class Why { silent, disconnected };
    struct PassedOver {
        std::string uid;
        std::string name;
        Why why = Why::disconnected;
        bool operator==(const PassedOver&) const = default;
    };

    std::string uid;
    std::string name;
    Reason reason = Reason::systemDefault;
    std::optional<PassedOver> passedOver; // set for a fallback only

    // The log text; equal for equal picks, so each distinct fallback is told once.
    std::string logLine() const;
    bool operator==(const Pick&) const = default;
};

// How long a silent record counts: a dictation avoids a microphone noted silent at any time
// in this run, a recording only one noted in the last 600 s.
enum class Mode { recording, dictation };

// The pick for the chosen uid (none: the system default) among `mics`; none when there is no
// microphone at all. A chosen device that is missing or noted silent in `health` falls back
// to the system default, or to the first other device that is not silent. The names of
// `mics` are remembered in `health`.
std::optional<Pick> pick(const std::optional<std::string>& chosenUID, const std::vector<Mic>& mics, Mode mode,
                         MicrophoneHealth& health, Date now = std::chrono::system_clock::now());

// For a fallback, the title and the body that tell the user; none for any other pick.
std::optional<std::pair<std::string, std::string>> fallbackText(const Pick& pick);

} // namespace MicrophoneChoice
} // namespace tovrin
