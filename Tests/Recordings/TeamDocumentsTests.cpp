#include "OrvelCore/Recordings/RecordingDetailView/TeamDocuments.hpp"

#include <gtest/gtest.h>

#include "Recordings/RecordingsFixture.hpp"

namespace tovrin {
namespace {

class TeamDocumentsTest : public RecordingsFixture {
protected:
    TeamDocumentsTest() { model.team = &team; }

    SharedEntry shared(bool summary, bool transcript) {
        auto made = entry("ana", "rec1", "Design review", "Ana");
        made.hasSummary = summary;
        made.hasTranscript = transcript;
        return made;
    }

    TeamDocuments::Hooks hooks() {
        return {.media = [this](std::optional<std::string> address) { media.push_back(address); },
                .changed = [this] { ++changes; }};
    }

    RecordingsModel model{library, settings, live, queue, queue};
    ListingTeamSync team;
    RecordingDetail detail{model, OpenRecording::ofTeam("ana/rec1")};
    std::vector<std::optional<std::string>> media;
    int changes = 0;
};

TEST_F(TeamDocumentsTest, downloadsTheNotesThenTheTranscriptWhileTheAddressComesOnItsOwn) {
    const struct {
        const char* name;
        bool summary, transcript;
        std::vector<std::string> firstAsked; // before any answer
        std::vector<std::string> allAsked;
        bool loading;
        NotesColumnState notes;
        TranscriptColumnState transcriptTab;
    } cases[] = {
        {"both", true, true, {"media ana/rec1", "text ana/rec1/summary.md"},
         {"media ana/rec1", "text ana/rec1/summary.md", "text ana/rec1/transcript.md"}, true, NotesColumnState::notes,
         TranscriptColumnState::transcript},
        {"transcript only", false, true, {"media ana/rec1", "text ana/rec1/transcript.md"},
         {"media ana/rec1", "text ana/rec1/transcript.md"}, true, NotesColumnState::stageNote,
         TranscriptColumnState::transcript},
        {"neither", false, false, {"media ana/rec1"}, {"media ana/rec1"}, false, NotesColumnState::stageNote,
         TranscriptColumnState::stageNote},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        team.asked.clear();
        team.texts = {{"ana/rec1/summary.md", "## Summary\n\nShipped.\n"},
                      {"ana/rec1/transcript.md", "# T\n\n**[0:00]** Hi.\n"}};
        team.media = "https://bucket.example.com/r.mp4?sig";
        team.setEntries({shared(c.summary, c.transcript)});
        RecordingDetail open(model, OpenRecording::ofTeam("ana/rec1"));
        media.clear();
        TeamDocuments documents(open, team, hooks());
        EXPECT_TRUE(documents.follow());
        EXPECT_EQ(team.asked, c.firstAsked);
        EXPECT_EQ(open.remoteLoading, c.loading);
        if (c.loading) {
            EXPECT_EQ(open.notesState(), NotesColumnState::stageNote);
            EXPECT_EQ(open.notesStageNote().stage, c.summary ? RecordingInfo::Stage::running : RecordingInfo::Stage::skipped);
        }
        team.answerAll();
        EXPECT_EQ(team.asked, c.allAsked);
        EXPECT_FALSE(open.remoteLoading);
        EXPECT_EQ(media, (std::vector<std::optional<std::string>>{"https://bucket.example.com/r.mp4?sig"}));
        EXPECT_EQ(open.notesState(), c.notes);
        EXPECT_EQ(open.transcriptState(), c.transcriptTab);
        EXPECT_FALSE(documents.follow()) << "the same entry is not downloaded again";
    }
}

TEST_F(TeamDocumentsTest, aFailedDownloadShowsItsStageAndTheOtherStillRuns) {
    team.setEntries({shared(true, true)});
    team.texts = {{"ana/rec1/transcript.md", "# T\n\n**[0:00]** Hi.\n"}};
    TeamDocuments documents(detail, team, hooks());
    documents.follow();
    team.answerAll();
    EXPECT_EQ(media, std::vector<std::optional<std::string>>{std::nullopt}) << "no address: the player has none";
    EXPECT_FALSE(detail.remoteSummary);
    EXPECT_EQ(detail.notesStageNote().stage, RecordingInfo::Stage::failed);
    EXPECT_TRUE(detail.remoteTranscript);
    EXPECT_GT(changes, 0);
}

TEST_F(TeamDocumentsTest, aTeammatesTextOverItsLimitIsSaidToBeTooLongToShow) {
    team.setEntries({shared(true, true)});
    team.texts = {{"ana/rec1/transcript.md", "# T\n\n**[0:00]** Hi.\n"}};
    team.tooLarge = {"ana/rec1/summary.md"};
    TeamDocuments documents(detail, team, hooks());
    documents.follow();
    team.answerAll();
    EXPECT_FALSE(detail.remoteSummary);
    EXPECT_EQ(detail.notesState(), NotesColumnState::stageNote);
    EXPECT_EQ(detail.notesStageNote().content().text, "These notes are too long to show.");
    EXPECT_EQ(detail.transcriptState(), TranscriptColumnState::transcript);

    // A failure of another kind keeps its own line.
    team.setEntries({});
    documents.follow();
    team.tooLarge = {"ana/rec1/transcript.md"};
    team.texts = {};
    team.setEntries({shared(true, true)});
    documents.follow();
    team.answerAll();
    EXPECT_NE(detail.notesStageNote().content().text, "These notes are too long to show.");
    EXPECT_EQ(detail.transcriptStageNote().content().text, "This transcript is too long to show.");
}

TEST_F(TeamDocumentsTest, followsTheEntryAsRefreshesBringAndTakeIt) {
    TeamDocuments documents(detail, team, hooks());
    EXPECT_FALSE(documents.follow()) << "nothing to load before the team lists it";
    EXPECT_TRUE(team.asked.empty());

    team.setEntries({shared(true, false)});
    team.texts = {{"ana/rec1/summary.md", "first"}};
    EXPECT_TRUE(documents.follow());
    team.answerAll();
    EXPECT_EQ(detail.remoteSummary, "first");

    // Gone from the list: the text stays; back again, it is downloaded afresh.
    team.setEntries({});
    EXPECT_FALSE(documents.follow());
    EXPECT_EQ(detail.remoteSummary, "first");
    team.texts = {{"ana/rec1/summary.md", "second"}};
    team.setEntries({shared(true, false)});
    EXPECT_TRUE(documents.follow());
    EXPECT_EQ(detail.remoteSummary, "first") << "the text stays until the new one is there";
    team.answerAll();
    EXPECT_EQ(detail.remoteSummary, "second");
}

TEST_F(TeamDocumentsTest, answersAfterTheScreenWentAreDropped) {
    team.setEntries({shared(true, true)});
    team.texts = {{"ana/rec1/summary.md", "notes"}};
    team.media = "https://bucket.example.com/r.mp4";
    int copies = 0;
    {
        TeamDocuments documents(detail, team, hooks());
        documents.follow();
        documents.copyMediaLink([&](const std::string&) { ++copies; });
    }
    team.answerAll();
    EXPECT_TRUE(media.empty());
    EXPECT_FALSE(detail.remoteSummary);
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(team.asked.size(), 3u) << "nothing more was asked once the screen was gone";
}

TEST_F(TeamDocumentsTest, copiesAFreshMediaLinkOnlyWhenTheStorageGivesOne) {
    team.setEntries({shared(false, false)});
    TeamDocuments documents(detail, team, hooks());
    std::vector<std::string> copied;
    team.media = "https://bucket.example.com/r.mp4?X-Amz-Date=1";
    documents.copyMediaLink([&](const std::string& address) { copied.push_back(address); });
    team.answerAll();
    team.media = "https://bucket.example.com/r.mp4?X-Amz-Date=2";
    documents.copyMediaLink([&](const std::string& address) { copied.push_back(address); });
    team.answerAll();
    team.media.reset();
    documents.copyMediaLink([&](const std::string& address) { copied.push_back(address); });
    team.answerAll();
    EXPECT_EQ(copied, (std::vector<std::string>{"https://bucket.example.com/r.mp4?X-Amz-Date=1",
                                                "https://bucket.example.com/r.mp4?X-Amz-Date=2"}));
    EXPECT_EQ(team.asked, (std::vector<std::string>(3, "media ana/rec1")));
}

} // namespace
} // namespace tovrin
