#include "OrvelCore/SettingsFile/Settings.hpp"

namespace tovrin {
namespace {

const std::initializer_list<std::string_view> knownSections = {
    "model",      "language",  "cleanup", "recording", "team",         "hotkey",
    "dictionary", "dictation", "dock",    "shortcuts", "integrations", "onboarding",
};

template <class Section>
void readSection(const Json& document, std::string_view key, Section& section) {
    const auto it = document.find(key);
    if (it == document.end() || it->is_null()) return;
    try {
        section = json::decode<Section>(*it, key);
    } catch (const DecodingError& error) {
        throw DecodingError(std::string(key) + ": " + error.what());
    }
}

} // namespace

Settings Settings::fromJson(const Json& document) {
    if (!document.is_object()) throw DecodingError("the settings document is not a JSON object");
    Settings settings;
    readSection(document, "model", settings.model);
    readSection(document, "language", settings.language);
    readSection(document, "cleanup", settings.cleanup);
    readSection(document, "recording", settings.recording);
    readSection(document, "team", settings.team);
    readSection(document, "hotkey", settings.hotkey);
    readSection(document, "dictionary", settings.dictionary);
    readSection(document, "dictation", settings.dictation);
    readSection(document, "dock", settings.dock);
    readSection(document, "shortcuts", settings.shortcuts);
    readSection(document, "onboarding", settings.onboarding);
    if (const auto it = document.find("integrations"); it != document.end() && !it->is_null()) {
        if (!it->is_object()) throw DecodingError("integrations: expected an object");
        settings.integrations.value = *it;
    }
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
    };
    if (integrations.value) document["integrations"] = *integrations.value;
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
