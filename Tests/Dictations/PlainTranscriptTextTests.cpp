#include <gtest/gtest.h>

#include "OrvelCore/Dictations/PlainTranscriptText.hpp"

namespace tovrin {
namespace {

TEST(PlainTranscriptText, dropsTheTitleAndTheTimeStamps) {
    EXPECT_EQ(plainTranscriptText("# Voice note\n\n**[0:00]** Buy milk.\n**[1:02:03]** And **bread**.\n"),
              "Buy milk.\nAnd **bread**.");
    EXPECT_EQ(plainTranscriptText("No title here\n# Not a title"), "No title here\n# Not a title");
    EXPECT_EQ(plainTranscriptText("**[0:00 unclosed"), "**[0:00 unclosed");
}

TEST(PlainTranscriptText, edgeCases) {
    const struct {
        const char* name;
        std::string markdown;
        std::string text;
    } cases[] = {
        {"empty", "", ""},
        {"a title alone", "# Voice note", ""},
        {"title, empty line, one paragraph", "# Title\n\n**[0:05]** Some words", "Some words"},
        {"only the first marker goes", "**[0:05]** A **[x]** B", "A **[x]** B"},
        {"a marker without the space after it", "**[0:05] **Anna**: hi", "**[0:05] **Anna**: hi"},
        {"a bold speaker right after the bracket", "**[0:05]**Anna** hi", "**[0:05]**Anna** hi"},
        {"a marker not at the start", "  **[0:05]** words", "**[0:05]** words"},
        {"a hash without a space", "#Title\nwords", "#Title\nwords"},
        {"a title after an empty line", "\n# Title\nwords", "# Title\nwords"},
        {"inner empty lines and indentation", "**[0:01]** one\n\n    two\n**[0:02]** three", "one\n\n    two\nthree"},
        {"CR LF line ends", "# T\r\n**[0:01]** one\r\n**[0:02]** two\r\n", "one\r\ntwo"},
        {"no-break and ideographic spaces at the ends", "\u00a0\u3000words\u2028", "words"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(plainTranscriptText(testCase.markdown), testCase.text) << testCase.name;
    }
}

} // namespace
} // namespace tovrin
