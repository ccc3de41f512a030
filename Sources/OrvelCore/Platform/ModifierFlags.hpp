#pragma once

#include <cstdint>

namespace tovrin {

// The modifier flags of a key event, as masks of one 64-bit word. The values are those the
// settings' key codes come with (the left and right key of a pair share one flag, so the key
// code tells them apart); the X11 layer builds them from the modifier keys it sees held:
// Shift, Ctrl, Alt (option), Super (command) and XF86Fn (fn).
namespace ModifierFlags {

using Mask = std::uint64_t;

inline constexpr Mask shift = 0x20000;
inline constexpr Mask control = 0x40000;
inline constexpr Mask alternate = 0x80000;
inline constexpr Mask command = 0x100000;
inline constexpr Mask secondaryFn = 0x800000;

// Shift, Control, Alternate and Command: the four that count as "other modifiers".
inline constexpr Mask fourModifiers = shift | control | alternate | command;

} // namespace ModifierFlags
} // namespace tovrin
