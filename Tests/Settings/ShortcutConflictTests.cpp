#include "OrvelCore/SettingsFile/ShortcutConflict.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/SettingsFile/Settings.hpp"
#include "OrvelCore/SettingsFile/ShortcutSettings.hpp"
#include "Support/KeyCombos.hpp"

namespace tovrin {
namespace {

using Kind = ShortcutConflict::Kind;

// Key codes of the settings file.
constexpr std::uint32_t A = 0, D = 2, Q = 12, R = 15, W = 13, three = 20, seven = 26, space = 49, F4 = 118,
                        F5 = 96, F12 = 111, F19 = 80, F = 3, deleteKey = 51, tab = 48;

TEST(KeyCombo, textsCapsMasksAndMenuKeys) {
    struct Case {
        KeyCombo combo;
        std::string display;
        std::vector<std::string> caps;
        std::uint32_t carbon;
        std::optional<std::string> menuKey;
    };
    const Case cases[] = {
        {keys(R, "com"), "Ctrl+Alt+Super+R", {"Ctrl", "Alt", "Super", "R"}, 0x1900, "r"},
        {keys(R, "coms"), "Ctrl+Alt+Shift+Super+R", {"Ctrl", "Alt", "Shift", "Super", "R"}, 0x1B00, "r"},
        {keys(three, "ms"), "Shift+Super+3", {"Shift", "Super", "3"}, 0x300, "3"},
        {keys(F5, "s"), "Shift+F5", {"Shift", "F5"}, 0x200, "\uF708"},
        {keys(F12, ""), "F12", {"F12"}, 0, "\uF70F"},
        {keys(F19, "c"), "Ctrl+F19", {"Ctrl", "F19"}, 0x1000, "\uF716"},
        {keys(A, "co"), "Ctrl+Alt+A", {"Ctrl", "Alt", "A"}, 0x1800, "a"},
        {keys(space, "cm"), "Ctrl+Super+Space", {"Ctrl", "Super", "Space"}, 0x1100, " "},
        {keys(deleteKey, "m"), "Super+?", {"Super"}, 0x100, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(c.combo.display(), c.display);
        std::vector<std::string> caps;
        for (const auto& cap : c.combo.keyCaps()) caps.push_back(cap.text);
        EXPECT_EQ(caps, c.caps);
        EXPECT_EQ(c.combo.carbonModifiers(), c.carbon);
        EXPECT_EQ(c.combo.menuKeyEquivalent(), c.menuKey);
    }
    EXPECT_EQ(keys(deleteKey, "").keyCap(), std::nullopt);
    EXPECT_TRUE(KeyCombo::isFunctionKey(F5));
    EXPECT_TRUE(KeyCombo::isFunctionKey(F19));
    EXPECT_FALSE(KeyCombo::isFunctionKey(F)) << "the letter F";
    EXPECT_FALSE(KeyCombo::isFunctionKey(deleteKey));
}

TEST(ShortcutConflict, theChecksInTheirOrder) {
    const auto own = ShortcutConflict::ownShortcuts(ShortcutSettings::defaultRecord, std::nullopt);
    struct Case {
        const char* name;
        KeyCombo combo;
        std::string editing;
        std::optional<ShortcutConflict> expected;
    };
    const Case cases[] = {
        {"a key outside the table", keys(deleteKey, "com"), "", ShortcutConflict{Kind::unsupportedKey, ""}},
        {"no modifier", keys(R, ""), "", ShortcutConflict{Kind::typing, ""}},
        {"Shift does not count", keys(R, "s"), "", ShortcutConflict{Kind::typing, ""}},
        {"one modifier, though the table names it", keys(space, "m"), "", ShortcutConflict{Kind::appShortcuts, ""}},
        {"a function key alone reaches the clash step", keys(F5, ""), "", std::nullopt},
        {"a function key in the table", keys(F5, "co"), "", ShortcutConflict{Kind::system, "Switch to a Text Console"}},
        {"the window manager's", keys(F4, "o"), "", ShortcutConflict{Kind::system, "Close Window"}},
        {"F12 is the last console", keys(F12, "co"), "", ShortcutConflict{Kind::system, "Switch to a Text Console"}},
        // What another desktop keeps for itself is free on Linux unless this desktop binds it.
        {"Ctrl+Super+Q", keys(Q, "cm"), "", std::nullopt},
        {"Alt+Super+D", keys(D, "om"), "", std::nullopt},
        {"Alt+Super+F5", keys(F5, "om"), "", std::nullopt},
        {"Shift and Super only", keys(three, "ms"), "", ShortcutConflict{Kind::appShortcuts, ""}},
        {"the fixed pick shortcut", keys(W, "com"), "Record Audio",
         ShortcutConflict{Kind::tovrin, "Record App or Window…"}},
        {"the row being edited is skipped", keys(R, "com"), "Record Screen", std::nullopt},
        {"another row", keys(R, "com"), "Record Audio", ShortcutConflict{Kind::tovrin, "Record Screen"}},
        {"free", keys(R, "coms"), "Record Audio", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShortcutConflict::check(c.combo, c.editing, own, {}), c.expected);
    }

    // The clash step alone (as the dictation key asks it) finds what the modifier rule refused first.
    EXPECT_EQ(ShortcutConflict::clash(keys(tab, "o"), "", own, {}), (ShortcutConflict{Kind::system, "Switch Windows"}));
    EXPECT_EQ(ShortcutConflict::clash(keys(three, "ms"), "", own, {}), std::nullopt);
    EXPECT_EQ(ShortcutConflict::clash(keys(space, "m"), "", own, {}), std::nullopt);
    // The desktop's own shortcuts, the later of two equal ones winning.
    const ShortcutConflict::Symbolic symbolic{{keys(seven, "ms"), "Switch to application 7"},
                                              {keys(seven, "ms"), "Move window to workspace 7"}};
    EXPECT_EQ(ShortcutConflict::clash(keys(seven, "ms"), "", own, symbolic),
              (ShortcutConflict{Kind::system, "Move window to workspace 7"}));
    EXPECT_EQ(ShortcutConflict::check(keys(seven, "coms"), "", own, {{keys(seven, "coms"), ""}}),
              (ShortcutConflict{Kind::system, ""}));
}

TEST(ShortcutConflict, theDesktopsBindingsComeFromTheInstalledReaderAtEachCall) {
    EXPECT_TRUE(ShortcutConflict::symbolicHotKeys().empty()) << "no reader installed";
    int reads = 0;
    ShortcutConflict::setDesktopShortcutReader([&] {
        ++reads;
        return ShortcutConflict::Symbolic{{keys(R, "cos"), "Switch to workspace 1"}};
    });
    EXPECT_EQ(ShortcutConflict::symbolicHotKeys().size(), 1u);
    EXPECT_EQ(ShortcutConflict::symbolicHotKeys().front().second, "Switch to workspace 1");
    EXPECT_EQ(reads, 2);
    ShortcutConflict::setDesktopShortcutReader({});
    EXPECT_TRUE(ShortcutConflict::symbolicHotKeys().empty());
}

TEST(ShortcutConflict, messagesNameTheDesktopsKeys) {
    const std::pair<ShortcutConflict, const char*> cases[] = {
        {{Kind::system, ""}, "The desktop uses this shortcut"},
        {{Kind::system, "Switch to workspace 1"}, "The desktop uses this for Switch to workspace 1"},
        {{Kind::tovrin, "Record App or Window…"}, "Already used for Record App or Window…"},
        {{Kind::typing, ""}, "Add Ctrl, Alt or Super: this would fire while you type"},
        {{Kind::appShortcuts, ""}, "Use two of Ctrl, Alt, Super: apps use this for their own commands"},
        {{Kind::unsupportedKey, ""}, "Use a letter, a number, Space or a function key"},
        {{Kind::needsModifier, ""}, "Hold Ctrl, Alt, Shift or Super with the key"},
        {{Kind::otherApp, ""}, "Another app has this shortcut; pick another"},
    };
    for (const auto& [conflict, text] : cases) EXPECT_EQ(conflict.message(), text);
}

TEST(ShortcutSettingsDecoding, refusedCombinationsFallBackAndNeverFailTheDocument) {
    const auto section = [](const char* text) { return ShortcutSettings::fromJson(json::parse(text)); };
    const KeyCombo standard = ShortcutSettings::defaultRecord;
    struct Case {
        const char* text;
        KeyCombo record;
        std::optional<KeyCombo> recordAudio;
    };
    const Case cases[] = {
        {R"({"record": {"keyCode": 15, "command": true}})", standard, std::nullopt},
        // Kept: only another desktop's table ever refused it.
        {R"({"record": {"keyCode": 12, "control": true, "command": true}})", keys(Q, "cm"), std::nullopt},
        {R"({"record": {"keyCode": 96, "control": true, "option": true}})", standard, std::nullopt},
        {R"({"record": {"keyCode": 96}})", keys(F5, ""), std::nullopt},
        {R"({"record": {"keyCode": 15}})", standard, std::nullopt},
        {R"({"record": {"keyCode": 51, "control": true, "option": true, "command": true}})", standard, std::nullopt},
        {R"({"record": {"keyCode": -1, "control": true, "option": true, "command": true}})", standard, std::nullopt},
        {R"({"record": {"keyCode": 4294967296, "control": true, "option": true}})", standard, std::nullopt},
        {R"({"record": {"keyCode": "15"}})", standard, std::nullopt},
        {R"({"record": {"keyCode": 0, "control": "yes", "option": true}})", standard, std::nullopt},
        {R"({"record": [15]})", standard, std::nullopt},
        {R"({"recordAudio": {"keyCode": 0, "control": true, "option": true, "command": true}})", standard,
         keys(A, "com")},
        {R"({"recordAudio": {"keyCode": 0, "command": true}})", standard, std::nullopt},
        {R"({"record": {"keyCode": 13, "control": true, "option": true, "command": true},
             "recordAudio": {"keyCode": 15, "control": true, "option": true, "command": true}})",
         standard, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto shortcuts = section(c.text);
        EXPECT_EQ(shortcuts.record, c.record);
        EXPECT_EQ(shortcuts.recordAudio, c.recordAudio);
    }

    // Only a section that is not an object fails the document.
    EXPECT_THROW(Settings::fromJson(json::parse(R"({"shortcuts": "Ctrl+R"})")), DecodingError);
    EXPECT_NO_THROW(Settings::fromJson(json::parse(R"({"shortcuts": {"record": {"keyCode": 999}}})")));
}

} // namespace
} // namespace tovrin
