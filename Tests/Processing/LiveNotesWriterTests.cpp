#include "OrvelCore/Processing/LiveNotesWriter.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

class LiveNotesWriterTest : public testing::Test {
protected:
    LiveNotesWriterTest() {
        record.title = "Weekly sync";
        settings.summary = "claude";
        team.memberName = "Ana Ruiz";
    }

    std::optional<std::string> write(std::optional<std::string> notesSoFar, double upTo) {
        const auto writer = LiveNotesWriter::make(
            [this](SummaryEngine::SummarizeRequest request, std::stop_token,
                   Completion<std::optional<SummaryEngine::Summary>> completion) {
                requests.push_back(request);
                std::optional<SummaryEngine::Summary> summary;
                if (answer) summary = SummaryEngine::Summary{"T", *answer, SummaryEngine::claude, std::nullopt};
                completion(Result<std::optional<SummaryEngine::Summary>>::success(summary));
            },
            record, settings, team, std::nullopt);
        std::optional<std::string> written;
        writer(std::move(notesSoFar), part, upTo,
               [&](Result<std::optional<std::string>> result) { written = result.value(); });
        return written;
    }

    RecordingInfo record;
    RecordingSettings settings;
    TeamSettings team;
    RecordingTranscript part{"en", {{60, 65, "we agreed on the budget", std::nullopt}}, std::nullopt};
    std::optional<std::string> answer = "# Weekly sync\n\n- Budget agreed.";
    std::vector<SummaryEngine::SummarizeRequest> requests;
};

TEST_F(LiveNotesWriterTest, writesTheFirstNotesFromTheTranscriptAlone) {
    EXPECT_EQ(write(std::nullopt, 0), answer);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].input,
              "RECORDED BY: Ana Ruiz\n\n" + SummaryEngine::contextBlock(record) + part.markdown("Weekly sync"));
    EXPECT_EQ(requests[0].prompt.find("This time stdin has two parts"), std::string::npos);
    EXPECT_FALSE(requests[0].final);
    EXPECT_EQ(requests[0].engines, (std::vector<SummaryEngine>{SummaryEngine::claude, SummaryEngine::codex}));

    write(std::string("  \n"), 60);
    EXPECT_EQ(requests[1].prompt.find("This time stdin has two parts"), std::string::npos);
}

TEST_F(LiveNotesWriterTest, mergesTheNewPartIntoTheNotesSoFar) {
    write(std::string("\n# Weekly sync\n\n- Started.\n\n"), 60);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].prompt.find("This time stdin has two parts"), std::string::npos);
    const std::string expected =
        "NOTES SO FAR (up to [1:00]):\n\n# Weekly sync\n\n- Started.\n\nTRANSCRIPT FROM [1:00]:\n\n" +
        part.markdown("Weekly sync");
    EXPECT_TRUE(requests[0].input.ends_with(expected));
}

TEST_F(LiveNotesWriterTest, answersNothingWhenNoEngineWroteNotes) {
    answer.reset();
    EXPECT_EQ(write(std::nullopt, 0), std::nullopt);
}

} // namespace
} // namespace tovrin
