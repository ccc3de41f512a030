#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "OrvelCore/Platform/KeyCap.hpp"
#include "OrvelCore/Platform/KeyCombo.hpp"
#include "OrvelCore/Platform/ModifierFlags.hpp"
#include "OrvelCore/SettingsFile/HotkeyKey.hpp"
#include "OrvelCore/SettingsFile/ModifierChord.hpp"

namespace tovrin {

// What starts a dictation: one modifier key, a chord of modifiers, or a key combination.
// Two triggers are equal when they are the same kind with equal fields.
class DictationTrigger {
public:
    explicit DictationTrigger(HotkeyKey key)
        : m_value(key) {}
    explicit DictationTrigger(ModifierChord chord)
        : m_value(chord) {}
    explicit DictationTrigger(KeyCombo combo)
        : m_value(combo) {}

    const HotkeyKey* key() const { return std::get_if<HotkeyKey>(&m_value); }
    const ModifierChord* chord() const { return std::get_if<ModifierChord>(&m_value); }
    const KeyCombo* combo() const { return std::get_if<KeyCombo>(&m_value); }

    // The flags that must all be held while the trigger is held: the key's flag, the chord
    // members' flags, or the combination's modifiers (its key code is not part of it).
    ModifierFlags::Mask modifierMask() const;

    // Short text for menus, the indicator and logs: the key's name, the chord's caps joined
    // with "+" ("Ctrl+Alt"), or the combination's display.
    std::string displayName() const;
    // Text for settings rows and onboarding: the key's label, else the display name.
    std::string label() const;
    // The spoken names of the trigger's caps joined with one space.
    std::string spokenName() const;
    // The name in log lines: the key's raw value, "chord " + the caps' texts joined with "+",
    // or "combo " + the combination's display.
    std::string logName() const;

    std::vector<KeyCap> keyCaps() const;

    std::size_t hash() const;

    bool operator==(const DictationTrigger&) const = default;

private:
    std::variant<HotkeyKey, ModifierChord, KeyCombo> m_value;
};

} // namespace tovrin

template <>
struct std::hash<tovrin::DictationTrigger> {
    std::size_t operator()(const tovrin::DictationTrigger& trigger) const { return trigger.hash(); }
};
