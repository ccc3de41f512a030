#pragma once

#include <optional>
#include <vector>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Platform/KeyCap.hpp"
#include "OrvelCore/Platform/KeyCombo.hpp"
#include "OrvelCore/SettingsFile/DictationTrigger.hpp"
#include "OrvelCore/SettingsFile/HotkeyKey.hpp"

namespace tovrin {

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
    // What starts a dictation: the combination when set, else the chord, else the key.
    DictationTrigger trigger() const;

    static HotkeySettings fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const HotkeySettings&) const = default;
};

} // namespace tovrin
