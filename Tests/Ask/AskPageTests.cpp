#include "OrvelCore/Ask/AskPage.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

RecordingInfo recording(std::string id, RecordingInfo::Stage transcript = RecordingInfo::Stage::done) {
    RecordingInfo info;
    info.id = std::move(id);
    info.transcript = transcript;
    return info;
}

std::vector<std::string> ids(const std::vector<RecordingInfo>& records) {
    std::vector<std::string> result;
    for (const RecordingInfo& record : records) result.push_back(record.id);
    return result;
}

TEST(AskPage, theCountLineCountsTranscribedRecordings) {
    EXPECT_EQ(AskPage::countLine({}), "Answers from 0 transcribed recordings");
    EXPECT_EQ(AskPage::countLine({recording("a"), recording("b", RecordingInfo::Stage::running)}),
              "Answers from 1 transcribed recording");
    EXPECT_EQ(AskPage::countLine({recording("a"), recording("b")}), "Answers from 2 transcribed recordings");
}

TEST(AskPage, fixedSuggestionsStandInUntilThereAreQuestions) {
    EXPECT_EQ(AskPage::suggestionRows({}), (std::vector<std::string>{"What tasks came up this week?", "What\u2019s still undecided?",
                                                                      "Sum up what was said about onboarding"}));
    EXPECT_EQ(AskPage::suggestionRows({"Mine?"}), std::vector<std::string>{"Mine?"});
}

TEST(AskPage, richAnswersListTheirOwnCitedRecordingsOnceInOrder) {
    AskModel::Turn turn;
    turn.sources = {OpenRecording::mine("one"), OpenRecording::mine("two"), OpenRecording::ofTeam("ana/x"), OpenRecording::mine("gone")};
    const std::vector<RecordingInfo> library{recording("one"), recording("two")};
    EXPECT_EQ(ids(AskPage::citedRecordings("A [R2 0:01] B [R2 0:05] C [R1 1:00] [R3 0:02] [R4 0:03] [R9 0:01] "
                                           "[R99999999999999999999 0:01]",
                                           turn, library)),
              (std::vector<std::string>{"two", "one"}));
    EXPECT_TRUE(AskPage::citedRecordings("No citations here.", turn, library).empty());
    EXPECT_EQ(AskPage::readingLine(turn), "Reading 4 recordings\u2026");
}

TEST(AskPage, listFormAndCitationLinks) {
    EXPECT_TRUE(AskPage::showsAsList("Summary.\n- One [R1 0:01]"));
    EXPECT_FALSE(AskPage::showsAsList("Summary.\n1. One"));
    AskModel::Turn turn;
    turn.sources = {OpenRecording::mine("one"), OpenRecording::ofTeam("ana/x")};
    EXPECT_EQ(AskPage::citedMoment("tovrin-cite://2/65", turn), (AskPage::CitedMoment{OpenRecording::ofTeam("ana/x"), 65}));
    for (const char* link : {"tovrin-cite://0/5", "tovrin-cite://3/5", "https://example.org", "tovrin-cite://1/x"}) {
        SCOPED_TRACE(link);
        EXPECT_FALSE(AskPage::citedMoment(link, turn));
    }
}

} // namespace
} // namespace tovrin
