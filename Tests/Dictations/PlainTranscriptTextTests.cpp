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

} // namespace
} // namespace tovrin
