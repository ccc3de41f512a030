#include "OrvelCore/SettingsFile/Settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin {
namespace {

Settings decoded(const char* text) {
    return Settings::decode(text);
}

TEST(Settings, anEmptyDocumentHasTheInstalledDefaults) {
    const Settings settings = decoded("{}");
    EXPECT_EQ(settings, Settings{});
    EXPECT_EQ(settings.model.id, std::nullopt);
    EXPECT_EQ(settings.cleanup.mode, CleanupSettings::Mode::literal);
    EXPECT_EQ(settings.cleanup.model, "gpt-5.6-luna");
    EXPECT_EQ(settings.recording.liveNotesMinutes, 5);
    EXPECT_EQ(settings.recording.framesPerSecond, 30);
    EXPECT_EQ(settings.recording.maxDimension, 1920);
    EXPECT_EQ(settings.recording.summary, "included");
    EXPECT_EQ(settings.team.prefix, "orvel");
    EXPECT_EQ(settings.hotkey.key, HotkeyKey::rightControl);
    EXPECT_TRUE(settings.dock.show);
    EXPECT_EQ(settings.shortcuts.record, ShortcutSettings::defaultRecord);
    EXPECT_FALSE(settings.shortcuts.recordAudio);
    EXPECT_EQ(settings.dictation.history, HistoryRetention::month);
    EXPECT_FALSE(settings.onboarding.completed);
}

TEST(Settings, nullSectionsTakeTheirDefaults) {
    EXPECT_EQ(decoded(R"({"recording": null, "team": null, "integrations": null})"), Settings{});
}

TEST(Settings, aBadPresentSectionFailsTheWholeDocument) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"not an object", "[1]"},
        {"section of the wrong type", R"({"recording": 3})"},
        {"field of the wrong type", R"({"recording": {"microphone": "yes"}})"},
        {"unknown clean-up mode", R"({"cleanup": {"mode": "Codex"}})"},
        {"number as a team endpoint", R"({"team": {"endpoint": 5}})"},
        {"hotkey key not a string", R"({"hotkey": {"key": 1}})"},
        {"unknown history", R"({"dictation": {"history": "year"}})"},
        {"integrations not an object", R"({"integrations": []})"},
        {"not JSON", "{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decoded(c.text), DecodingError);
    }
}

TEST(Settings, unknownSectionsAndKeptSectionsSurviveARoundTrip) {
    const char* text = R"({
        "future": {"x": [1, 2], "y": "a/b"},
        "integrations": {"linearTeamID": "T1", "mcpServers": [{"id": "s"}]},
        "model": {"id": "whisper-small"}
    })";
    const Settings settings = decoded(text);
    const Json written = json::parse(settings.encoded());
    EXPECT_EQ(written["future"], json::parse(R"({"x": [1, 2], "y": "a/b"})"));
    EXPECT_EQ(written["integrations"]["mcpServers"][0]["id"], "s");
    EXPECT_EQ(written["model"]["id"], "whisper-small");
    EXPECT_EQ(Settings::decode(settings.encoded()), settings);
}

// Every typed section this version writes, so that a section added later is covered too.
std::vector<std::string> typedSections() {
    std::vector<std::string> names;
    const Json defaults = Settings{}.toJson();
    for (const auto& [name, value] : defaults.items()) {
        if (value.is_object()) names.push_back(name);
    }
    return names;
}

TEST(Settings, unknownKeysInsideEverySectionSurviveALoadAndASave) {
    const Json laterKeys = json::parse(R"({"laterSwitch": true, "laterList": [{"a": "b/c"}], "laterNull": null})");
    Json document = Json::object();
    for (const std::string& name : typedSections())
        document[name] = laterKeys;
    ASSERT_GE(document.size(), 11u);

    const Settings settings = Settings::fromJson(document);
    const Json written = json::parse(settings.encoded());
    for (const std::string& name : typedSections()) {
        SCOPED_TRACE(name);
        for (const auto& [key, value] : laterKeys.items())
            EXPECT_EQ(written[name][key], value) << key;
    }
    EXPECT_EQ(Settings::decode(settings.encoded()), settings) << "a second save writes the same";
}

TEST(Settings, keptUnknownKeysNeverOverrideOrBringBackKnownOnes) {
    Settings settings = decoded(R"({
        "language": {"code": "de", "later": 1},
        "recording": {"framesPerSecond": 24, "later": 2},
        "model": {"id": "whisper-small", "later": 3}
    })");
    settings.language.code.reset();
    settings.recording.framesPerSecond = 60;
    settings.model.id = "whisper-base.en";
    const Json written = json::parse(settings.encoded());
    EXPECT_FALSE(written["language"].contains("code")) << "a cleared setting stays cleared";
    EXPECT_EQ(written["recording"]["framesPerSecond"], 60);
    EXPECT_EQ(written["model"]["id"], "whisper-base.en");
    EXPECT_EQ(written["language"]["later"], 1);
    EXPECT_EQ(written["recording"]["later"], 2);
    EXPECT_EQ(written["model"]["later"], 3);
}

