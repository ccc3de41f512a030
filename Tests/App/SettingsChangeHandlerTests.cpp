#include "OrvelCore/App/SettingsChangeHandler.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "Support/LogCapture.hpp"

namespace tovrin {
namespace {

// A handler whose every target writes down what it was asked.
struct HandlerFixture : ::testing::Test {
    std::vector<std::string> calls;
    DaemonSlots slots;

    SettingsChangeHandler make(std::optional<HotkeyKey> option = std::nullopt) {
        slots.shortcutsChanged.fill([this](const ShortcutSettings&) { calls.push_back("shortcuts"); });
        slots.recordingSettingsChanged.fill([this](const RecordingSettings&) { calls.push_back("recording"); });
        slots.teamSettingsChanged.fill([this](const TeamSettings&, const TeamSettings&) { calls.push_back("team"); });
        return SettingsChangeHandler({
            .hotkeyOption = option,
            .triggerNames =
                [](const HotkeySettings& section) {
                    if (section.combo) return SettingsChangeHandler::TriggerNames{"combo Ctrl+D", "Ctrl+D"};
                    return SettingsChangeHandler::TriggerNames{std::string(rawValue(section.key)), "the key"};
                },
            .applyTrigger =
                [this](const HotkeySettings& section) {
                    calls.push_back("trigger " + std::string(section.combo ? "combo" : rawValue(section.key)));
                },
            .setHandsFree = [this](bool on) { calls.push_back(on ? "hands-free on" : "hands-free off"); },
            .selectModel =
                [this](const std::optional<std::string>& id) { calls.push_back("model " + id.value_or("-")); },
            .setPreferredMicrophone =
                [this](const std::optional<std::string>& id) { calls.push_back("microphone " + id.value_or("-")); },
            .applyRetention =
                [this](HistoryRetention retention) {
                    calls.push_back("retention " + std::string(rawValue(retention)));
                },
            .applyDock = [this](bool show) { calls.push_back(show ? "dock on" : "dock off"); },
            .recordingSlots = slots,
        });
    }
};

TEST_F(HandlerFixture, onlyTheHandsFreeSwitch) {
    LogCapture log;
    Settings old, updated;
    updated.hotkey.handsFree = false;
    make()(old, updated);
    EXPECT_EQ(calls, (std::vector<std::string>{"trigger right-control", "hands-free off"}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(HandlerFixture, aNewTriggerIsAppliedAndAnnounced) {
    LogCapture log;
    Settings old, updated;
    updated.hotkey.combo = KeyCombo{.keyCode = 2, .control = true};
    make()(old, updated);
    EXPECT_EQ(calls, (std::vector<std::string>{"trigger combo"}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"hotkey: combo Ctrl+D; hold Ctrl+D to dictate"}));
}

TEST_F(HandlerFixture, theHotkeyOptionKeepsItsKey) {
    LogCapture log;
    Settings old, updated;
    updated.hotkey.combo = KeyCombo{.keyCode = 2, .control = true};
    updated.hotkey.handsFree = false;
    make(HotkeyKey::leftShift)(old, updated);
    EXPECT_EQ(calls, (std::vector<std::string>{"hands-free off"}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "hotkey: combo Ctrl+D saved; --hotkey left-shift stays in effect for this run"}));
}

TEST_F(HandlerFixture, sectionsInOrderAndOnlyOnADifference) {
    LogCapture log;
    Settings old;
    old.recording.microphoneID = "usb-mic";
    old.language.code = "en";
    Settings updated = old;
    updated.model.id = "whisper-small.en";
    updated.recording.microphoneID.reset();
    updated.team.joinLinks = !old.team.joinLinks;
    updated.dictation.history = HistoryRetention::off;
    updated.dock.show = false;
    updated.language.code.reset();
    const auto handler = make();
    handler(old, updated);
    EXPECT_EQ(calls, (std::vector<std::string>{"model whisper-small.en", "microphone -", "recording", "team",
                                               "retention off", "dock off"}));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"dictation history: off", "language: automatic; applies at next press"}));
    calls.clear();
    handler(updated, updated);
    EXPECT_TRUE(calls.empty());
}

TEST_F(HandlerFixture, aRecordingChangeWithTheSameMicrophoneOnlyTellsTheController) {
    Settings old, updated;
    updated.recording.linksStartWithoutAsking = !old.recording.linksStartWithoutAsking;
    make()(old, updated);
    EXPECT_EQ(calls, (std::vector<std::string>{"recording"}));
}

TEST_F(HandlerFixture, emptySlotsAndTargetsDoNothing) {
    Settings old, updated;
    updated.shortcuts = ShortcutSettings{};
    updated.hotkey.key = HotkeyKey::leftShift;
    updated.team.joinLinks = !old.team.joinLinks;
    // An empty target or slot is skipped, never called (which would throw).
    SettingsChangeHandler handler({});
    EXPECT_NO_THROW(handler(old, updated));
}

TEST(SameTriggerTests, theCombinationThenTheChordThenTheKey) {
    HotkeySettings a, b;
    b.handsFree = false;
    EXPECT_TRUE(SettingsChangeHandler::sameTrigger(a, b));
    b.key = HotkeyKey::fn;
    EXPECT_FALSE(SettingsChangeHandler::sameTrigger(a, b));
    a.chord = ModifierChord{.fn = true, .shift = true};
    b.chord = a.chord;
    EXPECT_TRUE(SettingsChangeHandler::sameTrigger(a, b)); // the chord wins over the differing keys
    a.combo = KeyCombo{.keyCode = 2};
    EXPECT_FALSE(SettingsChangeHandler::sameTrigger(a, b));
}

} // namespace
} // namespace tovrin
