#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "OrvelCore/Platform/KeyCombo.hpp"

namespace tovrin {

// Why a key combination cannot be a global shortcut. Checked before a shortcut is accepted
// and when settings.json is read.
struct ShortcutConflict {
    enum class Kind { system, tovrin, typing, appShortcuts, unsupportedKey, needsModifier, otherApp };

    Kind kind;
    std::string name; // `system`: what uses it; `tovrin`: which of this program's shortcuts

    // The user's text, localised.
    std::string message() const;
    bool operator==(const ShortcutConflict&) const = default;

    // This program's shortcuts by name.
    using Own = std::map<std::string, KeyCombo>;
    // The desktop's own shortcuts that the check knows of, with their names; a later equal
    // combination replaces an earlier one.
    using Symbolic = std::vector<std::pair<KeyCombo, std::string>>;

    // The first reason: a key outside the table, too few of Ctrl, Alt and Super for a key that
    // is not a function key, then `clash`. `name` is the shortcut being edited ("": none).
    static std::optional<ShortcutConflict> check(const KeyCombo& combo, const std::string& name, const Own& own,
                                                 const Symbolic& symbolic);
    // Another of this program's shortcuts (other than `name`), then the fixed table, then the
    // desktop's shortcuts.
    static std::optional<ShortcutConflict> clash(const KeyCombo& combo, const std::string& name, const Own& own,
                                                 const Symbolic& symbolic);

    // "Record Screen", "Record App or Window…" (the fixed one) and "Record Audio" when set.
    static Own ownShortcuts(const KeyCombo& record, const std::optional<KeyCombo>& recordAudio);

    // The well-known shortcuts of the other platform's desktop that the settings file's
    // combinations were chosen against; kept so that files decode the same everywhere.
    static const std::vector<std::pair<KeyCombo, std::string>>& macOSShortcuts();

    // The desktop's enabled shortcuts. Empty here: the desktop's shortcuts hold X grabs, which
    // the trial registration of a shortcut finds instead.
    static Symbolic symbolicHotKeys();
    // The name of a symbolic hot key by its number; "macOS" for one without a name.
    static std::string symbolicHotKeyName(int id);
};

} // namespace tovrin
