#include "OrvelCore/Processing/EngineNotesStage.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Account/IncludedAIError.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Notes/NoteTemplate.hpp"
#include "Support/FakeLiveWork.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Stage = RecordingInfo::Stage;

class NotesStageTest : public testing::Test {
protected:
    NotesStageTest() {
        record.id = "a";
        record.title = "";
        record.summary = Stage::running;
        record.videoFile = "Tovrin.mp4";
        std::filesystem::create_directories(library.folder("a"));
        library.save(record);
        settings.recording.summary = "claude";
    }

    std::unique_ptr<EngineNotesStage> makeStage() {
        return std::make_unique<EngineNotesStage>(EngineNotesStage::Services{
            .mainQueue = queue,
            .library = library,
            .live = live,
            .finalPass =
                [this](SummaryEngine::FinalPassRequest request, std::stop_token,
                       Completion<std::optional<SummaryEngine::Summary>> completion) {
                    requests.push_back(request);
                    std::optional<SummaryEngine::Summary> answer = summary;
                    try {
                        if (request.onStart) request.onStart(2);
                        if (request.onText) request.onText("# Draft");
                    } catch (const std::exception&) {
                        answer.reset(); // a review that cannot be marked does not run
                    }
                    if (failure && request.onError) request.onError(*failure);
                    queue.post([completion, answer] {
                        completion(Result<std::optional<SummaryEngine::Summary>>::success(answer));
                    });
                },
            .hasSession = [this] { return session; },
            .readers = std::nullopt,
            .accountName = [] { return std::optional<std::string>("Ana Ruiz"); },
        });
    }

    NotesStage::Host host() {
        return NotesStage::Host{
            [this](RecordingInfo saved) {
                if (auto onDisk = library.load(saved.id)) saved.keepEdits(*onDisk);
                library.save(saved);
                ++saves;
            },
            [this](const std::string& id) {
                if (markFails) throw std::runtime_error("cannot mark");
                auto marked = *library.load(id);
                marked.finalReviewStarted = true;
                library.save(marked);
            },
            [this](const RecordingInfo& ready) { readyRecords.push_back(ready); },
            [] { return false; },
        };
    }

    void run(std::string transcript, bool summaryExisted = false, std::shared_ptr<LiveMeetingNotes> meeting = nullptr) {
        auto stage = makeStage();
        bool ended = false;
        stage->run(
            NotesStage::Job{record, std::move(transcript), settings, summaryExisted, nullptr, std::move(meeting)},
            host(), [&](Result<void>) { ended = true; });
        queue.runUntil([&] { return ended; });
        queue.runPending();
    }

    RecordingInfo stored() { return *library.load("a"); }

    ManualMainQueue queue;
    TemporaryFolder folder;
    RecordingLibrary library{folder.path()};
    RecordingLive live{queue};
    RecordingInfo record;
    Settings settings;
    bool session = false;
    bool markFails = false;
    std::optional<SummaryEngine::Summary> summary = SummaryEngine::Summary{
        "Budget review", "# Budget review\n\n- Plan the budget.", SummaryEngine::claude, "sonnet"};
    std::optional<IncludedAIError> failure;
    std::vector<SummaryEngine::FinalPassRequest> requests;
    std::vector<RecordingInfo> readyRecords;
    int saves = 0;
    LogCapture log;

    const std::string transcript = "# Call\n\n**[0:00]** We plan the budget.\n\n";
};

