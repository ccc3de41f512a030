#include <gtest/gtest.h>

#include <unordered_set>

#include "MenuBar/MenuText.hpp"
#include "OrvelCore/MenuBar/MenuBarState.hpp"

namespace tovrin {
namespace {

using Recent = MenuBarState::Recent;

TEST(MenuBarState, aNewStateOffersRecordAndPickShortcutsButNoneForAudio) {
    const MenuBarState state;
    EXPECT_EQ(state.recordKey->display(), "Ctrl+Alt+Super+R");
    EXPECT_EQ(state.pickKey->display(), "Ctrl+Alt+Super+W");
    EXPECT_FALSE(state.recordAudioKey);
    EXPECT_EQ(state.microphone, "System Default");
    EXPECT_EQ(state.hotkey, "right Ctrl");
    EXPECT_TRUE(state.handsFree);
    EXPECT_EQ(state.version, "dev");
    EXPECT_EQ(state.update, UpdateState::none());
}

TEST(MenuBarState, statesThatDifferInOneFieldAreUnequal) {
    struct Case {
        const char* name;
        std::function<void(MenuBarState&)> change;
    };
    const Case cases[] = {
        {"now", [](MenuBarState& s) { s.now += std::chrono::seconds(1); }},
        {"a failed step", [](MenuBarState& s) { s.recent[0].status = Recent::Failed{false}; }},
        {"open tasks", [](MenuBarState& s) { s.recent[1].status = Recent::Ready{3}; }},
        {"a meeting's place", [](MenuBarState& s) { s.meetings[0].place = "Meet"; }},
        {"a masked dictation", [](MenuBarState& s) { s.dictations[0].secureField = true; }},
        {"the recording's clock", [](MenuBarState& s) { s.recording->elapsed += 0.5; }},
        {"the update's version", [](MenuBarState& s) { s.update = UpdateState::ready("1.3.1"); }},
    };
    MenuBarState base;
    base.recent = {Recent{.id = "1", .status = Recent::Failed{true}}, Recent{.id = "2", .status = Recent::Ready{2}}};
    base.meetings = {{"m", "Standup", base.now, base.now, std::nullopt}};
    base.dictations = {{"d", base.now, "hello", false}};
    base.recording = MenuBarState::Recording{.elapsed = 3};
    base.update = UpdateState::ready("1.3.0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuBarState changed = base;
        EXPECT_EQ(changed, base);
        c.change(changed);
        EXPECT_NE(changed, base);
    }
}

TEST(MenuBarState, aMicrophoneActionWithoutADeviceDiffersFromAnEmptyID) {
    const MenuAction systemDefault{MenuAction::Kind::microphone};
    const MenuAction empty{MenuAction::Kind::microphone, ""};
    EXPECT_NE(systemDefault, empty);
    EXPECT_EQ(empty, MenuAction(MenuAction::Kind::microphone, ""));
    EXPECT_NE(MenuAction(MenuAction::Kind::open, "1"), MenuAction(MenuAction::Kind::reveal, "1"));
    const std::unordered_set<MenuAction> actions{systemDefault, empty, {MenuAction::Kind::open, "1"},
                                                 {MenuAction::Kind::open, "1"}, {MenuAction::Kind::quit}};
    EXPECT_EQ(actions.size(), 4u);
}

TEST(MenuBarState, entriesCompareTheirRowsAndSubmenusByValue) {
    MenuItemSpec parent{.action = {MenuAction::Kind::open, "1"}, .title = "Standup"};
    parent.children = std::vector<MenuEntry>{MenuEntry::item({.action = {MenuAction::Kind::reveal, "1"}, .title = "Show"})};
    const MenuEntry entry = MenuEntry::item(parent);
    EXPECT_EQ(entry, MenuEntry::item(parent)) << "two separately made rows of equal value";
    MenuItemSpec other = parent;
    other.children = std::vector<MenuEntry>{MenuEntry::item({.action = {MenuAction::Kind::reveal, "2"}, .title = "Show"})};
    EXPECT_NE(entry, MenuEntry::item(other));
    EXPECT_EQ(MenuEntry::separator(), MenuEntry::separator());
    EXPECT_NE(MenuEntry::header("Recent"), MenuEntry::header("Recent Dictations"));
    EXPECT_NE(MenuEntry::header(""), MenuEntry::separator());
}

TEST(MenuBarState, menuKeyEquivalentsOfKeys) {
    struct Case {
        const char* name;
        std::uint32_t keyCode;
        std::optional<std::string> equivalent;
    };
    const Case cases[] = {
        {"a letter is lower-cased", 0, "a"},
        {"R", 15, "r"},
        {"a digit stays", 29, "0"},
        {"space", 49, " "},
        {"F1", 122, "\uF704"},
        {"F12", 111, "\uF70F"},
        {"F19", 80, "\uF716"},
        {"a key outside the table", 51, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((KeyCombo{.keyCode = c.keyCode, .command = true}.menuKeyEquivalent()), c.equivalent);
    }
}

} // namespace
} // namespace tovrin
