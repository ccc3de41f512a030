#include "OrvelCore/Notes/NotesText.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

TEST(NotesTextTest, stampsBecomeLinksToTheirFirstTime) {
    const struct {
        const char* name;
        std::string text;
        std::vector<NotesStamp> stamps;
    } cases[] = {
        {"minutes and seconds", "Launch date confirmed [12:34]", {{22, 7, "12:34", "tovrin-notes-time://seek/754"}}},
        {"hours", "[1:02:03] kickoff", {{0, 9, "1:02:03", "tovrin-notes-time://seek/3723"}}},
        {"a range with an en dash seeks to its start",
         "Budget [1:05:00\xE2\x80\x93" "1:07:30]",
         {{7, 19, "1:05:00\xE2\x80\x93" "1:07:30", "tovrin-notes-time://seek/3900"}}},
        {"a range with a hyphen", "[0:10-0:20]", {{0, 11, "0:10-0:20", "tovrin-notes-time://seek/10"}}},
        {"two stamps", "[0:05] and [0:07]",
         {{0, 6, "0:05", "tovrin-notes-time://seek/5"}, {11, 6, "0:07", "tovrin-notes-time://seek/7"}}},
        {"no brackets", "at 12:34", {}},
        {"one digit of seconds", "[12:3]", {}},
        {"three digits of minutes", "[123:45]", {}},
        {"a parenthesis", "(12:34)", {}},
        {"seconds only", "[34]", {}},
        {"an open range", "[1:00-]", {}},
        {"text after the time", "[1:00 pm]", {}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotesText::stamps(c.text), c.stamps);
    }
}

TEST(NotesTextTest, onlyANotesSeekLinkWithAPlainNumberSeeks) {
    const struct {
        const char* name;
        std::string scheme, host, path;
        std::optional<double> seconds;
    } cases[] = {
        {"whole seconds", "tovrin-notes-time", "seek", "/754", 754},
        {"zero", "tovrin-notes-time", "seek", "/0", 0},
        {"a fraction", "tovrin-notes-time", "seek", "/12.5", 12.5},
        {"the last component counts", "tovrin-notes-time", "seek", "/a/9", 9},
        {"negative", "tovrin-notes-time", "seek", "/-3", std::nullopt},
        {"letters", "tovrin-notes-time", "seek", "/abc", std::nullopt},
        {"an exponent", "tovrin-notes-time", "seek", "/1e3", std::nullopt},
        {"infinity", "tovrin-notes-time", "seek", "/inf", std::nullopt},
        {"not a number", "tovrin-notes-time", "seek", "/nan", std::nullopt},
        {"two points", "tovrin-notes-time", "seek", "/1.2.3", std::nullopt},
        {"a lone point", "tovrin-notes-time", "seek", "/.", std::nullopt},
        {"nothing after the slash", "tovrin-notes-time", "seek", "/", std::nullopt},
        {"another host", "tovrin-notes-time", "open", "/5", std::nullopt},
        {"another scheme", "https", "seek", "/5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotesText::seekSeconds(c.scheme, c.host, c.path), c.seconds);
    }
    EXPECT_EQ(NotesText::seekLink(754.9), "tovrin-notes-time://seek/754") << "the link drops the fraction";
}

TEST(NotesTextTest, marksShowForTheHoveredAndCurrentTimedBlocks) {
    std::vector<NoteBlock> blocks(4);
    blocks[0].time = 5;
    blocks[2].time = 9;
    blocks[3].time = 12;
    const struct {
        const char* name;
        std::optional<int> hovered, highlighted;
        bool marks;
        std::vector<int> shown;
    } cases[] = {
        {"both, in ascending order", 3, 0, true, {0, 3}},
        {"the same block once", 2, 2, true, {2}},
        {"an untimed block has none", 1, 2, true, {2}},
        {"out of range", 7, -1, true, {}},
        {"nothing hovered or current", std::nullopt, std::nullopt, true, {}},
        {"marks off", 0, 2, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotesText::visibleMarks(blocks, c.hovered, c.highlighted, c.marks), c.shown);
    }
}

TEST(NotesTextTest, copiedTextLosesTheMarkRoomAndGetsPlainBullets) {
    const struct {
        const char* name;
        std::string copied, withoutRoom, plain;
    } cases[] = {
        {"a timed bullet at the end", "\xE2\x80\xA2\tShip it\xC2\xA0", "\xE2\x80\xA2\tShip it", "\xE2\x80\xA2 Ship it"},
        {"before a newline, and a nested bullet", "\xE2\x80\xA2\tA\xC2\xA0\n\xE2\x97\xA6\tB\xC2\xA0",
         "\xE2\x80\xA2\tA\n\xE2\x97\xA6\tB", "\xE2\x80\xA2 A\n    \xE2\x97\xA6 B"},
        {"a no-break space inside the text stays", "a\xC2\xA0" "b", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        {"a title line and a sign without its tab", "Decisions\n\xE2\x80\xA2 x", "Decisions\n\xE2\x80\xA2 x",
         "Decisions\n\xE2\x80\xA2 x"},
        {"a sign in the middle of a line", "a \xE2\x80\xA2\tb", "a \xE2\x80\xA2\tb", "a \xE2\x80\xA2\tb"},
        {"empty lines", "\n\n", "\n\n", "\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotesText::withoutMarkRoom(c.copied), c.withoutRoom);
        EXPECT_EQ(NotesText::plainText(NotesText::withoutMarkRoom(c.copied)), c.plain);
    }
}

TEST(NotesTextTest, goToActionsNameEachTimedBlockWhileMarksAreOn) {
    std::vector<NoteBlock> blocks(3);
    blocks[0].text = "Kickoff";
    blocks[0].time = 0;
    blocks[1].text = "No time";
    blocks[2].text = "Budget";
    blocks[2].time = 3725;
    EXPECT_EQ(NotesText::goToActions(blocks, true),
              (std::vector<NotesText::GoToAction>{{"Go to 0:00: Kickoff", 0}, {"Go to 1:02:05: Budget", 3725}}));
    EXPECT_TRUE(NotesText::goToActions(blocks, false).empty());
    EXPECT_TRUE(NotesText::goToActions({}, true).empty());
}

TEST(NotesTextTest, blockKindsCompareTheLevelOfBulletsOnly) {
    EXPECT_EQ(NoteBlock::Kind::bullet(1), NoteBlock::Kind::bullet(1));
    EXPECT_NE(NoteBlock::Kind::bullet(1), NoteBlock::Kind::bullet(2));
    EXPECT_NE(NoteBlock::Kind::bullet(0), NoteBlock::Kind::paragraph());
    EXPECT_EQ(NoteBlock::Kind::title(), (NoteBlock::Kind{NoteBlock::Kind::Case::title, 3}));
}

} // namespace
} // namespace tovrin
