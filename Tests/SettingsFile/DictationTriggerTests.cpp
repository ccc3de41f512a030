#include "OrvelCore/SettingsFile/DictationTrigger.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

#include "OrvelCore/SettingsFile/HotkeySettings.hpp"

namespace tovrin {
namespace {

TEST(DictationTrigger, theCombinationWinsOverTheChordAndTheChordOverTheKey) {
    const ModifierChord chord{.control = true, .option = true};
    const KeyCombo combo{.keyCode = 40, .command = true};
    HotkeySettings settings;
    settings.key = HotkeyKey::leftShift;
    EXPECT_EQ(settings.trigger(), DictationTrigger(HotkeyKey::leftShift));
    settings.chord = chord;
    EXPECT_EQ(settings.trigger(), DictationTrigger(chord));
    settings.combo = combo;
    EXPECT_EQ(settings.trigger(), DictationTrigger(combo));
}

TEST(DictationTrigger, aLeftOptionSectionWithATwoMemberChordKeepsTheChordAsTrigger) {
    const auto settings =
        HotkeySettings::fromJson(json::parse(R"({"key": "left-option", "chord": {"control": true, "option": true}})"));
    EXPECT_EQ(settings.key, HotkeyKey::leftOption);
    EXPECT_FALSE(settings.movedFromLeftOption);
    EXPECT_EQ(settings.trigger(), DictationTrigger(ModifierChord{.control = true, .option = true}));
}

TEST(DictationTrigger, namesKeysChordsAndCombinationsInLinuxWords) {
    struct Case {
        const char* name;
        DictationTrigger trigger;
        const char* displayName;
        const char* label;
        const char* spokenName;
        const char* logName;
    };
    const Case cases[] = {
        {"fn", DictationTrigger(HotkeyKey::fn), "fn", "fn", "fn", "fn"},
        {"right control", DictationTrigger(HotkeyKey::rightControl), "right Ctrl", "Right Ctrl", "Right Control",
         "right-control"},
        {"left option", DictationTrigger(HotkeyKey::leftOption), "left Alt", "Left Alt", "Left Alt", "left-option"},
        {"right command", DictationTrigger(HotkeyKey::rightCommand), "right Super", "Right Super", "Right Super",
         "right-command"},
        {"chord fn and command", DictationTrigger(ModifierChord{.fn = true, .command = true}), "fn+Super", "fn+Super",
         "fn Super", "chord fn+Super"},
        {"chord in fixed order", DictationTrigger(ModifierChord{.control = true, .option = true, .shift = true}),
         "Ctrl+Alt+Shift", "Ctrl+Alt+Shift", "Control Alt Shift", "chord Ctrl+Alt+Shift"},
        {"combination", DictationTrigger(KeyCombo{.keyCode = 15, .control = true, .option = true, .command = true}),
         "Ctrl+Alt+Super+R", "Ctrl+Alt+Super+R", "Control Alt Super R", "combo Ctrl+Alt+Super+R"},
        {"combination without a key name", DictationTrigger(KeyCombo{.keyCode = 200, .shift = true}), "Shift+?",
         "Shift+?", "Shift", "combo Shift+?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.trigger.displayName(), c.displayName);
        EXPECT_EQ(c.trigger.label(), c.label);
        EXPECT_EQ(c.trigger.spokenName(), c.spokenName);
        EXPECT_EQ(c.trigger.logName(), c.logName);
    }
}

TEST(DictationTrigger, theModifierMaskHoldsTheFlagsThatMustStayDown) {
    using namespace ModifierFlags;
    EXPECT_EQ(DictationTrigger(HotkeyKey::leftOption).modifierMask(), alternate);
    EXPECT_EQ(DictationTrigger(HotkeyKey::rightOption).modifierMask(), alternate);
    EXPECT_EQ(DictationTrigger(HotkeyKey::fn).modifierMask(), secondaryFn);
    EXPECT_EQ(DictationTrigger(HotkeyKey::rightControl).modifierMask(), control);
    EXPECT_EQ(DictationTrigger(ModifierChord{.fn = true, .shift = true, .command = true}).modifierMask(),
              secondaryFn | shift | command);
    EXPECT_EQ(DictationTrigger(KeyCombo{.keyCode = 40, .control = true, .shift = true}).modifierMask(),
              control | shift);
}

TEST(DictationTrigger, equalTriggersHashAlikeAndKindsDiffer) {
    const DictationTrigger chord(ModifierChord{.control = true, .option = true});
    const DictationTrigger sameChord(ModifierChord{.control = true, .option = true});
    const DictationTrigger combo(KeyCombo{.keyCode = 40, .control = true, .option = true});
    EXPECT_EQ(chord, sameChord);
    EXPECT_EQ(chord.hash(), sameChord.hash());
    EXPECT_NE(chord, combo);
    EXPECT_NE(DictationTrigger(HotkeyKey::leftShift), DictationTrigger(HotkeyKey::rightShift));
    const std::unordered_set<DictationTrigger> triggers{chord, sameChord, combo, DictationTrigger(HotkeyKey::fn)};
    EXPECT_EQ(triggers.size(), 3u);
}

} // namespace
} // namespace tovrin
