#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Platform/KeyCap.hpp"
#include "OrvelCore/Platform/ModifierFlags.hpp"

namespace tovrin {

// A key combination: a non-modifier key, by its macOS virtual key code (the code stored in
// settings files), with the modifiers held. The X11 layer maps codes and modifiers to keysyms:
// command = Super, option = Alt, control = Ctrl.
struct KeyCombo {
    std::uint32_t keyCode = 0;
    bool control = false;
    bool option = false;
    bool command = false;
    bool shift = false;

    // The name of a key that a shortcut may use ("A", "7", "Space", "F5"); none otherwise.
    static std::optional<std::string> keyName(std::uint32_t keyCode);
    // F1 to F19 (the letter F is not one).
    static bool isFunctionKey(std::uint32_t keyCode);

    // The combination in the Linux words, modifiers in the order Ctrl, Alt, Shift, Super, then
    // the key's name ("?" for a key without one): "Ctrl+Alt+Super+R".
    std::string display() const;
    // The caps of the set modifiers in that order, then the key's own cap when it has a name.
    std::vector<KeyCap> keyCaps() const;
    // The key's own cap: its name, "Space" (or the translation of "Space bar") for the space
    // bar; none for a key outside the table.
    std::optional<KeyCap> keyCap() const;
    // The modifier mask of the hot-key registration that the settings file's codes come from:
    // command 0x100, shift 0x200, option 0x800, control 0x1000.
    std::uint32_t carbonModifiers() const;
    // The key-equivalent text of a menu item for the key (its modifiers are the item's mask):
    // a one-character name lower-cased, a space for Space, and for F1 to F19 the function-key
    // characters U+F704 to U+F716; none for a key outside the table.
    std::optional<std::string> menuKeyEquivalent() const;
    // The modifier flags the combination holds (the key code is not part of it).
    ModifierFlags::Mask modifierFlags() const;

    // "keyCode" is required; a missing modifier is false; a wrong type anywhere fails.
    static KeyCombo fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const KeyCombo&) const = default;
};

} // namespace tovrin
