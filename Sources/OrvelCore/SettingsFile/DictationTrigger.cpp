#include "OrvelCore/SettingsFile/DictationTrigger.hpp"

#include <functional>

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

std::string joinedTexts(const std::vector<KeyCap>& caps, std::string_view separator) {
    std::string text;
    for (const KeyCap& cap : caps) {
        if (!text.empty()) text += separator;
        text += cap.text;
    }
    return text;
}

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::vector<KeyCap> ModifierChord::keyCaps() const {
    std::vector<KeyCap> caps;
    if (fn) caps.push_back({"fn", "fn"});
    if (control) caps.push_back({localized("Ctrl"), localized("Control")});
    if (option) caps.push_back({localized("Alt"), localized("Alt")});
    if (shift) caps.push_back({localized("Shift"), localized("Shift")});
    if (command) caps.push_back({localized("Super"), localized("Super")});
    return caps;
}

ModifierFlags::Mask ModifierChord::modifierFlags() const {
    ModifierFlags::Mask mask = 0;
    if (fn) mask |= ModifierFlags::secondaryFn;
    if (control) mask |= ModifierFlags::control;
    if (option) mask |= ModifierFlags::alternate;
    if (shift) mask |= ModifierFlags::shift;
    if (command) mask |= ModifierFlags::command;
    return mask;
}

ModifierFlags::Mask DictationTrigger::modifierMask() const {
    if (const HotkeyKey* k = key()) return modifierFlag(*k);
    if (const ModifierChord* c = chord()) return c->modifierFlags();
    return combo()->modifierFlags();
}

std::vector<KeyCap> DictationTrigger::keyCaps() const {
    if (const HotkeyKey* k = key()) return {keyCap(*k)};
    if (const ModifierChord* c = chord()) return c->keyCaps();
    return combo()->keyCaps();
}

std::string DictationTrigger::displayName() const {
    if (const HotkeyKey* k = key()) return tovrin::displayName(*k);
    if (const ModifierChord* c = chord()) return joinedTexts(c->keyCaps(), "+");
    return combo()->display();
}

std::string DictationTrigger::label() const {
    if (const HotkeyKey* k = key()) return tovrin::label(*k);
    return displayName();
}

std::string DictationTrigger::spokenName() const {
    std::string text;
    for (const KeyCap& cap : keyCaps()) {
        if (!text.empty()) text += ' ';
        text += cap.spoken;
    }
    return text;
}

std::string DictationTrigger::logName() const {
    if (const HotkeyKey* k = key()) return std::string(rawValue(*k));
    if (const ModifierChord* c = chord()) return "chord " + joinedTexts(c->keyCaps(), "+");
    return "combo " + combo()->display();
}

std::size_t DictationTrigger::hash() const {
    std::size_t seed = m_value.index();
    if (const HotkeyKey* k = key()) {
        combine(seed, static_cast<std::size_t>(*k));
    } else if (const ModifierChord* c = chord()) {
        for (bool member : {c->fn, c->control, c->option, c->shift, c->command})
            combine(seed, member);
    } else {
        const KeyCombo* k2 = combo();
        combine(seed, k2->keyCode);
        for (bool member : {k2->control, k2->option, k2->command, k2->shift})
            combine(seed, member);
    }
    return seed;
}

} // namespace tovrin
