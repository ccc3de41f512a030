#include "OrvelCore/Recordings/RecordingDetailView/TaskRow.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

TEST(TaskRowRules, whatTheRowShowsAndWhatAClickDoesFollowFromPicking) {
    struct Case {
        const char* name;
        bool selecting;
        bool selected;
        bool canToggle;
        bool canSelect;
        TaskRow::Leading leading;
        bool plainClickPicks;
        bool controlClickPicks;
        std::optional<std::string> action;
        bool handoff;
    };
    using L = TaskRow::Leading;
    const Case cases[] = {
        {"outside picking", false, false, true, true, L::doneCheck, false, true, std::nullopt, true},
        {"read-only notes", false, false, false, true, L::blank, false, true, std::nullopt, true},
        {"picking offered nowhere", false, false, true, false, L::doneCheck, false, false, std::nullopt, true},
        {"picking", true, false, true, true, L::pickBox, true, true, "Select", false},
        {"picking a picked task", true, true, true, true, L::pickBox, true, true, "Deselect", false},
        {"picking on with nothing to pick", true, false, true, false, L::doneCheck, false, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int picks = 0;
        TaskRow row{.text = "Ship it", .selected = c.selected, .selecting = c.selecting};
        if (c.canToggle) row.toggle = [] {};
        if (c.canSelect) row.select = [&] { ++picks; };
        EXPECT_EQ(row.leading(), c.leading);
        EXPECT_EQ(row.clickPicks(false), c.plainClickPicks);
        EXPECT_EQ(row.clickPicks(true), c.controlClickPicks);
        EXPECT_EQ(row.accessibleAction(), c.action);
        EXPECT_EQ(row.offersHandoff(), c.handoff);
        EXPECT_EQ(row.textSelectable(), c.handoff) << "the words are selectable exactly outside picking";
        EXPECT_FALSE(row.perform(c.action == "Select" ? "Deselect" : "Select")) << "only the action it names";
        if (c.action) {
            EXPECT_TRUE(row.perform(*c.action));
        }
        EXPECT_EQ(picks, c.action ? 1 : 0);
    }
}

TEST(TaskRowRules, theCaptionLineAndTheFill) {
    TaskRow row{.text = "Ship it"};
    EXPECT_FALSE(row.showsCaptionLine()) << "no time, owner, due date or sent label";
    row.sent = "In Linear";
    EXPECT_TRUE(row.showsCaptionLine());
    EXPECT_EQ(row.caption()->text, "In Linear");
    row = TaskRow{.text = "Ship it", .time = 42.0};
    EXPECT_TRUE(row.showsCaptionLine()) << "a time alone shows its mark";
    EXPECT_FALSE(row.caption());

    EXPECT_EQ(row.fill(false), std::nullopt);
    EXPECT_EQ(row.fill(true), Theme::hoverFill) << "while its popover is open";
    row.highlighted = true;
    EXPECT_EQ(row.fill(false), Theme::hoverFill);
    row.selected = true;
    EXPECT_EQ(row.fill(false), Theme::selectedFill) << "picked wins over the focus";

    row.done = true;
    EXPECT_TRUE(row.struckThrough());
    EXPECT_EQ(row.textColor(), Theme::secondaryInk);
}

// A screen reader's list of a page's controls reads every task's buttons with their task: two
// tasks' buttons are never called alike.
TEST(TaskRowRules, theButtonsBesideATaskAreNamedWithItsWords) {
    const std::string ship = "Ship the export with the zip";
    const std::string note = "Write the release note";
    EXPECT_EQ(TaskRow::evidenceButtonName(ship), "Show the task’s evidence: Ship the export with the zip");
    EXPECT_EQ(TaskRow::sendButtonName(ship), "Send this task: Ship the export with the zip");
    EXPECT_NE(TaskRow::evidenceButtonName(ship), TaskRow::evidenceButtonName(note));
    EXPECT_NE(TaskRow::sendButtonName(ship), TaskRow::sendButtonName(note));
}

} // namespace
} // namespace tovrin
