// The detail screen of a teammate's recording, whose texts and media come from the team
// storage, and the team's roster behind an own recording's share suggestion.

#include <fstream>

#include "OrvelUI/Handoff/ShareButton.hpp"
#include "Support/FakeTeamListing.hpp"
#include "UI/RecordingDetailFixture.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

const std::string teamNotes = R"(The review settled the onboarding flow: one screen fewer, and the invite step moves to the end.

## Notes

- The welcome screen and the plan screen become one [0:40]
- Invites are sent after the first recording [1:55]

## Tasks

- Redraw the onboarding screens [2:10]
)";

const std::string teamTranscript = R"(# Onboarding review

**[0:00]** **Ana:** Let's look at the onboarding flow.

**[0:38]** **Ana:** The welcome screen and the plan screen could be one.
)";

const std::string mediaAddress = "https://bucket.example.com/members/ana/rec1/rec1.mp4?X-Amz-Signature=abc";

class TeamRecordingDetailViews : public RecordingDetailFixture {
protected:
    TeamRecordingDetailViews() {
        model.team = &team;
        SharedEntry entry;
        entry.recordingID = "rec1";
        entry.member = "Ana";
        entry.memberSlug = "ana";
        entry.title = "Onboarding review";
        entry.createdAt = Date(std::chrono::seconds(1'749'990'000));
        entry.duration = 185;
        entry.folder = "members/ana/rec1/";
        entry.videoFile = "rec1.mp4";
        entry.hasSummary = true;
        entry.hasTranscript = true;
        entry.source = "Zoom";
        team.entries = {entry};
        team.texts = {{"ana/rec1/summary.md", teamNotes}, {"ana/rec1/transcript.md", teamTranscript}};
        team.media = mediaAddress;
        players.streamable.insert(mediaAddress);
    }

    std::unique_ptr<RecordingDetailView> open(OpenRecording opened, int width = 1000) {
        model.reload();
        model.opened = opened;
        auto view = std::make_unique<RecordingDetailView>(
            model, opened,
            RecordingDetailServices{queue, renderQueue, reader, players, &pasteboard, &peaks, &workspace,
                                    [](const std::string&) { return std::optional<fs::path>(); }, nullptr, &settings,
                                    &keychain});
        view->resize(width, 720);
        view->show();
        settle();
        return view;
    }

    ListingTeamSync team;
};

TEST_F(TeamRecordingDetailViews, showsTheDownloadedDocumentsAndStreamsTheMedia) {
    model.pendingSeek = 40.0;
    auto view = open(OpenRecording::ofTeam("ana/rec1"));
    EXPECT_EQ(view->shownNotesState(), NotesColumnState::stageNote) << "the notes are still downloading";
    EXPECT_FALSE(view->player().hasMedia());
    EXPECT_EQ(model.pendingSeek, 40.0) << "the seek waits for the media address";
    expectPictures(*view, "detail-team-recording-loading");

    team.answerAll();
    settle();
    EXPECT_EQ(view->shownNotesState(), NotesColumnState::notes);
    EXPECT_EQ(view->player().stream(), mediaAddress);
    EXPECT_EQ(players.streams, std::vector<std::string>{mediaAddress}) << "the pending seek plays the stream";
    ASSERT_TRUE(players.last);
    EXPECT_EQ(players.last->seeks.front().seconds, 40.0);
    EXPECT_FALSE(model.pendingSeek);
    // The stream's picture at the place it paused.
    MediaReader::Picture picture{.width = 320, .height = 180};
    picture.pixels.resize(320 * 180 * 4);
    for (std::size_t pixel = 0; pixel < picture.pixels.size(); pixel += 4) {
        const auto x = static_cast<int>(pixel / 4 % 320);
        picture.pixels[pixel] = static_cast<std::uint8_t>(60 + x / 3);
        picture.pixels[pixel + 1] = 110;
        picture.pixels[pixel + 2] = 160;
        picture.pixels[pixel + 3] = 255;
    }
    players.last->onFrame(picture);
    players.last->pause();
    players.last->tick(40.0);
    settle();
    expectPictures(*view, "detail-team-recording");

    model.tab = DetailTab::transcript;
    model.changed.emit();
    settle();
    EXPECT_EQ(view->shownTranscriptState(), TranscriptColumnState::transcript);
}

TEST_F(TeamRecordingDetailViews, downloadsThatFailShowTheirStageNotesAndNoPlayer) {
    team.texts.clear();
    team.media.reset();
    auto view = open(OpenRecording::ofTeam("ana/rec1"));
    team.answerAll();
    settle();
    EXPECT_EQ(view->shownNotesState(), NotesColumnState::stageNote);
    EXPECT_EQ(view->detail().notesStageNote().stage, RecordingInfo::Stage::failed);
    EXPECT_FALSE(view->player().hasMedia());
    view->player().play(std::nullopt);
    EXPECT_TRUE(players.streams.empty());
}

TEST_F(TeamRecordingDetailViews, copiesAFreshMediaLink) {
    auto view = open(OpenRecording::ofTeam("ana/rec1"));
    team.answerAll();
    team.media = mediaAddress + "&fresh=1";
    view->perform(RecordingMenuItem(RecordingMenuItem::Case::copyMediaLink));
    EXPECT_TRUE(pasteboard.contents.items.empty()) << "copied only once the storage answers";
    team.answerAll();
    ASSERT_EQ(pasteboard.contents.items.size(), 1u);
    EXPECT_EQ(pasteboard.contents.items[0], (std::vector<PasteboardRepresentation>{{"text/plain", mediaAddress + "&fresh=1"}}));

    // A storage that gives no address leaves the clipboard as it was.
    team.media.reset();
    view->perform(RecordingMenuItem(RecordingMenuItem::Case::copyMediaLink));
    team.answerAll();
    EXPECT_EQ(pasteboard.contents.items[0][0].data, mediaAddress + "&fresh=1");
}

TEST_F(TeamRecordingDetailViews, theRosterNamesTeammatesWhoHaveSharedNothingYet) {
    // Ben shared nothing, so only the team's roster knows him.
    RecordingInfo own;
    own.id = "own";
    own.createdAt = Date(std::chrono::seconds(1'749'990'000));
    own.duration = 60;
    own.title = "Planning";
    own.videoFile = "own.mp4";
    own.transcript = RecordingInfo::Stage::done;
    own.summary = RecordingInfo::Stage::done;
    fs::create_directories(library.root / "own");
    library.save(own);
    std::ofstream(library.root / "own" / "summary.md") << "## Tasks\n\n- Ben sends the plan [0:10]\n";
    std::vector<std::function<void(std::optional<std::vector<std::string>>)>> asked;
    model.onListMembers = [&](std::function<void(std::optional<std::vector<std::string>>)> done) {
        asked.push_back(std::move(done));
    };
    auto view = open(OpenRecording::mine("own"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(view->shareSuggestionBar());
    asked[0](std::vector<std::string>{"Ben Okafor", "Sam Roe"});
    settle();
    EXPECT_TRUE(view->shareSuggestionBar()) << "the notes name Ben, a member of the team";

    // A teammate's recording asks for no roster, and a late answer finds no screen.
    asked.clear();
    auto teammate = open(OpenRecording::ofTeam("ana/rec1"));
    EXPECT_TRUE(asked.empty());
    auto closing = open(OpenRecording::mine("own"));
    ASSERT_EQ(asked.size(), 1u);
    closing.reset();
    asked[0](std::vector<std::string>{"Ben Okafor"});
    SUCCEED() << "the answer after the screen closed was dropped";
}

} // namespace
} // namespace tovrin
