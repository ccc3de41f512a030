#pragma once

#include <cstdint>
#include <string>

#include "OrvelCore/Foundation/RawValues.hpp"
#include "OrvelCore/Platform/KeyCap.hpp"
#include "OrvelCore/Platform/ModifierFlags.hpp"

namespace tovrin {

// One modifier key that can be held to dictate. The key codes are macOS virtual key codes,
// the values settings files keep; the X11 layer maps each key to its left or right keysym
// (option = Alt, command = Super, control = Ctrl). `fn` works only where the keyboard
// reports an Fn key, so the default key on Linux is right Ctrl.
enum class HotkeyKey {
    fn,
    leftOption,
    rightOption,
    leftCommand,
    rightCommand,
    leftControl,
    rightControl,
    leftShift,
    rightShift,
};

// The key that stands wherever no usable key is stored.
inline constexpr HotkeyKey defaultHotkeyKey = HotkeyKey::rightControl;

template <>
struct RawValues<HotkeyKey> {
    static constexpr std::array cases{
        std::pair{HotkeyKey::fn, std::string_view("fn")},
        std::pair{HotkeyKey::leftOption, std::string_view("left-option")},
        std::pair{HotkeyKey::rightOption, std::string_view("right-option")},
        std::pair{HotkeyKey::leftCommand, std::string_view("left-command")},
        std::pair{HotkeyKey::rightCommand, std::string_view("right-command")},
        std::pair{HotkeyKey::leftControl, std::string_view("left-control")},
        std::pair{HotkeyKey::rightControl, std::string_view("right-control")},
        std::pair{HotkeyKey::leftShift, std::string_view("left-shift")},
        std::pair{HotkeyKey::rightShift, std::string_view("right-shift")},
    };
};

constexpr std::uint16_t keyCode(HotkeyKey key) {
    switch (key) {
    case HotkeyKey::fn: return 63;
    case HotkeyKey::leftOption: return 58;
    case HotkeyKey::rightOption: return 61;
    case HotkeyKey::leftCommand: return 55;
    case HotkeyKey::rightCommand: return 54;
    case HotkeyKey::leftControl: return 59;
    case HotkeyKey::rightControl: return 62;
    case HotkeyKey::leftShift: return 56;
    case HotkeyKey::rightShift: return 60;
    }
    return 0;
}

// The modifier flag that shows the key held; a left and right pair share one.
constexpr ModifierFlags::Mask modifierFlag(HotkeyKey key) {
    switch (key) {
    case HotkeyKey::fn: return ModifierFlags::secondaryFn;
    case HotkeyKey::leftOption:
    case HotkeyKey::rightOption: return ModifierFlags::alternate;
    case HotkeyKey::leftCommand:
    case HotkeyKey::rightCommand: return ModifierFlags::command;
    case HotkeyKey::leftControl:
    case HotkeyKey::rightControl: return ModifierFlags::control;
    case HotkeyKey::leftShift:
    case HotkeyKey::rightShift: return ModifierFlags::shift;
    }
    return 0;
}

// The key's names in the Linux words (option = Alt, command = Super, control = Ctrl), each
// looked up through the localisation except those of fn.
std::string displayName(HotkeyKey key); // short, for menus and logs: "right Ctrl"
std::string label(HotkeyKey key);       // for settings rows: "Right Ctrl"
KeyCap keyCap(HotkeyKey key);           // the cap with its spoken name: ("right Ctrl", "Right Control")

} // namespace tovrin
