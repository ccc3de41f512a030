#include "Platform/Linux/DesktopShortcuts.hpp"

#include <X11/Xlib.h>
#include <gio/gio.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Files.hpp"
#include "Platform/Linux/X11KeyCodes.hpp"

namespace tovrin::DesktopShortcuts {
namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct SchemaKeyUnref {
    void operator()(GSettingsSchemaKey* key) const { g_settings_schema_key_unref(key); }
};
struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct StrvFree {
    void operator()(gchar** list) const { g_strfreev(list); }
};

std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// The combination of a key named as X names its keysyms ("t", "T", "F4", "space", "1"), or
// as KDE writes it ("Space"); none for a key that no shortcut can hold.
std::optional<KeyCombo> withKey(KeyCombo combo, std::string_view name) {
    if (name.empty()) return std::nullopt;
    KeySym keysym = XStringToKeysym(std::string(name).c_str());
    if (keysym == NoSymbol) keysym = XStringToKeysym(lowered(name).c_str());
    if (keysym == NoSymbol) return std::nullopt;
    const auto code = X11KeyCodes::settingsKeyCode(keysym);
    if (!code || !KeyCombo::keyName(*code)) return std::nullopt;
    combo.keyCode = *code;
    return combo;
}

// Sets the modifier a name stands for; false for a name that is none of the four.
bool setModifier(KeyCombo& combo, std::string_view name) {
    const std::string word = lowered(name);
    if (word == "primary" || word == "control" || word == "ctrl" || word == "ctl") combo.control = true;
    else if (word == "alt" || word == "mod1") combo.option = true;
    else if (word == "super" || word == "mod4" || word == "meta") combo.command = true;
    else if (word == "shift" || word == "shft") combo.shift = true;
    else return false;
    return true;
}

// GNOME's "Meta" is a modifier of its own, unlike KDE's, where it is the Super key.
bool setGnomeModifier(KeyCombo& combo, std::string_view name) {
    return lowered(name) != "meta" && setModifier(combo, name);
}

void addGnomeBindings(ShortcutConflict::Symbolic& found, GSettings* settings, const char* key,
                      const std::string& name) {
    std::unique_ptr<GVariant, VariantUnref> value(g_settings_get_value(settings, key));
    if (!value) return;
    std::vector<std::string> accelerators;
    if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING_ARRAY)) {
        gsize count = 0;
        const gchar** list = g_variant_get_strv(value.get(), &count);
        for (gsize index = 0; index < count; ++index) accelerators.emplace_back(list[index]);
        g_free(list);
    } else if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) {
        accelerators.emplace_back(g_variant_get_string(value.get(), nullptr));
    }
    for (const std::string& accelerator : accelerators) {
        if (auto combo = fromGnomeAccelerator(accelerator)) found.emplace_back(*combo, name);
    }
}

std::unique_ptr<GSettingsSchema, SchemaUnref> lookUp(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    return std::unique_ptr<GSettingsSchema, SchemaUnref>(g_settings_schema_source_lookup(source, id, TRUE));
}

void readSchema(ShortcutConflict::Symbolic& found, const char* id) {
    auto schema = lookUp(id);
    if (!schema) return;
    std::unique_ptr<GSettings, ObjectUnref> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
    std::unique_ptr<gchar*, StrvFree> keys(g_settings_schema_list_keys(schema.get()));
    for (gchar** key = keys.get(); key && *key; ++key) {
        if (std::string_view(*key) == "custom-keybindings") continue;
        std::unique_ptr<GSettingsSchemaKey, SchemaKeyUnref> entry(g_settings_schema_get_key(schema.get(), *key));
        const gchar* summary = entry ? g_settings_schema_key_get_summary(entry.get()) : nullptr;
        addGnomeBindings(found, settings.get(), *key, summary && *summary ? summary : *key);
    }
}

