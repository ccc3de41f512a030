#include "OrvelCore/Settings/ShortcutRecorder.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {
namespace {

constexpr std::uint32_t escapeKey = 53;
constexpr std::uint32_t deleteKey = 51;
constexpr std::uint32_t forwardDeleteKey = 117;

bool holdsFamily(const std::set<HotkeyKey>& keys, ModifierFlags::Mask family) {
    return std::any_of(keys.begin(), keys.end(), [&](HotkeyKey key) { return modifierFlag(key) == family; });
}

KeyCap familyCap(HotkeyKey key) {
    switch (modifierFlag(key)) {
    case ModifierFlags::secondaryFn: return {"fn", "fn"};
    case ModifierFlags::alternate: return {localized("Alt"), localized("Alt")};
    case ModifierFlags::command: return {localized("Super"), localized("Super")};
    case ModifierFlags::control: return {localized("Ctrl"), localized("Control")};
    default: return {localized("Shift"), localized("Shift")};
    }
}

} // namespace

ShortcutRecorder::ShortcutRecorder(Check check)
    : m_check(std::move(check)) {}

ShortcutRecorder::Outcome ShortcutRecorder::handle(const Event& event) {
    if (const auto* down = std::get_if<KeyDown>(&event)) {
        if (down->keyCode == escapeKey) return {Outcome::Kind::cancelled};
        if ((down->keyCode == deleteKey || down->keyCode == forwardDeleteKey) && m_held.empty()) {
            m_pressed.clear();
            m_key.reset();
            m_keyHeld = false;
            m_problem.reset();
            return {Outcome::Kind::cleared};
        }
        m_problem.reset();
        m_key = down->keyCode;
        m_keyHeld = true;
        return {};
    }
    if (const auto* up = std::get_if<KeyUp>(&event)) {
        if (!m_key || *m_key != up->keyCode || !m_keyHeld) return {};
        m_keyHeld = false;
        if (m_held.empty()) return finish();
        return {};
    }
    const auto& held = std::get<ModifiersChanged>(event).held;
    bool newlyPressed = false;
    for (const HotkeyKey key : held) {
        if (m_held.contains(key)) continue;
        newlyPressed = true;
        m_pressed.insert(key);
    }
    if (newlyPressed) m_problem.reset();
    m_held = held;
    if (held.empty() && (!m_pressed.empty() || (m_key && !m_keyHeld))) return finish();
    return {};
}

ShortcutRecorder::Outcome ShortcutRecorder::finish() {
    const auto trigger = candidate();
    m_pressed.clear();
    m_key.reset();
    m_keyHeld = false;
    if (!trigger) return {};
    m_problem = m_check ? m_check(*trigger) : std::nullopt;
    if (m_problem) return {Outcome::Kind::refused, std::nullopt, m_problem};
    return {Outcome::Kind::recorded, trigger, std::nullopt};
}

std::optional<DictationTrigger> ShortcutRecorder::candidate() const {
    if (m_key) {
        return DictationTrigger(KeyCombo{.keyCode = *m_key,
                                         .control = holdsFamily(m_pressed, ModifierFlags::control),
                                         .option = holdsFamily(m_pressed, ModifierFlags::alternate),
                                         .command = holdsFamily(m_pressed, ModifierFlags::command),
                                         .shift = holdsFamily(m_pressed, ModifierFlags::shift)});
    }
    if (m_pressed.empty()) return std::nullopt;
    const ModifierChord chord{.fn = holdsFamily(m_pressed, ModifierFlags::secondaryFn),
                              .control = holdsFamily(m_pressed, ModifierFlags::control),
                              .option = holdsFamily(m_pressed, ModifierFlags::alternate),
                              .shift = holdsFamily(m_pressed, ModifierFlags::shift),
                              .command = holdsFamily(m_pressed, ModifierFlags::command)};
    if (chord.memberCount() > 1) return DictationTrigger(chord);
    // The set is ordered as the keys are listed: the first one held stands for its family.
    return DictationTrigger(*m_pressed.begin());
}

std::vector<KeyCap> ShortcutRecorder::caps() const {
    if (m_key) return candidate()->combo()->keyCaps();
    std::vector<KeyCap> caps;
    for (const HotkeyKey key : m_pressed) {
        const KeyCap cap = familyCap(key);
        if (std::find(caps.begin(), caps.end(), cap) == caps.end()) caps.push_back(cap);
    }
    if (!m_held.empty()) caps.push_back({"…", ""});
    return caps;
}

std::set<HotkeyKey> ShortcutRecorder::heldKeys(const std::set<HotkeyKey>& current, std::uint32_t code,
                                               ModifierFlags::Mask flags) {
    std::set<HotkeyKey> result;
    for (const HotkeyKey key : current)
        if (flags & modifierFlag(key)) result.insert(key);
    for (const auto& [key, raw] : RawValues<HotkeyKey>::cases) {
        (void)raw;
        if (keyCode(key) != code) continue;
        if (current.contains(key))
            result.erase(key);
        else if (flags & modifierFlag(key))
            result.insert(key);
        break;
    }
    return result;
}

} // namespace tovrin
