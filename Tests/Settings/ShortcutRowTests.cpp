#include "OrvelCore/Settings/ShortcutRow.hpp"

#include <gtest/gtest.h>

#include <set>

#include "OrvelCore/Recording/ShortcutStatus.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

constexpr std::uint32_t K = 40, R = 15, W = 13, A = 0, escapeKey = 53, deleteKey = 51;
constexpr ModifierFlags::Mask three = ModifierFlags::control | ModifierFlags::alternate | ModifierFlags::command;

class ShortcutRows : public ::testing::Test {
protected:
    ShortcutRow::Given screen() {
        return {.store = store,
                .status = status,
                .name = "Record Screen",
                .optional = false,
                .read = [](const Settings& s) { return std::optional<KeyCombo>(s.shortcuts.record); },
                .write = [](Settings& s,
                            std::optional<KeyCombo> combo) { s.shortcuts.record = combo.value_or(ShortcutSettings::defaultRecord); },
                .trial = [this](const KeyCombo& combo) {
                    tried.push_back(combo);
                    return !heldElsewhere.contains(combo.display());
                }};
    }
    ShortcutRow::Given audio() {
        auto given = screen();
        given.name = "Record Audio";
        given.optional = true;
        given.read = [](const Settings& s) { return s.shortcuts.recordAudio; };
        given.write = [](Settings& s, std::optional<KeyCombo> combo) { s.shortcuts.recordAudio = combo; };
        return given;
    }

    TemporaryFolder folder;
    SettingsStore store{folder / "settings.json"};
    ShortcutStatus status;
    std::vector<KeyCombo> tried;
    std::set<std::string> heldElsewhere;
};

TEST_F(ShortcutRows, whatEachKeyPressDoes) {
    struct Case {
        const char* name;
        bool audioRow;
        std::uint32_t key;
        ModifierFlags::Mask flags;
        std::optional<std::string> problem;
        std::optional<KeyCombo> savedRecord; // none: unchanged
        std::optional<std::optional<KeyCombo>> savedAudio; // none: unchanged
    };
    const KeyCombo controlAltSuperA{.keyCode = A, .control = true, .option = true, .command = true};
    const Case cases[] = {
        {"Escape saves nothing", false, escapeKey, 0, std::nullopt, std::nullopt, std::nullopt},
        {"Delete on the screen row is a key", false, deleteKey, 0,
         "Use a letter, a number, Space or a function key", std::nullopt, std::nullopt},
        {"Delete on the audio row turns it off", true, deleteKey, 0, std::nullopt, std::nullopt,
         std::optional<KeyCombo>()},
        {"Super+K", false, K, ModifierFlags::command, "Use two of Ctrl, Alt, Super: apps use this for their own commands",
         std::nullopt, std::nullopt},
        {"K alone", true, K, 0, "Add Ctrl, Alt or Super: this would fire while you type", std::nullopt, std::nullopt},
        {"the pick shortcut", true, W, three, "Already used for Record App or Window…", std::nullopt, std::nullopt},
        {"the screen shortcut on the audio row", true, R, three, "Already used for Record Screen", std::nullopt,
         std::nullopt},
        {"another application holds it", false, K, three, "Another app has this shortcut; pick another",
         std::nullopt, std::nullopt},
        {"a free combination", false, A, three, std::nullopt, controlAltSuperA, std::nullopt},
        {"a free audio combination", true, A, three, std::nullopt, std::nullopt, controlAltSuperA},
    };
    heldElsewhere = {"Ctrl+Alt+Super+K"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.save(Settings{});
        ShortcutRow row(c.audioRow ? audio() : screen());
        row.startListening();
        ASSERT_TRUE(status.capturing);
        row.keyDown(c.key, c.flags);
        EXPECT_FALSE(row.listening());
        EXPECT_FALSE(status.capturing);
        EXPECT_EQ(row.problem(), c.problem);
        EXPECT_EQ(store.current().shortcuts.record, c.savedRecord.value_or(ShortcutSettings::defaultRecord));
        EXPECT_EQ(store.current().shortcuts.recordAudio, c.savedAudio.value_or(std::nullopt));
    }
}

TEST_F(ShortcutRows, aShortcutHeardDuringCaptureArrivesHere) {
    ShortcutRow row(audio());
    row.startListening();
    ASSERT_TRUE(status.heard);
    status.heard(ShortcutSettings::defaultRecord); // the recording controller caught it
    EXPECT_EQ(row.problem(), "Already used for Record Screen");
    EXPECT_FALSE(status.heard) << "no longer capturing";
    EXPECT_TRUE(tried.empty()) << "a refused combination is not tried";
}

TEST_F(ShortcutRows, oneControlCapturesAtATime) {
    std::vector<bool> changes;
    status.onCapturingChange = [&](bool on) { changes.push_back(on); };
    ShortcutRow screenRow(screen());
    ShortcutRow audioRow(audio());
    screenRow.startListening();
    audioRow.startListening();
    EXPECT_FALSE(screenRow.listening());
    EXPECT_TRUE(audioRow.listening());
    EXPECT_TRUE(status.capturing);
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));

    // The settings window closing stops it.
    status.stopListening();
    EXPECT_FALSE(audioRow.listening());
    EXPECT_FALSE(status.stopListening);
    status.setCapturing(false); // the same value again tells nobody
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}

TEST_F(ShortcutRows, theButtonAndTheTurnOffControl) {
    ShortcutRow row(audio());
    EXPECT_EQ(row.buttonText(), "Off");
    EXPECT_TRUE(row.buttonMuted());
    EXPECT_FALSE(row.showsTurnOff());
    row.click();
    EXPECT_EQ(row.buttonText(), "Type a shortcut…");
    EXPECT_EQ(row.tooltip(), "Esc to cancel");
    row.keyDown(A, three);
    EXPECT_EQ(row.buttonText(), "Ctrl+Alt+Super+A");
    EXPECT_FALSE(row.buttonMuted());
    EXPECT_TRUE(row.showsTurnOff());

    // Pressing the saved combination again only ends the capture.
    row.click();
    row.keyDown(A, three);
    EXPECT_EQ(tried.size(), 1u);

    row.turnOff();
    EXPECT_EQ(store.current().shortcuts.recordAudio, std::nullopt);
    EXPECT_EQ(row.warning(true), "Another app has this shortcut; pick another");
    EXPECT_EQ(row.warning(false), std::nullopt);

    ShortcutRow screenRow(screen());
    EXPECT_FALSE(screenRow.showsTurnOff()) << "Record Screen cannot be turned off";
}

TEST_F(ShortcutRows, aRowGoneWhileCapturingLeavesNothingBehind) {
    {
        ShortcutRow row(screen());
        row.startListening();
    }
    EXPECT_FALSE(status.capturing);
    EXPECT_FALSE(status.heard);
    EXPECT_FALSE(status.stopListening);
}

} // namespace
} // namespace tovrin
