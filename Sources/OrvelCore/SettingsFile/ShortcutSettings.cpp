#include "OrvelCore/SettingsFile/ShortcutSettings.hpp"

#include "OrvelCore/SettingsFile/ShortcutConflict.hpp"

namespace tovrin {
namespace {

std::optional<KeyCombo> readCombo(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    try {
        return ShortcutSettings::sanitize(json::decode<KeyCombo>(*it, key));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

} // namespace

ShortcutSettings ShortcutSettings::fromJson(const Json& object) {
    ShortcutSettings settings;
    settings.record = readCombo(object, "record").value_or(defaultRecord);
    settings.recordAudio = readCombo(object, "recordAudio");
    if (settings.record == pickShortcut) settings.record = defaultRecord;
    if (settings.recordAudio && (*settings.recordAudio == settings.record || *settings.recordAudio == pickShortcut)) {
        settings.recordAudio.reset();
    }
    return settings;
}

std::optional<KeyCombo> ShortcutSettings::sanitize(const KeyCombo& combo) {
    const auto conflict = ShortcutConflict::check(combo, "", {}, {});
    if (!conflict) return combo;
    using Kind = ShortcutConflict::Kind;
    switch (conflict->kind) {
    case Kind::system:
    case Kind::typing:
    case Kind::appShortcuts:
    case Kind::unsupportedKey: return std::nullopt;
    case Kind::tovrin:
    case Kind::needsModifier:
    case Kind::otherApp: break; // not reachable with no shortcuts of our own
    }
    return combo;
}

Json ShortcutSettings::toJson() const {
    Json object = {{"record", record.toJson()}};
    if (recordAudio) object["recordAudio"] = recordAudio->toJson();
    return object;
}

} // namespace tovrin
