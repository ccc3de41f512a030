#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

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

    // "keyCode" is required; a missing modifier is false; a wrong type anywhere fails.
    static KeyCombo fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const KeyCombo&) const = default;
};

} // namespace tovrin
