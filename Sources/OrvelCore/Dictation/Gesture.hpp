#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

#include "OrvelCore/Dictation/HotkeyEvent.hpp"
#include "OrvelCore/Platform/ModifierFlags.hpp"
#include "OrvelCore/SettingsFile/DictationTrigger.hpp"

namespace tovrin {

// The pure logic of the dictation key: hold to dictate and let go to stop, tap twice quickly
// for hands-free dictation until the next press, and let anything else (a quick tap, the key
// pressed with other keys) do nothing visible. It keeps no timers and touches no system:
// the hotkey monitor feeds it observations with their times (monotonic uptime).
class Gesture {
public:
    using Time = std::chrono::nanoseconds;

    static constexpr Time holdThreshold = std::chrono::milliseconds(280);
    static constexpr Time doublePressWindow = std::chrono::milliseconds(350);

    struct Idle {
        std::optional<Time> lastTap; // release of the last quick tap
        bool operator==(const Idle&) const = default;
    };
    struct Armed {
        Time since; // when the press began
        bool operator==(const Armed&) const = default;
    };
    struct Recording {
        Time since;
        bool fromDoublePress = false;
        bool operator==(const Recording&) const = default;
    };
    struct Ignoring { // the press was abandoned; waiting for the key to come up
        bool operator==(const Ignoring&) const = default;
    };
    struct HandsFree { // dictating hands-free; the key is up
        bool operator==(const HandsFree&) const = default;
    };
    struct Stopping { // hands-free ended by a press; waiting for that key to come up
        bool operator==(const Stopping&) const = default;
    };
    using Phase = std::variant<Idle, Armed, Recording, Ignoring, HandsFree, Stopping>;

    enum class Input {
        down,           // the trigger went down with no other modifier
        downWithOthers, // the trigger went down while another modifier is held
        up,             // the trigger came up
        otherModifier,  // another modifier changed while the trigger is held
        otherKey,       // a non-modifier key was typed while the trigger is held
        tick,           // a poll while held
    };

    Phase phase = Idle{};
    bool allowsHandsFree = true;

    // The input of one modifier-change event (its key code and flags) for the trigger; `held`
    // tells whether the phase counts the trigger as held. None when the event is not about it.
    static std::optional<Input> classify(std::uint16_t keyCode, ModifierFlags::Mask flags,
                                         const DictationTrigger& trigger, bool held);

    // Moves the phase and reports what the dictation controller should hear, if anything.
    std::optional<HotkeyEvent> handle(Input input, Time now);

    // True in armed, recording, ignoring and stopping.
    bool isHeld() const;
    bool isArmedOrRecording() const;
    // Armed, recording or hands-free: a reset from outside must report a cancel.
    bool isActive() const;

    // Back to idle with no last tap.
    void reset() { phase = Idle{}; }
};

} // namespace tovrin
