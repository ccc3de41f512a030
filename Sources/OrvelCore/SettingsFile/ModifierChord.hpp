#pragma once

#include <vector>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Platform/KeyCap.hpp"
#include "OrvelCore/Platform/ModifierFlags.hpp"

namespace tovrin {

// Modifier keys held together as the dictation trigger.
struct ModifierChord {
    bool fn = false;
    bool control = false;
    bool option = false;
    bool shift = false;
    bool command = false;

    int memberCount() const { return fn + control + option + shift + command; }

    // One cap per set member, always in the order fn, Ctrl, Alt, Shift, Super.
    std::vector<KeyCap> keyCaps() const;
    // The flags of the set members.
    ModifierFlags::Mask modifierFlags() const;

    // A missing member is false; all five are always written.
    static ModifierChord fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const ModifierChord&) const = default;
};

} // namespace tovrin
