#include "OrvelCore/SettingsFile/HotkeySettings.hpp"

namespace tovrin {
namespace {

template <class T>
std::optional<T> readDroppingErrors(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    try {
        return json::decode<T>(*it, key);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

} // namespace

DictationTrigger HotkeySettings::trigger() const {
    if (combo) return DictationTrigger(*combo);
    if (chord) return DictationTrigger(*chord);
    return DictationTrigger(key);
}

ModifierChord ModifierChord::fromJson(const Json& object) {
    ModifierChord chord;
    json::read(object, "fn", chord.fn);
    json::read(object, "control", chord.control);
    json::read(object, "option", chord.option);
    json::read(object, "shift", chord.shift);
    json::read(object, "command", chord.command);
    return chord;
}

Json ModifierChord::toJson() const {
    return {{"fn", fn}, {"control", control}, {"option", option}, {"shift", shift}, {"command", command}};
}

HotkeySettings HotkeySettings::fromJson(const Json& object) {
    HotkeySettings settings;
    std::optional<std::string> keyText;
    json::read(object, "key", keyText);
    if (keyText) settings.key = fromRawValue<HotkeyKey>(*keyText).value_or(defaultHotkeyKey);

    settings.chord = readDroppingErrors<ModifierChord>(object, "chord");
    if (settings.chord && settings.chord->memberCount() < 2) settings.chord.reset();

    settings.combo = readDroppingErrors<KeyCombo>(object, "combo");
    if (settings.combo) {
        const KeyCombo& combo = *settings.combo;
        const bool hasModifier = combo.control || combo.option || combo.command || combo.shift;
        if (!KeyCombo::keyName(combo.keyCode) || !hasModifier) settings.combo.reset();
    }

    json::read(object, "handsFree", settings.handsFree);
    std::optional<bool> moved;
    json::read(object, "movedFromLeftOption", moved);
    std::optional<int> migration;
    json::read(object, "migration", migration);

    settings.movedFromLeftOption = moved.value_or(false);
    if (!migration || *migration < 1) {
        // Left Option used to be the default key; it clashes with typing accented letters.
        if (settings.key == HotkeyKey::leftOption && !settings.chord && !settings.combo) {
            settings.key = defaultHotkeyKey;
            settings.movedFromLeftOption = true;
        }
    }
    settings.migration = 1;
    return settings;
}

Json HotkeySettings::toJson() const {
    Json object = {{"key", rawValue(key)},
                   {"handsFree", handsFree},
                   {"migration", migration},
                   {"movedFromLeftOption", movedFromLeftOption}};
    if (chord) object["chord"] = chord->toJson();
    if (combo) object["combo"] = combo->toJson();
    return object;
}

} // namespace tovrin
