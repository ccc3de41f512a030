#include "OrvelCore/SettingsFile/Settings.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {
namespace {

const std::initializer_list<std::string_view> knownSections = {
    "model",      "language",  "cleanup", "recording", "team",         "hotkey",
    "dictionary", "dictation", "dock",    "shortcuts", "integrations", "onboarding",
};

// The members of a section's object that its decoded value never writes: keys of a newer
// version, or ones the user added. A key the section writes only for some values (an optional
// setting) counts as known when either the defaults or the decoded value write it; when
// neither does, the value read decoded to "absent" and writing it back reads the same. A
// `former` key, which a decoder still reads but has migrated to the key that replaced it, is
// dropped, so that the next save leaves it out.
template <class Section>
Json keysNotWritten(const Json& object, const Section& section, std::initializer_list<std::string_view> former) {
    const Json written = section.toJson();
    const Json defaults = Section{}.toJson();
    Json extra = Json::object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::find(former.begin(), former.end(), it.key()) != former.end()) continue;
        if (!written.contains(it.key()) && !defaults.contains(it.key())) extra[it.key()] = it.value();
    }
    return extra;
}

template <class Section>
void readSection(const Json& document, std::string_view key, Section& section, Json& otherKeys,
                 std::initializer_list<std::string_view> former = {}) {
    const auto it = document.find(key);
    if (it == document.end() || it->is_null()) return;
    try {
        section = json::decode<Section>(*it, key);
    } catch (const DecodingError& error) {
        throw DecodingError(std::string(key) + ": " + error.what());
    }
    if (Json extra = keysNotWritten(*it, section, former); !extra.empty()) otherKeys[std::string(key)] = std::move(extra);
}

} // namespace

Settings Settings::fromJson(const Json& document) {
    if (!document.is_object()) throw DecodingError("the settings document is not a JSON object");
    Settings settings;
    readSection(document, "model", settings.model, settings.otherKeys);
    readSection(document, "language", settings.language, settings.otherKeys);
    readSection(document, "cleanup", settings.cleanup, settings.otherKeys);
    readSection(document, "recording", settings.recording, settings.otherKeys);
    readSection(document, "team", settings.team, settings.otherKeys);
    readSection(document, "hotkey", settings.hotkey, settings.otherKeys);
    readSection(document, "dictionary", settings.dictionary, settings.otherKeys);
    readSection(document, "dictation", settings.dictation, settings.otherKeys, {"keepHistory"});
    readSection(document, "dock", settings.dock, settings.otherKeys);
    readSection(document, "shortcuts", settings.shortcuts, settings.otherKeys);
    readSection(document, "onboarding", settings.onboarding, settings.otherKeys);
    readSection(document, "integrations", settings.integrations, settings.otherKeys);
    settings.otherSections = json::unknownMembers(document, knownSections);
    return settings;
}

Json Settings::toJson() const {
    Json document = {
        {"model", model.toJson()},
        {"language", language.toJson()},
        {"cleanup", cleanup.toJson()},
        {"recording", recording.toJson()},
        {"team", team.toJson()},
        {"hotkey", hotkey.toJson()},
        {"dictionary", dictionary.toJson()},
        {"dictation", dictation.toJson()},
        {"dock", dock.toJson()},
        {"shortcuts", shortcuts.toJson()},
        {"onboarding", onboarding.toJson()},
        {"integrations", integrations.toJson()},
    };
    for (auto it = otherKeys.begin(); it != otherKeys.end(); ++it) {
        if (const auto section = document.find(it.key()); section != document.end() && section->is_object())
            json::mergeMissing(*section, it.value());
    }
    json::mergeMissing(document, otherSections);
    return document;
}

std::string Settings::encoded() const {
    return writeJson(toJson(), JsonFormat::editableFile());
}

Settings Settings::decode(std::string_view text) {
    return fromJson(json::parse(text));
}

} // namespace tovrin
