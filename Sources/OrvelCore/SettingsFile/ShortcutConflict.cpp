#include "OrvelCore/SettingsFile/ShortcutConflict.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/SettingsFile/ShortcutSettings.hpp"

namespace tovrin {
namespace {

constexpr std::uint32_t tab = 48;
constexpr std::uint32_t backspace = 51;
constexpr std::uint32_t forwardDelete = 117;
constexpr std::uint32_t f4 = 118;
// F1 to F12 in order.
constexpr std::uint32_t functionKeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};

KeyCombo combo(std::uint32_t keyCode, bool control, bool option) {
    return {.keyCode = keyCode, .control = control, .option = option};
}

std::function<ShortcutConflict::Symbolic()>& desktopShortcutReader() {
    static std::function<ShortcutConflict::Symbolic()> reader;
    return reader;
}

} // namespace

std::string ShortcutConflict::message() const {
    switch (kind) {
    case Kind::system:
        if (name.empty()) return localized("The desktop uses this shortcut");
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
    for (const auto& [shortcut, systemName] : reservedShortcuts())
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

const std::vector<std::pair<KeyCombo, std::string>>& ShortcutConflict::reservedShortcuts() {
    // Print is reserved too, but no settings key code names it, so no shortcut can hold it.
    static const std::vector<std::pair<KeyCombo, std::string>> table = [] {
        std::vector<std::pair<KeyCombo, std::string>> keys;
        for (const std::uint32_t key : functionKeys) keys.emplace_back(combo(key, true, true), "Switch to a Text Console");
        keys.emplace_back(combo(backspace, true, true), "Stop the X Server");
        keys.emplace_back(combo(forwardDelete, true, true), "Log Out");
        keys.emplace_back(combo(tab, false, true), "Switch Windows");
        keys.emplace_back(combo(f4, false, true), "Close Window");
        return keys;
    }();
    return table;
}

ShortcutConflict::Symbolic ShortcutConflict::symbolicHotKeys() {
    const auto& reader = desktopShortcutReader();
    return reader ? reader() : Symbolic{};
}

void ShortcutConflict::setDesktopShortcutReader(std::function<Symbolic()> reader) {
    desktopShortcutReader() = std::move(reader);
}

} // namespace tovrin
