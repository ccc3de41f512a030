#pragma once

#include <optional>

#include "OrvelCore/Dictation/HotkeyKey.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Settings/KeyCombo.hpp"

namespace tovrin {

// Modifier keys held together as the dictation trigger.
struct ModifierChord {
    bool fn = false;
    bool control = false;
    bool option = false;
    bool shift = false;
    bool command = false;

    int memberCount() const { return fn + control + option + shift + command; }

    static ModifierChord fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const ModifierChord&) const = default;
};

// The "hotkey" section of settings.json: the dictation key, chord or key combination.
struct HotkeySettings {
    HotkeyKey key = defaultHotkeyKey;
    std::optional<ModifierChord> chord; // wins over `key`
    std::optional<KeyCombo> combo;      // wins over `chord` and `key`
    bool handsFree = true;
    int migration = 1;
    bool movedFromLeftOption = false;

    // Tolerant: an unknown key reads as the default key, a chord or combination that does not
    // decode or cannot serve is dropped, and the one-time move away from left Option runs
    // for sections written before it.
    static HotkeySettings fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const HotkeySettings&) const = default;
};

} // namespace tovrin
