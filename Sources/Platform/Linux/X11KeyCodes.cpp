#include "Platform/Linux/X11KeyCodes.hpp"

#include <X11/keysym.h>

#include <array>
#include <utility>

namespace tovrin::X11KeyCodes {

// XF86XK_Fn: the keysym of the kernel's KEY_FN, for keyboards that report their Fn key.
constexpr unsigned long fnKeysym = 0x10081000 + 0x1D0;

std::optional<ModifierKey> modifierKey(unsigned long keysym) {
    using namespace ModifierFlags;
    switch (keysym) {
    case XK_Control_L: return ModifierKey{59, control};
    case XK_Control_R: return ModifierKey{62, control};
    case XK_Alt_L:
    case XK_Meta_L: return ModifierKey{58, alternate};
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift: return ModifierKey{61, alternate}; // the right Alt key, AltGr on many layouts
    case XK_Super_L:
    case XK_Hyper_L: return ModifierKey{55, command};
    case XK_Super_R:
    case XK_Hyper_R: return ModifierKey{54, command};
    case XK_Shift_L: return ModifierKey{56, shift};
    case XK_Shift_R: return ModifierKey{60, shift};
    case fnKeysym: return ModifierKey{63, secondaryFn};
    default: return std::nullopt;
    }
}

bool isLockOrModeKey(unsigned long keysym) {
    switch (keysym) {
    case XK_Caps_Lock:
    case XK_Shift_Lock:
    case XK_Num_Lock:
    case XK_Scroll_Lock:
    case XK_Mode_switch:
    case XK_ISO_Level5_Shift:
    case XK_ISO_Next_Group:
    case XK_ISO_Prev_Group: return true;
    default: return false;
    }
}

std::optional<unsigned long> shortcutKeysym(std::uint32_t keyCode) {
    // The keys of the ANSI layout by settings key code.
    static constexpr std::array<std::pair<std::uint32_t, unsigned long>, 37> keys{{
        {0, XK_a},  {11, XK_b}, {8, XK_c},  {2, XK_d},  {14, XK_e},     {3, XK_f},  {5, XK_g},  {4, XK_h},
        {34, XK_i}, {38, XK_j}, {40, XK_k}, {37, XK_l}, {46, XK_m},     {45, XK_n}, {31, XK_o}, {35, XK_p},
        {12, XK_q}, {15, XK_r}, {1, XK_s},  {17, XK_t}, {32, XK_u},     {9, XK_v},  {13, XK_w}, {7, XK_x},
        {16, XK_y}, {6, XK_z},  {29, XK_0}, {18, XK_1}, {19, XK_2},     {20, XK_3}, {21, XK_4}, {23, XK_5},
        {22, XK_6}, {26, XK_7}, {28, XK_8}, {25, XK_9}, {49, XK_space},
    }};
    for (const auto& [code, keysym] : keys) {
        if (code == keyCode) return keysym;
    }
    static constexpr std::array<std::uint32_t, 19> functionKeys{122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                                103, 111, 105, 107, 113, 106, 64, 79,  80};
    for (std::size_t index = 0; index < functionKeys.size(); ++index) {
        if (functionKeys[index] == keyCode) return XK_F1 + index;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> settingsKeyCode(unsigned long keysym) {
    switch (keysym) {
    case XK_Escape: return 53;
    case XK_BackSpace: return 51;
    case XK_Delete: return 117;
    default: break;
    }
    if (keysym >= XK_A && keysym <= XK_Z) keysym += XK_a - XK_A;
    for (std::uint32_t code = 0; code < 128; ++code) {
        if (shortcutKeysym(code) == keysym) return code;
    }
    return std::nullopt;
}

} // namespace tovrin::X11KeyCodes
