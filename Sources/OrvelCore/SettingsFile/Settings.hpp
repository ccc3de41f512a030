#pragma once

#include "OrvelCore/SettingsFile/CleanupSettings.hpp"
#include "OrvelCore/SettingsFile/DictationSettings.hpp"
#include "OrvelCore/SettingsFile/DictionarySettings.hpp"
#include "OrvelCore/SettingsFile/DockSettings.hpp"
#include "OrvelCore/SettingsFile/HotkeySettings.hpp"
#include "OrvelCore/SettingsFile/IntegrationSettings.hpp"
#include "OrvelCore/SettingsFile/LanguageSettings.hpp"
#include "OrvelCore/SettingsFile/ModelSettings.hpp"
#include "OrvelCore/SettingsFile/OnboardingSettings.hpp"
#include "OrvelCore/SettingsFile/RecordingSettings.hpp"
#include "OrvelCore/SettingsFile/ShortcutSettings.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"

namespace tovrin {

// The settings document, settings.json. Every section is optional: a missing (or null)
// section takes its defaults, while a present section that does not decode fails the whole
// document. Sections this version does not know, and keys inside a typed section that its
// decoder does not know, are carried through a save unchanged.
struct Settings {
    ModelSettings model;
    LanguageSettings language;
    CleanupSettings cleanup;
    RecordingSettings recording;
    TeamSettings team;
    HotkeySettings hotkey;
    DictionarySettings dictionary;
    DictationSettings dictation;
    DockSettings dock;
    ShortcutSettings shortcuts;
    IntegrationSettings integrations;
    OnboardingSettings onboarding;
    Json otherSections = Json::object(); // sections of a newer version, by key
    Json otherKeys = Json::object();     // section name → the keys of a newer version inside it

    // Throws DecodingError naming the section and key that were wrong.
    static Settings fromJson(const Json& document);
    Json toJson() const;

    // The bytes of settings.json: pretty-printed, sorted keys, slashes unescaped, a final line feed.
    std::string encoded() const;
    static Settings decode(std::string_view text);

    bool operator==(const Settings&) const = default;
};

} // namespace tovrin