TEST_F(NotesStageTest, decidesWhetherAnEngineCanWriteNotes) {
    auto stage = makeStage();
    struct Case {
        const char* setting;
        bool session;
        bool expected;
    };
    const Case cases[] = {{"off", true, false},
                          {"included", false, false},
                          {"included", true, true},
                          {"claude", false, true},
                          {"codex", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        settings.recording.summary = c.setting;
        session = c.session;
        EXPECT_EQ(stage->canWrite(settings), c.expected);
    }
}

TEST_F(NotesStageTest, writesTheNotesAndRecordsTheEngine) {
    run(transcript);
    EXPECT_EQ(readFile(library.file("a", "summary.md")), "# Budget review\n\n- Plan the budget.");
    const RecordingInfo saved = stored();
    EXPECT_EQ(saved.summary, Stage::done);
    EXPECT_EQ(saved.summaryEngine, "claude");
    EXPECT_EQ(saved.summaryModel, "sonnet");
    EXPECT_EQ(saved.title, "Budget review"); // an ordinary recording takes the engine's title
    EXPECT_FALSE(saved.finalReviewStarted);
    ASSERT_EQ(readyRecords.size(), 1u);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].engines, (std::vector<SummaryEngine>{SummaryEngine::claude, SummaryEngine::codex}));
    EXPECT_TRUE(requests[0].sourceText.starts_with("RECORDED BY: Ana Ruiz"));
    EXPECT_TRUE(requests[0].sourceText.ends_with(transcript));
    EXPECT_EQ(requests[0].prompt, EngineNotesStage::instructions(record, settings.recording, transcript));
}

TEST_F(NotesStageTest, keepsACallsOwnTitleAndHeadsItsNotesWithIt) {
    record.title = "Design review";
    record.sourceBundleID = "us.zoom.xos";
    run(transcript);
    EXPECT_EQ(stored().title, "Design review");
    EXPECT_EQ(readFile(library.file("a", "summary.md")), "# Design review\n\n- Plan the budget.");
}

TEST_F(NotesStageTest, keepsTheUsersEditsMadeDuringThePass) {
    summary.reset();
    auto stage = makeStage();
    summary = SummaryEngine::Summary{"Engine title", "# Engine title\n", SummaryEngine::claude, std::nullopt};
    bool ended = false;
    stage->run(NotesStage::Job{record, transcript, settings, false, nullptr, nullptr}, host(),
               [&](Result<void>) { ended = true; });
    RecordingInfo edited = stored();
    edited.title = "My title";
    edited.template_ = "bug";
    edited.shared = true;
    library.save(edited);
    queue.runUntil([&] { return ended; });
    EXPECT_EQ(stored().title, "My title");
    EXPECT_EQ(stored().template_, "bug");
    EXPECT_TRUE(stored().shared);
}

TEST_F(NotesStageTest, keepsThePreviousNotesWhenNoEngineWritesNew) {
    summary.reset();
    failure = IncludedAIError("usage_limit", "You have used today's notes.");
    writeFileAtomically(library.file("a", "summary.md"), "# Old");
    run(transcript, true);
    EXPECT_EQ(stored().summary, Stage::done);
    EXPECT_EQ(stored().summaryFailure, "You have used today's notes.");
    EXPECT_EQ(stored().summaryFailureCode, "usage_limit");
    EXPECT_EQ(readFile(library.file("a", "summary.md")), "# Old");
    EXPECT_TRUE(log.contains("warning: summary: kept the previous notes; no engine wrote new ones"));
    EXPECT_TRUE(readyRecords.empty());

    failure.reset();
    std::filesystem::remove(library.file("a", "summary.md"));
    run(transcript, false);
    EXPECT_EQ(stored().summary, Stage::failed);
    EXPECT_FALSE(stored().summaryFailure);
}

TEST_F(NotesStageTest, failsWhenTheNotesCannotBeWritten) {
    std::filesystem::create_directories(library.file("a", "summary.md")); // a folder in the way
    run(transcript);
    EXPECT_EQ(stored().summary, Stage::failed);
    EXPECT_TRUE(readyRecords.empty());
}

