#pragma once

#include <cstdint>

#include "OrvelCore/Foundation/RawValues.hpp"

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

} // namespace tovrin
