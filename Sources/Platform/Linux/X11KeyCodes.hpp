#pragma once

#include <cstdint>
#include <optional>

#include "OrvelCore/Platform/ModifierFlags.hpp"

namespace tovrin::X11KeyCodes {

// A modifier key as the dictation key sees it: its code in the settings' numbering and the
// flag it holds.
struct ModifierKey {
    std::uint16_t keyCode = 0;
    ModifierFlags::Mask flag = 0;
};

// The modifier key a keysym names (Control_R is right Ctrl, 62); none for other keys.
std::optional<ModifierKey> modifierKey(unsigned long keysym);

// True for keysyms that change modifier or lock state without being one of the nine
// dictation modifiers (Caps Lock, Num Lock, Scroll Lock, mode switches).
bool isLockOrModeKey(unsigned long keysym);

// The keysym of a shortcut key given by its settings key code (15 is R); none when the code
// is not a shortcut key.
std::optional<unsigned long> shortcutKeysym(std::uint32_t keyCode);

// The settings key code of a keysym, as a key pressed while a shortcut is recorded: the
// shortcut keys (upper- and lower-case letters alike), Escape 53, BackSpace 51 and Delete
// 117; none for other keys.
std::optional<std::uint32_t> settingsKeyCode(unsigned long keysym);

} // namespace tovrin::X11KeyCodes
