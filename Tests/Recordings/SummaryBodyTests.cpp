#include "OrvelCore/Recordings/RecordingDetailView/SummaryBody.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin {
namespace {

using Kind = NoteBlock::Kind;

struct Shown {
    Kind kind;
    std::string text;
    double spaceBefore;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> shown(const std::vector<NoteBlock>& blocks) {
    std::vector<Shown> result;
    for (const auto& block : blocks) result.push_back({block.kind, block.text, block.spaceBefore});
    return result;
}

std::vector<NoteBlock> blocksOf(const std::string& markdown) {
    return SummaryBody::noteBlocks(SummaryDocument::parse(markdown), {});
}

TEST(SummaryBodyTest, everySectionGoesToOnePlace) {
    const struct {
        const char* name;
        std::string markdown;
        std::vector<Shown> blocks;
    } cases[] = {
        {"untitled paragraphs are the lead; a later summary adds to it and hides its items",
         "First lead.\n\nSecond lead.\n\n## Summary\n\nMore lead.\n\n- hidden item\n",
         {{Kind::lead(), "First lead.", 0}, {Kind::lead(), "Second lead.", 8}, {Kind::lead(), "More lead.", 8}}},
        {"a task section with real items is a card only",
         "Lead.\n\n## Tasks\n\n- Ship it\n- Write docs\n- Tell Ana\n", {{Kind::lead(), "Lead.", 0}}},
        {"a task section of placeholders is shown nowhere", "Lead.\n\n## Tasks\n\n- none\n- n/a.\n", {{Kind::lead(), "Lead.", 0}}},
        {"decisions with only a paragraph are notes text with a heading",
         "Lead.\n\n## Decisions\n\nWe keep March.\n",
         {{Kind::lead(), "Lead.", 0}, {Kind::title(), "Decisions", 20}, {Kind::paragraph(), "We keep March.", 5}}},
        {"requested changes reads Tasks", "Lead.\n\n## Notes\n\n- a point\n\n## REQUESTED CHANGES\n\nSee below.\n",
         {{Kind::lead(), "Lead.", 0}, {Kind::bullet(0), "a point", 21}, {Kind::title(), "Tasks", 20},
          {Kind::paragraph(), "See below.", 5}}},
        {"a notes section has no heading; its bullets are spaced 5",
         "## Notes\n\n- one\n  - nested\n",
         {{Kind::bullet(0), "one", 5}, {Kind::bullet(1), "nested", 5}}},
        {"no sections, no blocks", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(blocksOf(c.markdown)), c.blocks);
    }
}

TEST(SummaryBodyTest, taskSectionsFallBackToTheFirstNumberedList) {
    const struct {
        const char* name;
        std::string markdown;
        std::set<std::size_t> tasks;
    } cases[] = {
        {"tasks and bugs headings", "## Tasks\n\n- a\n\n## Bugs\n\n- b\n\n## Decisions\n\n- c\n", {0, 1}},
        {"the first numbered list without kinds", "## Plan\n\n- x\n\n## Steps to try\n\n1. a\n2. b\n\n## More\n\n1. c\n", {1}},
        {"nothing numbered", "## Plan\n\n- x\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SummaryBody::taskSectionIndices(SummaryDocument::parse(c.markdown).sections), c.tasks);
    }
}

TEST(SummaryBodyTest, timedItemsAreNumberedAndQuoted) {
    const auto document = SummaryDocument::parse("## Notes\n\n- Kickoff [0:10]\n- none [0:20]\n- untimed\n\n## Tasks\n\n- Ship [12:34]\n");
    EXPECT_EQ(SummaryBody::momentNumbers(document.sections),
              (std::map<std::pair<int, int>, int>{{{0, 0}, 1}, {{0, 1}, 2}}));

    const std::vector<TranscriptDocument::Paragraph> transcript{
        {750, "We start the launch review.", "Ana"}, {756, "Later words.", std::nullopt}};
    EXPECT_EQ(SummaryBody::quote(754, transcript), "Ana: We start the launch review.") << "12:30 is quoted for 12:34";
    EXPECT_EQ(SummaryBody::quote(755, transcript), "Later words.") << "a paragraph a second later counts";
    EXPECT_EQ(SummaryBody::quote(3, transcript), "Ana: We start the launch review.") << "before every paragraph: the first";
    EXPECT_FALSE(SummaryBody::quote(3, {}));

    std::string words;
    while (words.size() < 250) words += "word ";
    const auto cut = SummaryBody::quote(0, {{0, words, std::nullopt}});
    ASSERT_TRUE(cut);
    EXPECT_LE(cut->size(), 200u + 3);
    EXPECT_EQ(cut->substr(cut->size() - 7), "word\xE2\x80\xA6") << "cut at a word, ended with an ellipsis";

    const auto blocks = SummaryBody::noteBlocks(document, transcript);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks[0].time, 10);
    EXPECT_EQ(blocks[0].item, (std::vector<int>{0, 0}));
    EXPECT_TRUE(blocks[0].quote);
    EXPECT_FALSE(blocks[2].quote) << "an untimed item has no quote";
}

TEST(SummaryBodyTest, cardTitlesAndTheHighlightedBlock) {
    const auto document = SummaryDocument::parse("## Action items\n\n- a\n\n## Cambios pedidos\n\n- b\n\n## Questions\n\n- c\n");
    std::vector<std::string> titles;
    for (const auto& section : document.sections) titles.push_back(SummaryBody::cardTitle(section));
    EXPECT_EQ(titles, (std::vector<std::string>{"Tasks", "Tasks", "Questions"})) << "a tasks section is titled Tasks";
    EXPECT_EQ(SummaryBody::headingTitle("cambios pedidos"), "Tareas");
    EXPECT_EQ(SummaryBody::headingTitle("Requested Changes"), "Tasks");
    EXPECT_EQ(SummaryBody::headingTitle(" requested changes"), " requested changes") << "no trimming";

    const auto blocks = blocksOf("Lead.\n\n## Notes\n\n- Lead.\n");
    EXPECT_EQ(SummaryBody::highlightedBlock(blocks, "Lead."), 1) << "only blocks with an item count";
    EXPECT_FALSE(SummaryBody::highlightedBlock(blocks, std::nullopt));
    EXPECT_EQ(SummaryBody::leadCount(blocks), 1u);
}

// The usual headings of the cards, in either language the notes are written in, name their
// card in the interface's language; a heading of the notes' own wording stays as written.
TEST(SummaryBodyTest, cardsUnderTheirUsualHeadingsAreNamedInTheInterfacesLanguage) {
    struct Case {
        const char* heading;
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {"Bugs", "Bugs", "Errores"},
        {"Errores", "Bugs", "Errores"},
        {"decisions", "Decisions", "Decisiones"},
        {"Decisiones", "Decisions", "Decisiones"},
        {"Steps", "Steps", "Pasos"},
        {"Pasos", "Steps", "Pasos"},
        {"Open questions", "Open questions", "Preguntas abiertas"},
        {"Preguntas abiertas", "Open questions", "Preguntas abiertas"},
        {"Próximos pasos", "Tasks", "Tareas"},
        {"Known issues <!-- bugs -->", "Known issues", "Known issues"},
        {"Questions", "Questions", "Questions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        const auto document = SummaryDocument::parse(std::string("## ") + c.heading + "\n\n- an item [0:10]\n");
        ASSERT_EQ(document.sections.size(), 1u);
        useInterfaceLanguage("es");
        EXPECT_EQ(SummaryBody::cardTitle(document.sections[0]), c.spanish);
        useInterfaceLanguage("en");
        EXPECT_EQ(SummaryBody::cardTitle(document.sections[0]), c.english);
    }
}

} // namespace
} // namespace tovrin