TEST_F(NotesStageTest, showsAndKeepsTheLiveNotesUntilTheFinalNotesAreWritten) {
    auto meeting = std::make_shared<FakeLiveMeetingNotes>(queue);
    meeting->written = "# Live notes";
    meeting->reach = 120;
    summary.reset();
    run(transcript, false, meeting);
    EXPECT_EQ(readFile(library.file("a", "provisional-notes.md")), "# Live notes");
    EXPECT_TRUE(meeting->stopped);

    summary = SummaryEngine::Summary{"T", "# T\n\n- final", SummaryEngine::claude, std::nullopt};
    run(transcript, false, meeting);
    EXPECT_FALSE(std::filesystem::exists(library.file("a", "provisional-notes.md")));

    // Never over notes the user already has.
    writeFileAtomically(library.file("a", "summary.md"), "# Old");
    summary.reset();
    run(transcript, true, meeting);
    EXPECT_FALSE(std::filesystem::exists(library.file("a", "provisional-notes.md")));
}

TEST_F(NotesStageTest, marksTheFinalReviewAndShowsItsStatus) {
    summary.reset();
    run(transcript);
    EXPECT_TRUE(stored().finalReviewStarted.value_or(false));

    markFails = true;
    summary = SummaryEngine::Summary{"T", "# T\n", SummaryEngine::claude, std::nullopt};
    RecordingInfo clean = stored();
    clean.finalReviewStarted.reset();
    library.save(clean);
    run(transcript);
    EXPECT_EQ(stored().summary, Stage::failed); // the review did not run: no notes
}

TEST_F(NotesStageTest, warnsWhenAOneVoiceRecordingsNotesTalkAboutTheRecorder) {
    summary = SummaryEngine::Summary{"T", "# T\n\n- The user plans.\n- Ana will call.\n- Ruiz, as said.\n- Budget.",
                                     SummaryEngine::claude, std::nullopt};
    run("# T\n\n<!-- speakers: me=Me -->\n\n**[0:00]** I plan the budget.\n\n");
    EXPECT_TRUE(log.contains("warning: summary: 3 lines of a one-voice recording's notes talk about the recorder"));
    EXPECT_EQ(readFile(library.file("a", "summary.md")), summary->markdown);

    LogCapture quiet;
    run("# T\n\n<!-- speakers: me=Me; Speaker 2 -->\n\n**[0:00]** **Me:** a\n\n**[0:01]** **Speaker 2:** b\n\n");
    EXPECT_FALSE(quiet.contains("lines of a one-voice"));
}

TEST_F(NotesStageTest, choosesTheNoteTemplate) {
    const std::string twoVoices =
        "# T\n\n<!-- speakers: me=Me; Speaker 2 -->\n\n**[0:00]** **Me:** a\n\n**[0:01]** **Speaker 2:** b\n\n";
    const auto expected = [&](std::optional<NoteTemplate::ID> id) {
        const NoteTemplates templates{settings.recording.noteTemplates};
        const auto chosen = id ? std::optional(templates.templateFor(*id)) : std::nullopt;
        return SummaryEngine::notesInstructions(
            chosen ? chosen->id : NoteTemplate::ID::meeting, chosen ? std::optional(chosen->guidance) : std::nullopt,
            templates.all(), "Me", std::vector<std::string>{"Speaker 2"}, {}, speechSeconds(twoVoices));
    };
    EXPECT_EQ(EngineNotesStage::instructions(record, settings.recording, twoVoices),
              expected(NoteTemplate::ID::meeting));
    record.template_ = "bug";
    EXPECT_EQ(EngineNotesStage::instructions(record, settings.recording, twoVoices), expected(NoteTemplate::ID::bug));
    record.template_ = "nonsense";
    EXPECT_EQ(EngineNotesStage::instructions(record, settings.recording, twoVoices),
              expected(NoteTemplate::ID::meeting));
    record.template_.reset();
    settings.recording.defaultTemplate = "review";
    EXPECT_EQ(EngineNotesStage::instructions(record, settings.recording, twoVoices),
              expected(NoteTemplate::ID::review));
}

} // namespace
} // namespace tovrin
