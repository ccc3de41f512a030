#include "OrvelCore/Notes/TranscriptDocument.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using TranscriptDocument::Paragraph;

TEST(TranscriptDocument, readsTimedParagraphsWithAndWithoutSpeakers) {
    const std::string label42(42, 'x');
    const std::string label43(43, 'x');
    struct Case {
        const char* name;
        std::string line;
        std::vector<Paragraph> expected;
    };
    const Case cases[] = {
        {"plain", "**[0:07]** Hello", {{7, "Hello", std::nullopt}}},
        {"speaker", "**[1:05]** **Speaker 2:** Hi", {{65, "Hi", "Speaker 2"}}},
        {"speaker without a blank", "**[1:05]** **Speaker 2:**Hi", {{65, "Hi", "Speaker 2"}}},
        {"hours", "**[1:02:03]** Late", {{3723, "Late", std::nullopt}}},
        {"leading space", " **[0:07]** Hello", {}},
        {"one number", "**[5]** Hello", {}},
        {"letters", "**[a:b]** Hello", {}},
        {"no closing marker", "**[0:07] Hello", {}},
        {"title", "# Weekly sync", {}},
        {"no speech", "_No speech was detected._", {}},
        {"42-character label", "**[0:01]** **" + label42 + ":** Hi", {{1, "Hi", label42}}},
        {"43-character label", "**[0:01]** **" + label43 + ":** Hi", {{1, "**" + label43 + ":** Hi", std::nullopt}}},
        {"bold without a colon", "**[0:01]** **Note** more", {{1, "**Note** more", std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranscriptDocument::paragraphs(c.line), c.expected);
    }
}

TEST(TranscriptDocument, readsAWholeTranscript) {
    const std::string markdown = "# Weekly sync\n\n<!-- speakers: Me; Ana -->\n**[0:00]** **Me:** Hello there\n\n"
                                 "**[0:12]** **Ana:**  Hi  \n\n**[1:00:00]** Bye\n";
    const std::vector<Paragraph> expected = {{0, "Hello there", "Me"}, {12, "Hi", "Ana"}, {3600, "Bye", std::nullopt}};
    EXPECT_EQ(TranscriptDocument::paragraphs(markdown), expected);
}

TEST(TranscriptDocument, foldsTimeStampsIntoSeconds) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"1:05", 65},
        {"1:02:03", 3723},
        {"2:3", 123},
        {"5", std::nullopt},
        {"1::30", 90},
        {"-1:30", -30},
        {"1:xx", std::nullopt},
        {"", std::nullopt},
        {"+1:00", 60},
        {"1: 30", std::nullopt},
        {"99999999999999999999:00", std::nullopt},
        {"153722867280912931:00", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TranscriptDocument::seconds(c.text), c.expected);
    }
}

} // namespace
} // namespace tovrin
