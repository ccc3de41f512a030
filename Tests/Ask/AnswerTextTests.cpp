#include "OrvelCore/Ask/AnswerText.hpp"

#include <gtest/gtest.h>

namespace tovrin::AskAnswer {
namespace {

TEST(AnswerLines, itemsLoseMarkersAndMarksAndKeepTheirFirstCitation) {
    struct Case {
        const char* line;
        std::vector<AnswerLine> lines;
    };
    const Case cases[] = {
        {"The launch moved to May. [R1 3:12]", {{"The launch moved to May. [R1 3:12]", false, std::nullopt, std::nullopt}}},
        {"- Budget approved [R2 1:05] and signed [R3 0:40]", {{"Budget approved and signed", true, 2, 65}}},
        {"\u2022 Hiring paused", {{"Hiring paused", true, std::nullopt, std::nullopt}}},
        {"  * Ship Friday [R1 1:02:03]", {{"Ship Friday", true, 1, 3723}}},
        {"1. First step", {{"1. First step", false, std::nullopt, std::nullopt}}},
        {"-No space after the dash", {{"-No space after the dash", false, std::nullopt, std::nullopt}}},
        {"", {}},
        {" \t\u2003 ", {}},
        {"- Note [R2 123:45]", {{"Note [R2 123:45]", true, std::nullopt, std::nullopt}}},
        {"- Big [R99999999999999999999 0:05] then [R4 0:06] and [R5 0:07]", {{"Big then and", true, 4, 6}}},
        {"- Odd [r2 1:05] [R2 1:05 ] [D1 2:00]", {{"Odd [r2 1:05] [R2 1:05 ] [D1 2:00]", true, std::nullopt, std::nullopt}}},
        {"Plain [r2 1:05]", {{"Plain [r2 1:05]", false, std::nullopt, std::nullopt}}},
        {"First\n\n  \n- Second [R1 0:01]\r", {{"First", false, std::nullopt, std::nullopt}, {"Second\r", true, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(answerLines(c.line), c.lines);
    }
}

TEST(CitedText, marksBecomeLinkedTimeChipsWithANoBreakSpaceBefore) {
    const auto runs = citedText("The launch moved to May. [R1 3:12].");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (TextRun{.text = "The launch moved to May.\u00A0"}));
    EXPECT_EQ(runs[1], (TextRun{.text = "3:12", .font = Theme::timestamp, .colour = Theme::accent, .link = "tovrin-cite://1/192"}));
    EXPECT_EQ(runs[2], (TextRun{.text = "."}));
    EXPECT_EQ(Theme::accent, (DynamicColor{0xB93A28, 0xF0735E}));

    const auto twice = citedText("[R2 1:05] [R3 1:02:03]");
    ASSERT_EQ(twice.size(), 3u);
    EXPECT_EQ(twice[0].link, "tovrin-cite://2/65");
    EXPECT_EQ(twice[1].text, "\u00A0");
    EXPECT_EQ(twice[2].link, "tovrin-cite://3/3723");

    // Marks after letters of two, three and four bytes (one a pair of UTF-16 units) are cut
    // where they stand.
    const auto wide = citedText("Caf\u00E9 \u20AC5 \U0001F680 [R1 0:05] d\u00E9j\u00E0 [R2 0:06]!");
    ASSERT_EQ(wide.size(), 5u);
    EXPECT_EQ(wide[0].text, "Caf\u00E9 \u20AC5 \U0001F680\u00A0");
    EXPECT_EQ(wide[1].link, "tovrin-cite://1/5");
    EXPECT_EQ(wide[2].text, " d\u00E9j\u00E0\u00A0");
    EXPECT_EQ(wide[3].link, "tovrin-cite://2/6");
    EXPECT_EQ(wide[4].text, "!");

    const auto unreadable = citedText("Too big [R99999999999999999999 0:05] here");
    std::string shown;
    for (const TextRun& run : unreadable) {
        EXPECT_FALSE(run.link);
        shown += run.text;
    }
    EXPECT_EQ(shown, "Too big\u00A0 here");
}

TEST(CitedText, eachPieceIsReadAsInlineMarkdownOnItsOwn) {
    struct Case {
        const char* text;
        std::vector<TextRun> runs;
    };
    const Case cases[] = {
        {"a **strong** b", {{.text = "a "}, {.text = "strong", .strong = true}, {.text = " b"}}},
        {"*it* and _it_", {{.text = "it", .emphasis = true}, {.text = " and "}, {.text = "it", .emphasis = true}}},
        {"`x*y*`", {{.text = "x*y*", .code = true}}},
        {"see [the notes](https://example.org/n)", {{.text = "see "}, {.text = "the notes", .link = "https://example.org/n"}}},
        {"# Not a heading\n- nor a list", {{.text = "# Not a heading\n- nor a list"}}},
        {"never **closed", {{.text = "never **closed"}}},
        {"snake_case_name", {{.text = "snake_case_name"}}},
        {"2 * 3 * 4", {{.text = "2 * 3 * 4"}}},
        {"\\*literal\\*", {{.text = "*literal*"}}},
        {"  kept  spaces  ", {{.text = "  kept  spaces  "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(citedText(c.text), c.runs);
    }
    // Emphasis around a mark is two pieces, neither closed: the asterisks stay.
    const auto spanning = citedText("**before [R1 0:05] after**");
    ASSERT_EQ(spanning.size(), 3u);
    EXPECT_EQ(spanning[0].text, "**before\u00A0");
    EXPECT_FALSE(spanning[0].strong);
    EXPECT_EQ(spanning[2].text, " after**");
}

// The links the chips carry read back as the page follows them; which numbers name a source
// is the page's to say.
TEST(CitationLinks, theCiteSchemeIsReadAsThePageFollowsIt) {
    const std::vector<std::pair<std::string, std::optional<Citation>>> cases{
        {"tovrin-cite://2/65", Citation{2, 65}},
        {"tovrin-cite://0/5", Citation{0, 5}},
        {"tovrin-cite://-3/5", Citation{-3, 5}},
        {"tovrin-cite://2/6.5", Citation{2, 6.5}},
        {"tovrin-cite://2", Citation{2, 0}},
        {"tovrin-cite://2/-", Citation{2, 0}},
        {"tovrin-cite://x/65", std::nullopt},
        {"https://2/65", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [link, citation] : cases) {
        SCOPED_TRACE(link);
        EXPECT_EQ(parseCitationLink(link), citation);
    }
}

} // namespace
} // namespace tovrin::AskAnswer
