#include "OrvelCore/SettingsFile/ShortcutConflict.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/SettingsFile/ShortcutSettings.hpp"

namespace tovrin {
namespace {

constexpr std::uint32_t space = 49;
constexpr std::uint32_t escape = 53;
constexpr std::uint32_t equalsKey = 24;
constexpr std::uint32_t minusKey = 27;

KeyCombo combo(std::uint32_t keyCode, bool control, bool option, bool command, bool shift) {
    return {.keyCode = keyCode, .control = control, .option = option, .command = command, .shift = shift};
}

// Control + Command, Option + Command, Shift + Command, and the single ones.
KeyCombo controlCommand(std::uint32_t key) { return combo(key, true, false, true, false); }
KeyCombo optionCommand(std::uint32_t key) { return combo(key, false, true, true, false); }
KeyCombo shiftCommand(std::uint32_t key) { return combo(key, false, false, true, true); }

} // namespace

std::string ShortcutConflict::message() const {
    switch (kind) {
    case Kind::system:
        if (name == "macOS") return localized("The desktop uses this shortcut");
        return localizedFormat("The desktop uses this for %@", {localized(name)});
    case Kind::tovrin: return localizedFormat("Already used for %@", {localized(name)});
    case Kind::typing: return localized("Add Ctrl, Alt or Super: this would fire while you type");
    case Kind::appShortcuts: return localized("Use two of Ctrl, Alt, Super: apps use this for their own commands");
    case Kind::unsupportedKey: return localized("Use a letter, a number, Space or a function key");
    case Kind::needsModifier: return localized("Hold Ctrl, Alt, Shift or Super with the key");
    case Kind::otherApp: return localized("Another app has this shortcut; pick another");
    }
    return {};
}

std::optional<ShortcutConflict> ShortcutConflict::check(const KeyCombo& candidate, const std::string& name,
                                                        const Own& own, const Symbolic& symbolic) {
    if (!KeyCombo::keyName(candidate.keyCode)) return ShortcutConflict{Kind::unsupportedKey, {}};
    const int held = int(candidate.control) + int(candidate.option) + int(candidate.command);
    if (!KeyCombo::isFunctionKey(candidate.keyCode)) {
        if (held == 0) return ShortcutConflict{Kind::typing, {}};
        if (held == 1) return ShortcutConflict{Kind::appShortcuts, {}};
    }
    return clash(candidate, name, own, symbolic);
}

std::optional<ShortcutConflict> ShortcutConflict::clash(const KeyCombo& candidate, const std::string& name,
                                                        const Own& own, const Symbolic& symbolic) {
    for (const auto& [ownName, shortcut] : own)
        if (ownName != name && shortcut == candidate) return ShortcutConflict{Kind::tovrin, ownName};
    for (const auto& [shortcut, systemName] : macOSShortcuts())
        if (shortcut == candidate) return ShortcutConflict{Kind::system, systemName};
    for (auto entry = symbolic.rbegin(); entry != symbolic.rend(); ++entry)
        if (entry->first == candidate) return ShortcutConflict{Kind::system, entry->second};
    return std::nullopt;
}

ShortcutConflict::Own ShortcutConflict::ownShortcuts(const KeyCombo& record, const std::optional<KeyCombo>& recordAudio) {
    Own own{{"Record Screen", record}, {"Record App or Window…", ShortcutSettings::pickShortcut}};
    if (recordAudio) own.emplace("Record Audio", *recordAudio);
    return own;
}

const std::vector<std::pair<KeyCombo, std::string>>& ShortcutConflict::macOSShortcuts() {
    // Key codes: Q 12, F 3, D 2, H 4, M 46, W 13, I 34, J 38, C 8, N 45, T 17, V 9, S 1, 8 28,
    // F5 96, 3 20, 4 21, 5 23, 6 22.
    static const std::vector<std::pair<KeyCombo, std::string>> table{
        {controlCommand(12), "Lock Screen"},
        {controlCommand(3), "Full Screen"},
        {controlCommand(space), "Emoji & Symbols"},
        {controlCommand(2), "Look Up"},
        {optionCommand(escape), "Force Quit"},
        {optionCommand(2), "Hide the Dock"},
        {optionCommand(4), "Hide Others"},
        {optionCommand(46), "Minimize All"},
        {optionCommand(13), "Close All"},
        {optionCommand(34), "Web Inspector"},
        {optionCommand(38), "the browser console"},
        {optionCommand(8), "Copy Path in File Manager"},
        {optionCommand(45), "New Window in apps"},
        {optionCommand(17), "Show Toolbar in File Manager"},
        {optionCommand(9), "Move in File Manager"},
        {optionCommand(1), "Show Sidebar in File Manager"},
        {optionCommand(28), "Zoom"},
        {optionCommand(equalsKey), "Zoom In"},
        {optionCommand(minusKey), "Zoom Out"},
        {optionCommand(96), "Accessibility Shortcuts"},
        {shiftCommand(20), "Screenshot"},
        {shiftCommand(21), "Screenshot"},
        {shiftCommand(23), "Screenshot"},
        {shiftCommand(22), "Screenshot"},
        {combo(space, true, true, false, false), "Input Sources"},
        {combo(space, true, false, false, false), "Input Sources"},
        {combo(space, false, false, true, false), "Spotlight"},
        {optionCommand(space), "Spotlight"},
        {controlCommand(45), "New Note in apps"},
    };
    return table;
}

ShortcutConflict::Symbolic ShortcutConflict::symbolicHotKeys() {
    return {};
}

std::string ShortcutConflict::symbolicHotKeyName(int id) {
    const auto in = [id](int low, int high) { return id >= low && id <= high; };
    if (in(7, 13)) return "Keyboard Navigation";
    if (in(15, 26)) return "Accessibility Shortcuts";
    if (id == 27) return "Next Window";
    if (in(28, 31) || id == 184) return "Screenshot";
    if (id == 32 || id == 34 || in(79, 82) || in(118, 133)) return "Mission Control";
    if (id == 33 || id == 35) return "Application Windows";
    if (id == 36 || id == 37) return "Show Desktop";
    if (id == 52) return "Hide the Dock";
    if (id == 59 || id == 162) return "VoiceOver";
    if (id == 60 || id == 61) return "Input Sources";
    if (id == 64 || id == 65) return "Spotlight";
    if (id == 98) return "the Help menu";
    if (id == 160) return "Launchpad";
    if (id == 163) return "Notification Center";
    if (id == 175) return "Do Not Disturb";
    if (id == 190) return "Quick Note";
    return "macOS";
}

} // namespace tovrin
