#include "OrvelCore/Theme/ChecklistCursor.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Key = ChecklistCursor::Key;
using Command = ChecklistCursor::Command;

const LanguageMenu menu{{"es"}, {"en", "fr"}, {"de", "it"}};

std::vector<ChecklistItem> items(bool showsMore, const std::vector<std::string>& ticked = {}) {
    return checklistItems(menu, ticked, showsMore, "en");
}

// The codes of the rows the keys reach, the group as "More".
std::string codeOf(const ChecklistCursor& cursor, bool showsMore) {
    for (const auto& item : items(showsMore))
        if (item.id == cursor.currentID()) return item.kind == ChecklistItem::Kind::moreGroup ? "More" : item.code;
    return "none";
}

// The arrows, Home, End and the page keys go over every language and the group, never a
// divider, and stop at the ends.
TEST(ChecklistCursor, theKeysMoveOverTheRowsAndPassTheDividers) {
    struct Case {
        const char* name;
        bool showsMore;
        std::vector<Key> keys;
        std::string current;
    };
    const Case cases[] = {
        {"the first row to begin with", false, {}, "es"},
        {"Down passes the divider", false, {Key::down}, "en"},
        {"Down to the group", false, {Key::down, Key::down, Key::down}, "More"},
        {"Down stops on the last row", false, {Key::down, Key::down, Key::down, Key::down}, "More"},
        {"Up stops on the first row", false, {Key::up}, "es"},
        {"End: the group while it is closed", false, {Key::end}, "More"},
        {"End: its last language once open", true, {Key::end}, "it"},
        {"Home after End", true, {Key::end, Key::home}, "es"},
        {"a page down", true, {Key::pageDown}, "More"},
        {"a page down past the end", true, {Key::pageDown, Key::pageDown, Key::pageDown}, "it"},
        {"a page up", true, {Key::end, Key::pageUp}, "fr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChecklistCursor cursor;
        cursor.setItems(items(c.showsMore));
        for (const Key key : c.keys) cursor.press(key, 3);
        EXPECT_EQ(codeOf(cursor, c.showsMore), c.current);
    }
}

TEST(ChecklistCursor, aMoveNamesItsRowAndAMoveThatGoesNowhereDoesNothing) {
    ChecklistCursor cursor;
    cursor.setItems(items(false));
    const auto first = items(false).front();
    EXPECT_EQ(cursor.press(Key::up), ChecklistCursor::Outcome{}) << "nothing above the first row";
    const auto moved = cursor.press(Key::down);
    EXPECT_EQ(moved.command, Command::move);
    EXPECT_EQ(moved.id, items(false)[2].id) << "the divider is passed over";
    EXPECT_NE(moved.id, first.id);
}

// Space ticks or unticks the current language, or opens or closes the group; the owner decides.
TEST(ChecklistCursor, spaceAsksForTheCurrentRowsToggle) {
    ChecklistCursor cursor;
    cursor.setItems(items(false));
    cursor.press(Key::down);
    EXPECT_EQ(cursor.press(Key::toggle), (ChecklistCursor::Outcome{Command::toggleLanguage, "common/0/en", "en"}));
    cursor.press(Key::end);
    EXPECT_EQ(cursor.press(Key::toggle), (ChecklistCursor::Outcome{Command::toggleGroup, "more", {}}));
    ChecklistCursor empty;
    EXPECT_EQ(empty.press(Key::toggle), ChecklistCursor::Outcome{});
    EXPECT_EQ(empty.press(Key::down), ChecklistCursor::Outcome{});
    EXPECT_FALSE(empty.currentID());
}

// The current row is kept by its id when the items change: a tick, the group opened, or closed
// while a row of its own was current (the group takes its place).
TEST(ChecklistCursor, theCurrentRowStaysWhenTheItemsChange) {
    struct Case {
        const char* name;
        bool showsMoreBefore;
        std::vector<Key> keys;
        bool showsMoreAfter;
        std::vector<std::string> tickedAfter;
        std::string current;
    };
    const Case cases[] = {
        {"a tick", false, {Key::down, Key::down}, false, {"fr"}, "fr"},
        {"the group opened", false, {Key::end}, true, {}, "More"},
        {"the group closed on one of its rows", true, {Key::end}, false, {}, "More"},
        {"the group closed on a row above it", true, {Key::down}, false, {}, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChecklistCursor cursor;
        cursor.setItems(items(c.showsMoreBefore));
        for (const Key key : c.keys) cursor.press(key);
        cursor.setItems(items(c.showsMoreAfter, c.tickedAfter));
        EXPECT_EQ(codeOf(cursor, c.showsMoreAfter), c.current);
    }
}

TEST(ChecklistCursor, aClickMakesItsRowCurrentAndAnUnknownIdIsIgnored) {
    ChecklistCursor cursor;
    cursor.setItems(items(true));
    cursor.setCurrent("more/1/it");
    EXPECT_EQ(cursor.currentID(), "more/1/it");
    cursor.setCurrent("divider/common");
    cursor.setCurrent("nowhere");
    EXPECT_EQ(cursor.currentID(), "more/1/it");
}

} // namespace
} // namespace tovrin