// The user's own bindings of the media-keys plugin, each a relocatable schema at a path.
void readCustomBindings(ShortcutConflict::Symbolic& found) {
    auto plugin = lookUp("org.gnome.settings-daemon.plugins.media-keys");
    auto custom = lookUp("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
    if (!plugin || !custom || !g_settings_schema_has_key(plugin.get(), "custom-keybindings")) return;
    std::unique_ptr<GSettings, ObjectUnref> settings(g_settings_new_full(plugin.get(), nullptr, nullptr));
    std::unique_ptr<gchar*, StrvFree> paths(g_settings_get_strv(settings.get(), "custom-keybindings"));
    for (gchar** path = paths.get(); path && *path; ++path) {
        const std::string_view text(*path);
        if (text.empty() || text.front() != '/' || text.back() != '/' || text.find("//") != std::string_view::npos)
            continue;
        std::unique_ptr<GSettings, ObjectUnref> binding(g_settings_new_full(custom.get(), nullptr, *path));
        gchar* name = g_settings_get_string(binding.get(), "name");
        const std::string shown = name ? name : "";
        g_free(name);
        addGnomeBindings(found, binding.get(), "binding", shown);
    }
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<KeyCombo> fromGnomeAccelerator(std::string_view accelerator) {
    KeyCombo combo;
    while (!accelerator.empty() && accelerator.front() == '<') {
        const auto close = accelerator.find('>');
        if (close == std::string_view::npos || !setGnomeModifier(combo, accelerator.substr(1, close - 1)))
            return std::nullopt;
        accelerator.remove_prefix(close + 1);
    }
    if (lowered(accelerator) == "disabled") return std::nullopt;
    return withKey(combo, accelerator);
}

std::optional<KeyCombo> fromKdeShortcut(std::string_view shortcut) {
    KeyCombo combo;
    shortcut = trimmed(shortcut);
    // "Ctrl++" binds the plus key: the last "+" that is not the final character ends the modifiers.
    for (auto plus = shortcut.find('+'); plus != std::string_view::npos && plus + 1 < shortcut.size();
         plus = shortcut.find('+')) {
        if (!setModifier(combo, shortcut.substr(0, plus))) return std::nullopt;
        shortcut.remove_prefix(plus + 1);
    }
    if (lowered(shortcut) == "none") return std::nullopt;
    return withKey(combo, shortcut);
}

ShortcutConflict::Symbolic parseKdeGlobalShortcuts(std::string_view text) {
    ShortcutConflict::Symbolic found;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#' || line.front() == '[') continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        if (key.starts_with("_k_")) continue;
        const std::string_view value = line.substr(equals + 1);
        const auto firstComma = value.find(',');
        const std::string_view current = value.substr(0, firstComma);
        std::string_view description;
        if (firstComma != std::string_view::npos) {
            const auto secondComma = value.find(',', firstComma + 1);
            if (secondComma != std::string_view::npos) description = trimmed(value.substr(secondComma + 1));
        }
        const std::string name(description.empty() ? key : description);
        std::string_view shortcuts = current;
        while (!shortcuts.empty()) {
            const auto tab = shortcuts.find('\t');
            if (auto combo = fromKdeShortcut(shortcuts.substr(0, tab))) found.emplace_back(*combo, name);
            shortcuts = tab == std::string_view::npos ? std::string_view() : shortcuts.substr(tab + 1);
        }
    }
    return found;
}

ShortcutConflict::Symbolic readGnome() {
    ShortcutConflict::Symbolic found;
    for (const char* id : {"org.gnome.desktop.wm.keybindings", "org.gnome.mutter.keybindings",
                           "org.gnome.mutter.wayland.keybindings", "org.gnome.settings-daemon.plugins.media-keys",
                           "org.gnome.shell.keybindings"}) {
        readSchema(found, id);
    }
    readCustomBindings(found);
    return found;
}

ShortcutConflict::Symbolic readKde(const std::filesystem::path& configFolder) {
    // A real file is a few tens of kilobytes; a larger one, or one that cannot be read, is no
    // shortcut list to check against.
    try {
        const auto text = readFile(configFolder / "kglobalshortcutsrc", {.largest = 4 * 1024 * 1024});
        return text ? parseKdeGlobalShortcuts(*text) : ShortcutConflict::Symbolic{};
    } catch (const std::exception&) {
        return {};
    }
}

ShortcutConflict::Symbolic read() {
    std::filesystem::path config;
    if (const char* folder = std::getenv("XDG_CONFIG_HOME"); folder && folder[0] == '/') {
        config = folder;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        config = std::filesystem::path(home) / ".config";
    }
    ShortcutConflict::Symbolic found = readGnome();
    if (!config.empty()) {
        for (auto& entry : readKde(config)) found.push_back(std::move(entry));
    }
    return found;
}

} // namespace tovrin::DesktopShortcuts
