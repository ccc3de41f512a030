#pragma once

#include <functional>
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
    std::string name; // `system`: what uses it (empty: unnamed); `tovrin`: which of this program's shortcuts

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

    // The few combinations Linux itself keeps for the consoles, the X server and the window
    // manager, whatever the desktop; named by what they do.
    static const std::vector<std::pair<KeyCombo, std::string>>& reservedShortcuts();

    // The desktop's own bindings, read anew at each call through the reader the application
    // installs (empty when none is installed, as in design runs and most tests). A desktop
    // whose bindings cannot be read is left to the trial grab of a shortcut.
    static Symbolic symbolicHotKeys();
    static void setDesktopShortcutReader(std::function<Symbolic()> reader);
};

} // namespace tovrin
