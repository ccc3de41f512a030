#include "OrvelCore/Settings/DictationKeyRow.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Recording/ShortcutStatus.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Kind = ShortcutConflict::Kind;
using H = HotkeyKey;

constexpr std::uint32_t D = 2, R = 15, W = 13, F4 = 118, deleteKey = 51;

KeyCombo combo(std::uint32_t code, bool control, bool option, bool command, bool shift = false) {
    return {.keyCode = code, .control = control, .option = option, .command = command, .shift = shift};
}

TEST(DictationKeyRow, theSevenRulesOfARecordedTrigger) {
    const auto own = ShortcutConflict::ownShortcuts(ShortcutSettings::defaultRecord, std::nullopt);
    const DictationTrigger current(combo(D, true, true, false));
    struct Case {
        const char* name;
        DictationTrigger trigger;
        bool grabbable;
        std::optional<ShortcutConflict> expected;
        bool tried;
    };
    const Case cases[] = {
        {"the trigger in force, without a trial", current, false, std::nullopt, false},
        {"a single key", DictationTrigger(H::leftCommand), false, std::nullopt, false},
        {"a chord", DictationTrigger(ModifierChord{.fn = true, .control = true}), false, std::nullopt, false},
        {"a key outside the table", DictationTrigger(combo(deleteKey, false, false, true)), true,
         ShortcutConflict{Kind::unsupportedKey, ""}, false},
        {"no modifier", DictationTrigger(combo(R, false, false, false)), true, ShortcutConflict{Kind::needsModifier, ""},
         false},
        {"this program's shortcut", DictationTrigger(combo(W, true, true, true)), true,
         ShortcutConflict{Kind::tovrin, "Record App or Window…"}, false},
        {"reserved by Linux", DictationTrigger(combo(F4, false, true, false)), true,
         ShortcutConflict{Kind::system, "Close Window"}, false},
        {"Shift alone with a letter", DictationTrigger(combo(R, false, false, false, true)), true,
         ShortcutConflict{Kind::typing, ""}, false},
        {"held by another application", DictationTrigger(combo(R, true, true, false)), false,
         ShortcutConflict{Kind::otherApp, ""}, true},
        {"free", DictationTrigger(combo(R, true, true, false)), true, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool tried = false;
        const auto trial = [&](const KeyCombo&) {
            tried = true;
            return c.grabbable;
        };
        EXPECT_EQ(DictationKeyRow::checkTrigger(c.trigger, current, own, {}, trial), c.expected);
        EXPECT_EQ(tried, c.tried);
    }
}

TEST(DictationKeyRow, savingAndChoosingKeys) {
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    LogCapture log;

    DictationKeyRow::saveTrigger(store, DictationTrigger(combo(D, true, true, false)));
    EXPECT_EQ(store.current().hotkey.combo, combo(D, true, true, false));
    EXPECT_TRUE(log.contains("hotkey: recorded combo Ctrl+Alt+D"));

    DictationKeyRow::saveTrigger(store, DictationTrigger(ModifierChord{.fn = true, .control = true}));
    EXPECT_EQ(store.current().hotkey.combo, std::nullopt);
    EXPECT_EQ(store.current().hotkey.chord, (ModifierChord{.fn = true, .control = true}));
    EXPECT_EQ(store.current().hotkey.key, defaultHotkeyKey) << "a chord leaves the key";

    DictationKeyRow::saveTrigger(store, DictationTrigger(H::leftCommand));
    EXPECT_EQ(store.current().hotkey.key, H::leftCommand);
    EXPECT_EQ(store.current().hotkey.chord, std::nullopt);
    EXPECT_FALSE(DictationKeyRow::isListedKey(store.current().hotkey)) << "left Super is not offered";

    DictationKeyRow::chooseKey(store, H::rightOption);
    EXPECT_EQ(store.current().hotkey.key, H::rightOption);
    EXPECT_TRUE(DictationKeyRow::isListedKey(store.current().hotkey));
    std::filesystem::remove(store.file());
    DictationKeyRow::chooseKey(store, H::rightOption);
    EXPECT_FALSE(std::filesystem::exists(store.file())) << "the key in force changes nothing";
}

TEST(DictationKeyRow, theDefaultKeyIsTheMenusFirstAndAFreshInstallShowsItListed) {
    ASSERT_FALSE(DictationKeyRow::choices().empty());
    EXPECT_EQ(DictationKeyRow::choices().front(), defaultHotkeyKey);
    EXPECT_TRUE(DictationKeyRow::isListedKey(Settings{}.hotkey)) << "the fresh settings' key is ticked, not custom";
}

TEST(DictationKeyRow, theLineUnderTheRow) {
    using Line = DictationKeyRow::StatusLine;
    HotkeySettings listed;
    listed.key = H::rightCommand;
    HotkeySettings custom = listed;
    custom.combo = combo(D, true, true, false);
    HotkeySettings quiet = custom;
    quiet.handsFree = false;
    struct Case {
        const char* name;
        std::optional<ShortcutConflict> problem;
        bool listening;
        bool taken;
        HotkeySettings hotkey;
        bool justSaved;
        std::optional<Line> expected;
    };
    const Case cases[] = {
        {"a clash", ShortcutConflict{Kind::system, "Spotlight"}, true, false, listed, false,
         Line{"Spotlight already uses this. Try another one.", Line::Tone::amber}},
        {"another application", ShortcutConflict{Kind::otherApp, ""}, true, false, listed, false,
         Line{"Another app already uses this. Try another one.", Line::Tone::amber}},
        {"a rule", ShortcutConflict{Kind::needsModifier, ""}, true, false, listed, false,
         Line{"Hold Ctrl, Alt, Shift or Super with the key", Line::Tone::amber}},
        {"listening", std::nullopt, true, true, custom, true, std::nullopt},
        {"taken later", std::nullopt, false, true, custom, false,
         Line{"Another app has this shortcut; pick another", Line::Tone::red}},
        {"a custom trigger", std::nullopt, false, false, custom, false,
         Line{"Hold to dictate · press twice for hands-free", Line::Tone::secondary}},
        {"without hands-free", std::nullopt, false, false, quiet, false, Line{"Hold to dictate", Line::Tone::secondary}},
        {"a listed key just saved", std::nullopt, false, false, listed, true,
         Line{"Hold to dictate · press twice for hands-free", Line::Tone::secondary}},
        {"a listed key", std::nullopt, false, false, listed, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DictationKeyRow::statusLine(c.problem, c.listening, c.taken, c.hotkey, c.justSaved), c.expected);
    }
}

TEST(DictationKeyRecorder, aGestureIsSavedAndEndsTheCapture) {
    ShortcutStatus status;
    DictationKeyRecorder recorder(status);
    std::vector<DictationTrigger> saved;
    const auto refuseR = [](const DictationTrigger& trigger) -> std::optional<ShortcutConflict> {
        if (trigger.combo() && trigger.combo()->keyCode == R) return ShortcutConflict{Kind::needsModifier, ""};
        return std::nullopt;
    };
    recorder.start(refuseR, [&](const DictationTrigger& trigger) { saved.push_back(trigger); });
    ASSERT_TRUE(status.capturing);

    // R alone is refused; capture goes on with the reason shown.
    recorder.feed(ShortcutRecorder::KeyDown{R});
    recorder.feed(ShortcutRecorder::KeyUp{R});
    EXPECT_TRUE(recorder.isListening());
    EXPECT_EQ(recorder.problem(), (ShortcutConflict{Kind::needsModifier, ""}));

    // Left Super pressed and let go.
    recorder.modifiersChanged(keyCode(H::leftCommand), ModifierFlags::command);
    EXPECT_EQ(recorder.caps(), (std::vector<KeyCap>{{"Super", "Super"}, {"…", ""}}));
    recorder.modifiersChanged(keyCode(H::leftCommand), 0);
    EXPECT_FALSE(recorder.isListening());
    EXPECT_FALSE(status.capturing);
    EXPECT_EQ(saved, std::vector<DictationTrigger>{DictationTrigger(H::leftCommand)});

    // Escape saves nothing; a combination a recording shortcut caught arrives as a key.
    recorder.start({}, [&](const DictationTrigger& trigger) { saved.push_back(trigger); });
    recorder.feed(ShortcutRecorder::KeyDown{53});
    EXPECT_FALSE(recorder.isListening());
    recorder.start({}, [&](const DictationTrigger& trigger) { saved.push_back(trigger); });
    status.heard(ShortcutSettings::defaultRecord);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1], DictationTrigger(KeyCombo{.keyCode = R}));
}