TEST(RecordingSettingsDecoding, liveNotesRunAtMostEveryMinute) {
    const std::pair<int, int> cases[] = {{-5, 1}, {0, 1}, {1, 1}, {7, 7}, {600, 600}};
    for (const auto& [written, read] : cases) {
        const Json document = {{"recording", {{"liveNotesMinutes", written}}}};
        EXPECT_EQ(Settings::fromJson(document).recording.liveNotesMinutes, read) << written;
    }
}

TEST(Settings, encodesPrettySortedWithUnescapedSlashesAndAFinalLineFeed) {
    Settings settings;
    settings.team.endpoint = "https://s3.example.com";
    const std::string text = settings.encoded();
    EXPECT_NE(text.find("\"endpoint\" : \"https://s3.example.com\""), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_LT(text.find("\"cleanup\""), text.find("\"dictation\""));
    EXPECT_EQ(text.find("\\/"), std::string::npos);
}

TEST(TeamSettingsDecoding, decidesUploadAllForOlderSections) {
    struct Case {
        const char* name;
        const char* team;
        bool uploadAll;
    };
    const Case cases[] = {
        {"empty section", "{}", false},
        {"bucket without marker shares everything", R"({"endpoint": "https://s3", "bucket": "b"})", true},
        {"bucket with uploadAll false", R"({"endpoint": "https://s3", "bucket": "b", "uploadAll": false})", false},
        {"marker false still counts as present",
         R"({"endpoint": "https://s3", "bucket": "b", "uploadAllOptIn": false})", false},
        {"marker and uploadAll without a bucket", R"({"uploadAll": true, "uploadAllOptIn": true})", true},
        {"null uploadAll counts as missing", R"({"endpoint": "https://s3", "bucket": "b", "uploadAll": null})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto team = TeamSettings::fromJson(json::parse(c.team));
        EXPECT_EQ(team.uploadAll, c.uploadAll);
        EXPECT_TRUE(team.uploadAllOptIn);
    }
    const Json written = TeamSettings{}.toJson();
    EXPECT_EQ(written.size(), 16u);
    EXPECT_EQ(written["prefix"], "orvel");
    EXPECT_EQ(written["uploadAllOptIn"], true);
    EXPECT_EQ(written["folderSuffix"], "");
    EXPECT_EQ(TeamSettings::fromJson(json::parse(R"({"folderSuffix": "k7x2qp"})")).folderSuffix, "k7x2qp");
}

TEST(TeamSettingsEquality, comparesNamesByCanonicalEquivalence) {
    TeamSettings composed;
    composed.memberName = "Zo\xC3\xAB"; // ë as one scalar
    TeamSettings decomposed;
    decomposed.memberName = "Zoe\xCC\x88"; // e + combining diaeresis
    EXPECT_EQ(composed, decomposed);
    decomposed.memberName = "Zoe";
    EXPECT_NE(composed, decomposed);
}

TEST(TeamSettings, effectiveMemberNamePrefersTheHostedNameThenTheMemberThenTheAccount) {
    struct Case {
        const char* name;
        const char* workspaceID;
        const char* hostedMemberName;
        const char* memberName;
        std::optional<std::string> accountName;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"hosted name inside a workspace", "w1", " Ana R ", "ana", "Ana Ruiz", "Ana R"},
        {"hosted name outside a workspace", "", "Ana R", "ana", "Ana Ruiz", "ana"},
        {"blank hosted name", "w1", " \n", "\tana ", std::nullopt, "ana"},
        {"the account's name last", "", "", " ", " Ana Ruiz\n", "Ana Ruiz"},
        {"nothing", "", "", "", " ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TeamSettings team;
        team.workspaceID = c.workspaceID;
        team.hostedMemberName = c.hostedMemberName;
        team.memberName = c.memberName;
        EXPECT_EQ(team.effectiveMemberName(c.accountName), c.expected);
    }
}

TEST(HotkeySettingsDecoding, readsTolerantlyAndMovesLeftOptionOnce) {
    struct Case {
        const char* name;
        const char* hotkey;
        HotkeyKey key;
        bool hasChord;
        bool hasCombo;
        bool moved;
    };
    const Case cases[] = {
        {"empty", "{}", HotkeyKey::rightControl, false, false, false},
        {"left option before the migration", R"({"key": "left-option"})", HotkeyKey::rightControl, false, false, true},
        {"left option after the migration", R"({"key": "left-option", "migration": 1})", HotkeyKey::leftOption, false,
         false, false},
        {"one-member chord is dropped first", R"({"key": "left-option", "chord": {"control": true}})",
         HotkeyKey::rightControl, false, false, true},
        {"two-member chord keeps the key", R"({"key": "left-option", "chord": {"control": true, "option": true}})",
         HotkeyKey::leftOption, true, false, false},
        {"unknown key", R"({"key": "caps-lock", "migration": 1})", HotkeyKey::rightControl, false, false, false},
        {"combo without modifiers is dropped", R"({"key": "fn", "migration": 1, "combo": {"keyCode": 40}})",
         HotkeyKey::fn, false, false, false},
        {"combo with a key outside the table is dropped",
         R"({"migration": 1, "combo": {"keyCode": 200, "control": true}})", HotkeyKey::rightControl, false, false,
         false},
        {"valid combo", R"({"migration": 1, "combo": {"keyCode": 40, "control": true}})", HotkeyKey::rightControl,
         false, true, false},
        {"broken chord is dropped", R"({"migration": 1, "chord": "ctrl"})", HotkeyKey::rightControl, false, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hotkey = HotkeySettings::fromJson(json::parse(c.hotkey));
        EXPECT_EQ(hotkey.key, c.key);
        EXPECT_EQ(hotkey.chord.has_value(), c.hasChord);
        EXPECT_EQ(hotkey.combo.has_value(), c.hasCombo);
        EXPECT_EQ(hotkey.movedFromLeftOption, c.moved);
        EXPECT_EQ(hotkey.migration, 1);
        EXPECT_TRUE(hotkey.handsFree);
    }
}

TEST(ShortcutSettingsDecoding, keepsTheFixedShortcutFree) {
    const auto pick = ShortcutSettings::pickShortcut.toJson();
    const auto record = ShortcutSettings::defaultRecord.toJson();
    struct Case {
        const char* name;
        Json section;
        KeyCombo record;
        bool hasAudio;
    };
    KeyCombo shiftPick = ShortcutSettings::pickShortcut;
    shiftPick.shift = true;
    const Case cases[] = {
        {"missing", Json::object(), ShortcutSettings::defaultRecord, false},
        {"broken record", {{"record", "R"}}, ShortcutSettings::defaultRecord, false},
        {"record on the fixed shortcut", {{"record", pick}}, ShortcutSettings::defaultRecord, false},
        {"shifted fixed shortcut stays", {{"record", shiftPick.toJson()}}, shiftPick, false},
        {"audio equal to record", {{"recordAudio", record}}, ShortcutSettings::defaultRecord, false},
        {"audio on the fixed shortcut", {{"recordAudio", pick}}, ShortcutSettings::defaultRecord, false},
        {"audio of its own", {{"recordAudio", shiftPick.toJson()}}, ShortcutSettings::defaultRecord, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shortcuts = ShortcutSettings::fromJson(c.section);
        EXPECT_EQ(shortcuts.record, c.record);
        EXPECT_EQ(shortcuts.recordAudio.has_value(), c.hasAudio);
    }
}

TEST(DictationSettingsDecoding, readsTheFormerHistorySwitch) {
    EXPECT_EQ(DictationSettings::fromJson(json::parse(R"({"keepHistory": false})")).history, HistoryRetention::off);
    EXPECT_EQ(DictationSettings::fromJson(json::parse(R"({"keepHistory": true})")).history, HistoryRetention::month);
    EXPECT_EQ(DictationSettings::fromJson(json::parse(R"({"history": "week", "keepHistory": false})")).history,
              HistoryRetention::week);
    const Json written = DictationSettings::fromJson(json::parse(R"({"keepHistory": false})")).toJson();
    EXPECT_FALSE(written.contains("keepHistory"));
    EXPECT_EQ(written["history"], "off");
}

TEST(DictationSettingsDecoding, aSavedFileDropsTheFormerHistorySwitchOnceMigrated) {
    const Settings settings = Settings::fromJson(json::parse(R"({"dictation": {"keepHistory": false, "newer": 1}})"));
    const Json dictation = json::parse(settings.encoded())["dictation"];
    EXPECT_FALSE(dictation.contains("keepHistory")) << dictation.dump();
    EXPECT_EQ(dictation["history"], "off");
    EXPECT_EQ(dictation["newer"], 1) << "keys of a newer version stay";
}

TEST(ModelAndLanguageSettings, writeOnlyThePresentKeys) {
    EXPECT_EQ(ModelSettings{}.toJson(), Json::object());
    EXPECT_EQ(LanguageSettings{}.toJson(), Json::object());
    const auto language = LanguageSettings::fromJson(json::parse(R"({"code": "es", "spoken": ["es", "en"]})"));
    EXPECT_EQ(language.code, "es");
    EXPECT_EQ(language.spoken, (std::vector<std::string>{"es", "en"}));
    EXPECT_THROW(ModelSettings::fromJson(json::parse(R"({"id": 3})")), DecodingError);
}

} // namespace
} // namespace tovrin
