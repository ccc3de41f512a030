#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "OrvelCore/Platform/KeyCombo.hpp"
#include "OrvelCore/SettingsFile/ShortcutConflict.hpp"

namespace tovrin::DesktopShortcuts {

// A GNOME accelerator ("<Super>1", "<Primary><Alt>t", "<Shift><Super>3") as a combination;
// none for an empty or disabled binding, an unknown modifier, or a key no shortcut can hold.
std::optional<KeyCombo> fromGnomeAccelerator(std::string_view accelerator);

// A KDE shortcut ("Meta+1", "Ctrl+Alt+T", "Alt+F4"), the same way.
std::optional<KeyCombo> fromKdeShortcut(std::string_view shortcut);

// The bindings of a kglobalshortcutsrc file: each entry's current shortcuts (the first of its
// three comma-separated fields, several separated by tabs), named by the entry's description
// (its third field), or its key when the description is empty.
ShortcutConflict::Symbolic parseKdeGlobalShortcuts(std::string_view text);

// GNOME's window-manager, media-key, shell and custom bindings from those GSettings schemas that
// are installed, each named by its key's summary (a custom binding by its own name).
ShortcutConflict::Symbolic readGnome();

// The KDE file of the configuration folder ($XDG_CONFIG_HOME, else ~/.config); empty when it
// is not there.
ShortcutConflict::Symbolic readKde(const std::filesystem::path& configFolder);

// Both, for the configuration folder of this session: what the settings check against.
ShortcutConflict::Symbolic read();

} // namespace tovrin::DesktopShortcuts
