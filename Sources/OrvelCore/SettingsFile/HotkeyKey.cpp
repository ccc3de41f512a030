#include "OrvelCore/SettingsFile/HotkeyKey.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

struct KeyNames {
    const char* displayName;
    const char* label;
    const char* spoken;
};

KeyNames namesOf(HotkeyKey key) {
    switch (key) {
    case HotkeyKey::fn: return {"fn", "fn", "fn"};
    case HotkeyKey::leftOption: return {"left Alt", "Left Alt", "Left Alt"};
    case HotkeyKey::rightOption: return {"right Alt", "Right Alt", "Right Alt"};
    case HotkeyKey::leftCommand: return {"left Super", "Left Super", "Left Super"};
    case HotkeyKey::rightCommand: return {"right Super", "Right Super", "Right Super"};
    case HotkeyKey::leftControl: return {"left Ctrl", "Left Ctrl", "Left Control"};
    case HotkeyKey::rightControl: return {"right Ctrl", "Right Ctrl", "Right Control"};
    case HotkeyKey::leftShift: return {"left Shift", "Left Shift", "Left Shift"};
    case HotkeyKey::rightShift: return {"right Shift", "Right Shift", "Right Shift"};
    }
    return {"", "", ""};
}

// The fn texts are the key's own legend and stay as they are.
std::string lookedUp(HotkeyKey key, const char* text) {
    return key == HotkeyKey::fn ? std::string(text) : localized(text);
}

} // namespace

std::string displayName(HotkeyKey key) {
    return lookedUp(key, namesOf(key).displayName);
}

std::string label(HotkeyKey key) {
    return lookedUp(key, namesOf(key).label);
}

KeyCap keyCap(HotkeyKey key) {
    return {displayName(key), lookedUp(key, namesOf(key).spoken)};
}

} // namespace tovrin