TEST(DictationKeyRow, theFnKeyHelpAndItsWayOut) {
    struct Case {
        const char* name;
        HotkeySettings hotkey;
        bool listening;
        bool shown;
    };
    const Case cases[] = {
        {"fn alone", {.key = HotkeyKey::fn}, false, true},
        {"a chord with fn", {.key = HotkeyKey::rightOption, .chord = ModifierChord{.fn = true, .control = true}}, false, true},
        {"a chord without fn", {.key = HotkeyKey::fn, .chord = ModifierChord{.control = true, .option = true}}, false, false},
        {"a combination wins over fn", {.key = HotkeyKey::fn, .combo = KeyCombo{.keyCode = 2, .control = true}}, false, false},
        {"while recording", {.key = HotkeyKey::fn}, true, false},
        {"right Alt", {.key = HotkeyKey::rightOption}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DictationKeyRow::fnKeyHelp(c.hotkey, c.listening).has_value(), c.shown);
    }
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    Settings settings;
    settings.hotkey = {.key = HotkeyKey::fn, .chord = ModifierChord{.fn = true, .shift = true}};
    store.save(settings);
    DictationKeyRow::useFallbackKey(store);
    const HotkeySettings reread = SettingsStore(store.file()).current().hotkey;
    EXPECT_EQ(reread.key, HotkeyKey::rightControl);
    EXPECT_EQ(reread.chord, std::nullopt);
}

} // namespace
} // namespace tovrin
