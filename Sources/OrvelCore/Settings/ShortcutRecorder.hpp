#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "OrvelCore/Platform/KeyCap.hpp"
#include "OrvelCore/Platform/ModifierFlags.hpp"
#include "OrvelCore/SettingsFile/DictationTrigger.hpp"
#include "OrvelCore/SettingsFile/HotkeyKey.hpp"
#include "OrvelCore/SettingsFile/ShortcutConflict.hpp"

namespace tovrin {

// Turns the key events of one gesture into a recorded dictation trigger: a single modifier
// key, a chord of modifiers, or a key combination. A gesture ends when every key is up.
// Main thread only; a plain value owned by the control that records.
class ShortcutRecorder {
public:
    struct ModifiersChanged {
        std::set<HotkeyKey> held;
    };
    struct KeyDown {
        std::uint32_t keyCode;
    };
    struct KeyUp {
        std::uint32_t keyCode;
    };
    using Event = std::variant<ModifiersChanged, KeyDown, KeyUp>;

    struct Outcome {
        enum class Kind { nothing, cancelled, cleared, recorded, refused };
        Kind kind = Kind::nothing;
        std::optional<DictationTrigger> trigger; // recorded
        std::optional<ShortcutConflict> conflict; // refused
        bool operator==(const Outcome&) const = default;
    };

    using Check = std::function<std::optional<ShortcutConflict>(const DictationTrigger&)>;

    explicit ShortcutRecorder(Check check = {});

    Outcome handle(const Event& event);
    // What the gesture would record now.
    std::optional<DictationTrigger> candidate() const;
    // The live preview: the combination's caps, or the pressed modifiers' caps followed by a
    // placeholder while any is still held.
    std::vector<KeyCap> caps() const;
    const std::optional<ShortcutConflict>& problem() const { return m_problem; }

    // The held set after a modifier-change event with this key code and these flags.
    static std::set<HotkeyKey> heldKeys(const std::set<HotkeyKey>& current, std::uint32_t keyCode,
                                        ModifierFlags::Mask flags);

private:
    Outcome finish();

    std::set<HotkeyKey> m_pressed;
    std::set<HotkeyKey> m_held;
    std::optional<std::uint32_t> m_key;
    bool m_keyHeld = false;
    std::optional<ShortcutConflict> m_problem;
    Check m_check;
};

} // namespace tovrin
