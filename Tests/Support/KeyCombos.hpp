#pragma once

#include <cstdint>
#include <string_view>

#include "OrvelCore/Platform/KeyCombo.hpp"

namespace tovrin {

// A combination by its settings key code and its modifiers as letters: c Ctrl, o Alt, m Super,
// s Shift ("com" is Ctrl+Alt+Super).
inline KeyCombo keys(std::uint32_t code, std::string_view modifiers) {
    KeyCombo combo{.keyCode = code};
    for (const char m : modifiers) {
        if (m == 'c') combo.control = true;
        if (m == 'o') combo.option = true;
        if (m == 'm') combo.command = true;
        if (m == 's') combo.shift = true;
    }
    return combo;
}

} // namespace tovrin
