#include "OrvelCore/Ask/AskPage.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "OrvelCore/Theme/DateTimeLabel.hpp"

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

TEST(AskPage, theCountLineCountsTheTranscribedRecordingsAQuestionReads) {
    RecordingInfo password = recording("p");
    password.kind = RecordingInfo::Kind::voiceNote;
    password.secureField = true; // its words never reach an engine, so Ask never reads it
    EXPECT_EQ(AskPage::countLine({}), "Answers from 0 transcribed recordings");
    EXPECT_EQ(AskPage::countLine({recording("a"), recording("b", RecordingInfo::Stage::running)}),
              "Answers from 1 transcribed recording");
    EXPECT_EQ(AskPage::countLine({recording("a"), recording("b")}), "Answers from 2 transcribed recordings");
    EXPECT_EQ(AskPage::countLine({recording("a"), password, recording("b")}), "Answers from 2 transcribed recordings");
    EXPECT_EQ(AskPage::countLine({password}), "Answers from 0 transcribed recordings");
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

// A failed turn gives the engine's reason and the way to the settings, as the notes tab does;
// without one it says what to check.
TEST(AskPage, aFailedTurnSaysWhyWithTheWayToTheSettings) {
    AskModel::Turn turn;
    turn.failed = true;
    EXPECT_EQ(AskPage::failureNote(turn),
              (AskPage::FailureNote{"No answer. Check your selected AI in Settings and make sure there is a transcribed "
                                    "recording.",
                                    std::nullopt}));
    turn.failure = "Tovrin AI is not available in this build.";
    EXPECT_EQ(AskPage::failureNote(turn), (AskPage::FailureNote{"Tovrin AI is not available in this build.", "Open Settings"}));
}

TEST(AskPage, listFormAndCitationLinks) {
    EXPECT_TRUE(AskPage::showsAsList("Summary.\n- One [R1 0:01]"));
    EXPECT_FALSE(AskPage::showsAsList("Summary.\n1. One"));
    AskModel::Turn turn;
    turn.sources = {OpenRecording::mine("one"), OpenRecording::ofTeam("ana/x")};
    const auto mine = OpenRecording::mine("one");
    const auto team = OpenRecording::ofTeam("ana/x");
    const std::vector<std::pair<std::string, std::optional<AskPage::CitedMoment>>> cases{
        {"tovrin-cite://2/65", AskPage::CitedMoment{team, 65}},
        {"tovrin-cite://+1/7.5", AskPage::CitedMoment{mine, 7.5}},  // a signed number and a fraction read
        {"tovrin-cite://1/x", AskPage::CitedMoment{mine, 0}},       // a moment that is no number: the start
        {"tovrin-cite://1", AskPage::CitedMoment{mine, 0}},         // no moment at all
        {"tovrin-cite://0/5", std::nullopt},                        // numbers start at 1
        {"tovrin-cite://-1/5", std::nullopt},
        {"tovrin-cite://3/5", std::nullopt},                        // past the turn's sources
        {"tovrin-cite://1x/5", std::nullopt},                       // a host that is no number
        {"tovrin-cite://99999999999999999999/5", std::nullopt},     // beyond 64 bits
        {"TOVRIN-CITE://1/5", std::nullopt},                        // the scheme is case-sensitive
        {"tovrin-cite:///5", std::nullopt},                         // no host
        {"https://example.org", std::nullopt},
    };
    for (const auto& [link, moment] : cases) {
        SCOPED_TRACE(link);
        EXPECT_EQ(AskPage::citedMoment(link, turn), moment);
    }
}

// The answer list ------------------------------------------------------------------------------

class AskAnswerList : public ::testing::Test {
protected:
    AskAnswerList() {
        RecordingInfo own = recording("one");
        own.title = "Planning";
        own.createdAt = Date(std::chrono::seconds(1'750'000'000));
        own.sourceBundleID = "org.mozilla.firefox";
        own.doneChanges = {"Send the deck"};
        RecordingInfo::SentTask sent;
        sent.target = "Linear";
        sent.title = "ENG-4";
        own.sentTasks = {{"Send the deck", {sent}}};
        RecordingInfo other = recording("two");
        other.title = "Review";
        recordings = {own, other};
        SharedEntry entry;
        entry.memberSlug = "ana";
        entry.recordingID = "x";
        entry.title = "Ana's sync";
        entry.member = "Ana Ruiz";
        entry.createdAt = own.createdAt;
        shared = {entry};
        turn.sources = {OpenRecording::mine("one"), OpenRecording::mine("two"), OpenRecording::ofTeam("ana/x"),
                        OpenRecording::mine("gone")};
    }

    std::vector<AskPage::ListEntry> list(const std::string& answer) const {
        return AskPage::answerList(AskAnswer::answerLines(answer), turn, recordings, shared,
                                   [this](const std::string& id, std::optional<double> near) -> std::optional<SummaryDocument::Item> {
                                       lookedUp.emplace_back(id, near);
                                       // The notes of "one": a task at 0:10; within 3 s counts.
                                       if (id != "one" || !near || std::abs(*near - 10) > 3) return std::nullopt;
                                       return SummaryDocument::Item{"Send the deck", 10};
                                   });
    }

    std::vector<RecordingInfo> recordings;
    std::vector<SharedEntry> shared;
    AskModel::Turn turn;
    mutable std::vector<std::pair<std::string, std::optional<double>>> lookedUp;
};

TEST_F(AskAnswerList, itemsCitingTheSameRecordingShareOneHeader) {
    struct Case {
        const char* name;
        std::string answer;
        std::vector<std::optional<std::string>> headers; // per entry: the header's title, or none
        std::vector<bool> spaceAbove;
    };
    const Case cases[] = {
        {"three of recording 2, then one of recording 1",
         "- a [R2 0:01]\n- b [R2 0:02]\n- c [R2 0:03]\n- d [R1 0:40]",
         {"Review", std::nullopt, std::nullopt, "Planning"},
         {false, false, false, true}},
        {"two items without citations: no header, the second continues",
         "- a\n- b",
         {std::nullopt, std::nullopt},
         {false, false}},
        {"an item after a plain line starts a group again",
         "- a [R2 0:01]\nSome words\n- b [R2 0:02]",
         {"Review", std::nullopt, "Review"},
         {false, false, true}},
        {"numbers out of range and recordings gone give no header",
         "- a [R9 0:01]\n- b [R4 0:02]",
         {std::nullopt, std::nullopt},
         {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = list(c.answer);
        ASSERT_EQ(entries.size(), c.headers.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].header ? std::optional(entries[i].header->title) : std::nullopt, c.headers[i]) << i;
            if (entries[i].header) {
                EXPECT_EQ(entries[i].spaceAboveHeader, c.spaceAbove[i]) << i;
            }
        }
    }
}

TEST_F(AskAnswerList, anItemNearATaskOfItsOwnRecordingShowsThatTask) {
    const auto entries = list("- deck it [R1 0:12]\n- far away [R1 0:14]\n- shared [R3 0:10]\n- none");
    ASSERT_EQ(entries.size(), 4u);

    const AskPage::ListEntry& linked = entries[0];
    EXPECT_TRUE(linked.linked);
    EXPECT_EQ(linked.text, "Send the deck");
    EXPECT_EQ(linked.time, std::optional(10.0)) << "the task's own time";
    EXPECT_TRUE(linked.done);
    EXPECT_EQ(linked.recordingID, std::optional<std::string>("one"));
    ASSERT_EQ(linked.sent.size(), 1u);
    EXPECT_EQ(linked.sent[0].title, "ENG-4");
    EXPECT_EQ(linked.leadingInset(), 0);

    const AskPage::ListEntry& far = entries[1];
    EXPECT_FALSE(far.linked) << "4 s from the nearest task";
    EXPECT_EQ(far.text, "far away");
    EXPECT_EQ(far.time, std::optional(14.0));
    EXPECT_FALSE(far.done);
    EXPECT_EQ(far.leadingInset(), 28);
    EXPECT_TRUE(far.opens());

    const AskPage::ListEntry& team = entries[2];
    EXPECT_FALSE(team.linked) << "a team recording is always a plain item";
    ASSERT_TRUE(team.header);
    EXPECT_EQ(team.header->detail(), "Ana Ruiz \u00B7 " + dayLabel(recordings[0].createdAt));
    EXPECT_EQ(team.source, std::optional(OpenRecording::ofTeam("ana/x")));

    EXPECT_FALSE(entries[3].opens()) << "no citation: nothing to open";
    EXPECT_EQ(lookedUp, (std::vector<std::pair<std::string, std::optional<double>>>{{"one", 12.0}, {"one", 14.0}}))
        << "only own recordings that are listed are looked up";
}

TEST_F(AskAnswerList, theHeaderOfAnOwnRecordingNamesItsSourceAndDay) {
    const auto description = AskPage::describe(OpenRecording::mine("one"), recordings, shared);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->bundleID, std::optional<std::string>("org.mozilla.firefox"));
    EXPECT_EQ(description->detail(), dayLabel(recordings[0].createdAt));
    EXPECT_EQ(AskPage::describe(OpenRecording::ofTeam("bo/y"), recordings, shared), std::nullopt);
    EXPECT_EQ(AskPage::describe(OpenRecording::mine("gone"), recordings, shared), std::nullopt);
}

} // namespace
} // namespace tovrin
