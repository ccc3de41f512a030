#include "OrvelCore/Dictation/Gesture.hpp"

#include <array>

namespace tovrin {
namespace {

// The key codes of the nine modifier keys (caps lock is not among them).
constexpr std::array<std::uint16_t, 9> modifierKeyCodes{54, 55, 56, 58, 59, 60, 61, 62, 63};

bool isModifierKeyCode(std::uint16_t keyCode) {
    for (std::uint16_t code : modifierKeyCodes) {
        if (code == keyCode) return true;
    }
    return false;
}

std::optional<Gesture::Input> classifyKey(HotkeyKey key, std::uint16_t keyCode, ModifierFlags::Mask flags, bool held) {
    const ModifierFlags::Mask flag = modifierFlag(key);
    const std::uint16_t code = tovrin::keyCode(key);
    if (!held) {
        if ((flags & flag) == 0) return std::nullopt;
        // The two keys of a pair share a flag: the key code tells which side went down.
        if (key != HotkeyKey::fn && keyCode != code) return std::nullopt;
        const ModifierFlags::Mask others = ModifierFlags::fourModifiers & ~flag;
        return (flags & others) != 0 ? Gesture::Input::downWithOthers : Gesture::Input::down;
    }
    if ((flags & flag) == 0) return Gesture::Input::up;
    // The key itself came up while its twin on the other side still holds the shared flag.
    if (key != HotkeyKey::fn && keyCode == code) return Gesture::Input::up;
    if (keyCode == code) return std::nullopt;
    if (isModifierKeyCode(keyCode)) return Gesture::Input::otherModifier;
    return std::nullopt;
}

std::optional<Gesture::Input> classifyChord(const ModifierChord& chord, ModifierFlags::Mask flags, bool held) {
    const ModifierFlags::Mask mask = chord.modifierFlags();
    const ModifierFlags::Mask active = flags & (ModifierFlags::fourModifiers | ModifierFlags::secondaryFn);
    const bool hasAll = (flags & mask) == mask;
    if (!held) {
        if (!hasAll) return std::nullopt;
        return active == mask ? Gesture::Input::down : Gesture::Input::downWithOthers;
    }
    if (!hasAll) return Gesture::Input::up;
    if (active != mask) return Gesture::Input::otherModifier;
    return std::nullopt;
}

} // namespace

std::optional<Gesture::Input> Gesture::classify(std::uint16_t keyCode, ModifierFlags::Mask flags,
                                                const DictationTrigger& trigger, bool held) {
    if (const HotkeyKey* key = trigger.key()) return classifyKey(*key, keyCode, flags, held);
    if (const ModifierChord* chord = trigger.chord()) return classifyChord(*chord, flags, held);
    // A combination's presses arrive through its global shortcut; modifier events only tell
    // when a modifier outside it joins the hold.
    if (!held) return std::nullopt;
    const ModifierFlags::Mask outside = ModifierFlags::fourModifiers & ~trigger.combo()->modifierFlags();
    if ((flags & outside) != 0) return Input::otherModifier;
    return std::nullopt;
}

bool Gesture::isHeld() const {
    return std::holds_alternative<Armed>(phase) || std::holds_alternative<Recording>(phase) ||
           std::holds_alternative<Ignoring>(phase) || std::holds_alternative<Stopping>(phase);
}

bool Gesture::isArmedOrRecording() const {
    return std::holds_alternative<Armed>(phase) || std::holds_alternative<Recording>(phase);
}

bool Gesture::isActive() const {
    return isArmedOrRecording() || std::holds_alternative<HandsFree>(phase);
}

std::optional<HotkeyEvent> Gesture::handle(Input input, Time now) {
    if (const Idle* idle = std::get_if<Idle>(&phase)) {
        if (input == Input::down) {
            if (allowsHandsFree && idle->lastTap && now - *idle->lastTap <= doublePressWindow) {
                phase = Recording{now, true};
                return HotkeyEvent::pressed;
            }
            phase = Armed{now};
            return HotkeyEvent::armed;
        }
        if (input == Input::downWithOthers) phase = Ignoring{};
        return std::nullopt;
    }
    if (const Armed* armed = std::get_if<Armed>(&phase)) {
        switch (input) {
        case Input::up: {
            const bool quickTap = allowsHandsFree && now - armed->since < holdThreshold;
            phase = Idle{quickTap ? std::optional<Time>(now) : std::nullopt};
            return HotkeyEvent::cancelled;
        }
        case Input::otherModifier:
        case Input::otherKey: phase = Ignoring{}; return HotkeyEvent::cancelled;
        case Input::tick:
            if (now - armed->since < holdThreshold) return std::nullopt;
            phase = Recording{armed->since, false};
            return HotkeyEvent::pressed;
        case Input::down:
        case Input::downWithOthers: return std::nullopt;
        }
        return std::nullopt;
    }
    if (const Recording* recording = std::get_if<Recording>(&phase)) {
        switch (input) {
        case Input::up:
            if (recording->fromDoublePress && now - recording->since < holdThreshold) {
                phase = HandsFree{};
                return HotkeyEvent::locked;
            }
            phase = Idle{};
            return HotkeyEvent::released;
        case Input::otherModifier:
        case Input::otherKey: phase = Ignoring{}; return HotkeyEvent::cancelled;
        case Input::down:
        case Input::downWithOthers:
        case Input::tick: return std::nullopt;
        }
        return std::nullopt;
    }
    if (std::holds_alternative<Ignoring>(phase) || std::holds_alternative<Stopping>(phase)) {
        if (input == Input::up) phase = Idle{};
        return std::nullopt;
    }
    // Hands-free: the next press of the trigger ends it.
    if (input == Input::down || input == Input::downWithOthers) {
        phase = Stopping{};
        return HotkeyEvent::released;
    }
    return std::nullopt;
}

} // namespace tovrin
