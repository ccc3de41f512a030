#include "OrvelCore/Recordings/RecordingDetailView/RecordingDetail.hpp"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "Recordings/RecordingsFixture.hpp"

namespace tovrin {
namespace {

using Stage = RecordingInfo::Stage;
using Step = RecordingLive::Step;

TEST(DetailLayoutTest, widthsAndRoom) {
    EXPECT_TRUE(DetailLayout::isWide(860));
    EXPECT_FALSE(DetailLayout::isWide(859.5));

    RecordingInfo video;
    video.width = 1920;
    video.height = 1080;
    RecordingInfo noHeight;
    noHeight.width = 1920;
    RecordingInfo noWidth;
    noWidth.height = 1080;
    const struct {
        const char* name;
        const RecordingInfo* info;
        double aspect;
    } aspects[] = {
        {"16:9", &video, 16.0 / 9}, {"no height", &noHeight, 1.6}, {"no width", &noWidth, 1.6}, {"no record", nullptr, 1.6}};
    for (const auto& c : aspects) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(DetailLayout::aspect(c.info), c.aspect);
    }
    EXPECT_DOUBLE_EQ(DetailLayout::narrowMediaWidth(false, 1.6), 272);
    EXPECT_DOUBLE_EQ(DetailLayout::narrowMediaWidth(false, 16.0 / 9), 300) << "capped at 300";
    EXPECT_DOUBLE_EQ(DetailLayout::narrowMediaWidth(true, 16.0 / 9), 300);
    EXPECT_DOUBLE_EQ(DetailLayout::playerHeight(false, 16.0 / 9), 236);
    EXPECT_DOUBLE_EQ(DetailLayout::playerHeight(true, 1.6), 158);
    EXPECT_TRUE(DetailLayout::isRoomy(496, false, 16.0 / 9));
    EXPECT_FALSE(DetailLayout::isRoomy(495, false, 16.0 / 9));
    EXPECT_TRUE(DetailLayout::isRoomy(418, true, 1.6));
}

class RecordingDetailTest : public RecordingsFixture {
protected:
    RecordingsModel model{library, settings, live, queue, queue};
    ListingTeamSync team;

    RecordingDetail openMine(const std::string& id) {
        model.reload();
        return RecordingDetail(model, OpenRecording::mine(id));
    }
};

TEST_F(RecordingDetailTest, theTabsFollowTheRecordingThroughProcessing) {
    const struct {
        const char* name;
        Stage transcript, summary;
        double duration;
        std::optional<Step> liveStep;
        bool liveSummary, provisionalFile, summaryFile, transcriptFile;
        NotesColumnState notes;
        TranscriptColumnState transcriptTab;
    } cases[] = {
        {"finished", Stage::done, Stage::done, 60, {}, false, false, true, true, NotesColumnState::notes, TranscriptColumnState::transcript},
        {"still saving", Stage::pending, Stage::pending, 0, {}, false, false, false, false, NotesColumnState::liveSteps,
         TranscriptColumnState::liveSteps},
        {"transcribing", Stage::running, Stage::pending, 60, {}, false, false, false, false, NotesColumnState::liveSteps,
         TranscriptColumnState::liveSteps},
        {"summarizing: the transcript no longer waits", Stage::done, Stage::running, 60, {}, false, false, false, true,
         NotesColumnState::liveSteps, TranscriptColumnState::transcript},
        {"summarizing with live notes: the draft", Stage::done, Stage::running, 60, Step::summarizing, true, false, false, true,
         NotesColumnState::draft, TranscriptColumnState::transcript},
        {"a failed summary with provisional notes", Stage::done, Stage::failed, 60, {}, false, true, false, true,
         NotesColumnState::interrupted, TranscriptColumnState::transcript},
        {"a failed summary without them", Stage::done, Stage::failed, 60, {}, false, false, false, true,
         NotesColumnState::stageNote, TranscriptColumnState::transcript},
        {"done but summary.md is missing", Stage::failed, Stage::done, 60, {}, false, false, false, false,
         NotesColumnState::stageNote, TranscriptColumnState::stageNote},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::string("rec-") + std::to_string(&c - cases);
        addRecording(id, [&](RecordingInfo& info) {
            info.transcript = c.transcript;
            info.summary = c.summary;
            info.duration = c.duration;
        });
        if (c.summaryFile) writeFile(id, "summary.md", "Lead.\n");
        if (c.transcriptFile) writeFile(id, "transcript.md", "# T\n\n**[0:00]** Hello.\n");
        if (c.provisionalFile) writeFile(id, "provisional-notes.md", "Draft.\n");
        if (c.liveStep) live.begin(id, *c.liveStep);
        if (c.liveSummary) live.setSummary("Live draft.", id);
        const RecordingDetail detail = openMine(id);
        EXPECT_EQ(detail.notesState(), c.notes);
        EXPECT_EQ(detail.transcriptState(), c.transcriptTab);
        if (c.liveStep) live.end(id);
    }
}

TEST_F(RecordingDetailTest, unreadableTextsCountAsNone) {
    addRecording("bad", [](RecordingInfo& info) {
        info.transcript = Stage::done;
        info.summary = Stage::done;
    });
    writeFile("bad", "summary.md", "caf\xE9 latin-1\n");
    RecordingDetail detail = openMine("bad");
    EXPECT_FALSE(detail.summaryMarkdown()) << "not UTF-8";
    EXPECT_FALSE(detail.transcriptMarkdown()) << "no file";
    EXPECT_EQ(detail.notesState(), NotesColumnState::stageNote);
}

TEST_F(RecordingDetailTest, aTextOverTheLimitOfItsKindIsNotShownAndItsTabSaysSo) {
    const struct {
        const char* name;
        const char* file;
        std::uintmax_t size;
        bool notesShown, transcriptShown;
        std::optional<std::string> notesLine, transcriptLine;
    } cases[] = {
        {"notes at their limit", "summary.md", RecordingLibrary::largestNotes, true, true, {}, {}},
        {"notes one byte over", "summary.md", RecordingLibrary::largestNotes + 1, false, true,
         "These notes are too long to show.", {}},
        {"provisional notes over the notes' limit", "provisional-notes.md", RecordingLibrary::largestNotes + 1, true, true,
         {}, {}},
        {"a transcript at its limit", "transcript.md", RecordingLibrary::largestTranscript, true, true, {}, {}},
        {"a transcript one byte over", "transcript.md", RecordingLibrary::largestTranscript + 1, true, false, {},
         "This transcript is too long to show."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::string("rec-") + std::to_string(&c - cases);
        addRecording(id, [](RecordingInfo& info) {
            info.transcript = Stage::done;
            info.summary = Stage::done;
        });
        writeFile(id, "summary.md", "Lead.\n");
        writeFile(id, "transcript.md", "**[0:00]** Hello.\n");
        const std::string lead = "Lead.\n";
        writeFile(id, c.file, lead + std::string(c.size - lead.size(), ' '));
        const RecordingDetail detail = openMine(id);
        EXPECT_EQ(detail.summaryMarkdown().has_value(), c.notesShown);
        EXPECT_EQ(detail.transcriptMarkdown().has_value(), c.transcriptShown);
        EXPECT_EQ(detail.notesState(), c.notesShown ? NotesColumnState::notes : NotesColumnState::stageNote);
        EXPECT_EQ(detail.transcriptState(),
                  c.transcriptShown ? TranscriptColumnState::transcript : TranscriptColumnState::stageNote);
        if (c.notesLine) {
            EXPECT_EQ(detail.notesStageNote().content().text, *c.notesLine);
            EXPECT_EQ(detail.notesStageNote().content().form, StageNoteContent::Form::secondary);
        }
        if (c.transcriptLine) {
            EXPECT_EQ(detail.transcriptStageNote().content().text, *c.transcriptLine);
        }
        EXPECT_EQ(detail.isTooLong(StageNoteContent::Kind::summary), c.notesLine.has_value());
        EXPECT_EQ(detail.isTooLong(StageNoteContent::Kind::transcript), c.transcriptLine.has_value());
    }
}

TEST_F(RecordingDetailTest, theTemplateComesFromTheNotesTheRecordOrTheSource) {
    const struct {
        const char* name;
        std::optional<std::string> notesTemplate, recordTemplate, source;
        std::optional<NoteTemplate::ID> id;
    } cases[] = {
        {"named in the notes", "bug", "review", "us.zoom.xos", NoteTemplate::ID::bug},
        {"an unknown name in the notes falls through", "nonsense", "review", std::nullopt, NoteTemplate::ID::review},
        {"a Zoom source", std::nullopt, std::nullopt, "us.zoom.xos", NoteTemplate::ID::meeting},
        {"any other source", std::nullopt, std::nullopt, "org.gnome.TextEditor", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::string("t-") + std::to_string(&c - cases);
        addRecording(id, [&](RecordingInfo& info) {
            info.summary = Stage::done;
            info.template_ = c.recordTemplate;
            info.sourceBundleID = c.source;
        });
        writeFile(id, "summary.md", c.notesTemplate ? "<!-- template: " + *c.notesTemplate + " -->\nLead.\n" : "Lead.\n");
        EXPECT_EQ(openMine(id).templateID(), c.id);
    }
}

TEST_F(RecordingDetailTest, anEditedTitleIsSavedTrimmedOrNotAtAll) {
    std::vector<std::string> told;
    model.onTitleChanged = [&](const std::string& id) { told.push_back(id); };
    addRecording("r", [](RecordingInfo& info) { info.title = "Weekly sync"; });
    RecordingDetail detail = openMine("r");
    detail.loadTitle();
    EXPECT_EQ(detail.title, "Weekly sync");

    detail.title = "   ";
    EXPECT_FALSE(detail.commitTitle());
    EXPECT_TRUE(told.empty()) << "only spaces save nothing";

    detail.title = "  Launch review \n";
    EXPECT_FALSE(detail.commitTitle());
    EXPECT_EQ(detail.shownTitle, "Launch review");
    EXPECT_EQ(RecordingInfo::decode(*readFile("r", "recording.json")).title, "Launch review");
    EXPECT_EQ(told, std::vector<std::string>{"r"});

    // A record that cannot be read back: nothing changes and nobody is told.
    writeFile("r", "recording.json", "{ not json");
    detail.title = "Another";
    const auto failure = detail.commitTitle();
    ASSERT_TRUE(failure);
    EXPECT_EQ(detail.shownTitle, "Launch review");
    EXPECT_EQ(detail.title, "Launch review");
    EXPECT_EQ(told.size(), 1u);
}

// The stop's record of a recording the disk had no room for, held by the program: listed in
// the library's order and openable as any other, its edits written into it whole once the disk
// takes them, after which the library's own record stands; gone with its folder.
TEST_F(RecordingDetailTest, aRecordTheDiskHadNoRoomForIsListedOpenedAndEditedUntilItsOwnIsWritten) {
    addRecording("older", [&](RecordingInfo& info) { info.createdAt = base - std::chrono::minutes(10); });
    addRecording("newer", [&](RecordingInfo& info) { info.createdAt = base + std::chrono::minutes(10); });
    // On the disk, the record the start wrote; in memory, the stop's.
    RecordingInfo held = addRecording("held", [](RecordingInfo& info) {
        info.writing = true;
        info.duration = 0;
    });
    held.writing = false;
    held.duration = 5;
    model.holdUnsavedRecord(held);
    const auto ids = [&] {
        std::vector<std::string> listed;
        for (const auto& info : model.recordings) listed.push_back(info.id);
        return listed;
    };
    RecordingDetail detail = openMine("held");
    EXPECT_EQ(ids(), (std::vector<std::string>{"newer", "held", "older"}));
    model.open("held", false, std::nullopt);
    model.reload();
    ASSERT_EQ(model.opened, OpenRecording::mine("held")) << "a reload closed the held recording";
    ASSERT_TRUE(detail.info());
    EXPECT_EQ(detail.info()->duration, 5);

    // The disk takes nothing: the edit is refused and the field shows what is held.
    const auto record = library.root / "held" / "recording.json";
    std::filesystem::remove(record);
    std::filesystem::create_directories(record / "in the way");
    detail.loadTitle();
    detail.title = "Launch review";
    EXPECT_TRUE(detail.commitTitle());
    EXPECT_EQ(detail.title, detail.shownTitle);
    EXPECT_EQ(model.unsavedRecord("held")->title, "");

    // Room again: the edit writes the whole stop's record, which the library lists from now on.
    std::filesystem::remove_all(record);
    detail.title = "Launch review";
    EXPECT_FALSE(detail.commitTitle());
    const auto saved = library.load("held");
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->writing);
    EXPECT_EQ(saved->duration, 5);
    EXPECT_EQ(saved->title, "Launch review");
    EXPECT_EQ(ids(), (std::vector<std::string>{"newer", "held", "older"}));
    EXPECT_FALSE(model.unsavedRecord("held"));

    // A held recording deleted meanwhile is neither listed nor left open.
    model.holdUnsavedRecord(held);
    std::filesystem::remove_all(library.root / "held");
    model.reload();
    EXPECT_EQ(ids(), (std::vector<std::string>{"newer", "older"}));
    EXPECT_EQ(model.opened, std::nullopt);
    EXPECT_FALSE(model.unsavedRecord("held"));
}

TEST_F(RecordingDetailTest, aTemplateChoiceThatCannotBeSavedAsksForNoNotes) {
    std::vector<std::string> redone;
    model.onRedoNotes = [&](const std::string& id) { redone.push_back(id); };
    addRecording("r");
    RecordingDetail detail = openMine("r");
    EXPECT_FALSE(detail.pickTemplate("bug"));
    EXPECT_EQ(RecordingInfo::decode(*readFile("r", "recording.json")).template_, "bug");
    EXPECT_EQ(redone, std::vector<std::string>{"r"});

    std::filesystem::remove(library.root / "r" / "recording.json");
    EXPECT_TRUE(detail.pickTemplate(std::nullopt));
    EXPECT_EQ(redone.size(), 1u);
}

TEST_F(RecordingDetailTest, theMediaFileGoesThroughTheLibrary) {
    addRecording("ok", [](RecordingInfo& info) { info.videoFile = "ok.mp4"; });
    addRecording("escape", [](RecordingInfo& info) { info.videoFile = "../x"; });
    addRecording("none", [](RecordingInfo& info) { info.videoFile = ""; });
    EXPECT_EQ(openMine("ok").videoFile(), library.root / "ok" / "ok.mp4");
    EXPECT_FALSE(openMine("escape").videoFile());
    EXPECT_FALSE(openMine("none").videoFile());

    // The player gets only a file that is there.
    EXPECT_FALSE(openMine("ok").mediaToPlay()) << "named, but gone";
    std::ofstream(library.root / "ok" / "ok.mp4") << "media";
    EXPECT_EQ(openMine("ok").mediaToPlay(), library.root / "ok" / "ok.mp4");
    addRecording("folder", [](RecordingInfo& info) { info.videoFile = "clips"; });
    std::filesystem::create_directories(library.root / "folder" / "clips");
    EXPECT_FALSE(openMine("folder").mediaToPlay()) << "a folder is no media";
    EXPECT_FALSE(openMine("none").mediaToPlay());
}

TEST_F(RecordingDetailTest, notesFailureAndEngineLines) {
    addRecording("r", [](RecordingInfo& info) {
        info.summary = Stage::done;
        info.transcript = Stage::done;
        info.summaryEngine = "included";
        info.summaryModel = "sonnet";
        info.summaryFailure = "The engine stopped.";
        info.summaryFailureCode = "review_interrupted";
    });
    RecordingDetail detail = openMine("r");
    EXPECT_EQ(detail.engineLabel(), "Tovrin AI") << "the hosted AI is named without its model";
    const auto note = detail.notesFailureNote();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->failure, "The previous review was interrupted. Your saved notes have been kept.");
    EXPECT_TRUE(detail.templatePickerEnabled());

    live.begin("r", Step::summarizing);
    EXPECT_FALSE(detail.notesFailureNote()) << "no failure note while processed again";
    EXPECT_FALSE(detail.templatePickerEnabled());
    live.end("r");

    addRecording("t", [](RecordingInfo& info) {
        info.summary = Stage::running;
        info.summaryEngine = "codex";
    });
    EXPECT_FALSE(openMine("t").engineLabel()) << "only finished notes name their writer";
}

TEST_F(RecordingDetailTest, aTeamRecordingHandsOffOnlyOnceItsNotesAreDownloaded) {
    model.team = &team;
    UserDefaults defaults;
    model.defaults = &defaults;
    team.entries.push_back(entry("ana", "rec1", "Design review", "Ana"));
    RecordingDetail detail(model, OpenRecording::ofTeam("ana/rec1"));
    EXPECT_FALSE(detail.handoffContext()) << "nothing to hand off before the notes arrive";

    RecordingInfo::SentTask linear{.target = "Linear", .title = "ENG-1"};
    RecordingInfo::SentTask server{.target = "Tracker", .title = "T-2", .targetID = "mcp:tracker"};
    RecordingInfo::addTeamSentTask("ana/rec1", {{"Fix the login", linear}, {"Fix the login", server}}, defaults);
    detail.remoteSummary = "## Tasks\n\n- Fix the login [0:42]\n";
    const auto context = detail.handoffContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->id, "ana/rec1");
    EXPECT_EQ(context->title, "Design review");
    EXPECT_TRUE(context->team);
    EXPECT_TRUE(context->transcript.empty()) << "no transcript was downloaded";
    ASSERT_EQ(context->tasks().size(), 1u);
    EXPECT_EQ(context->sent.at("Fix the login"), (std::set<std::string>{"linear", "mcp:tracker"}))
        << "a send without a target id counts under its target's name, Linear as \"linear\"";
}

// A member who renamed himself finds his former name on the team's entries of his own: no
// name of his, now or before, is suggested to him; the others' names are.
TEST_F(RecordingDetailTest, shareSuggestionsNeverNameTheUserUnderAFormerName) {
    model.team = &team;
    team.storage = true;
    team.slug = "omar-ruiz-vega";
    auto former = entry("omar-ruiz", "old", "Kickoff", "Omar Ruiz");
    team.ownEntries.insert(former.id());
    team.entries = {former, entry("lena", "rec1", "Review", "Lena Park"), entry("omar-ruiz-vega", "new", "Sync", "Omar Ruiz-Vega")};
    addRecording("mine", [](RecordingInfo& info) {
        info.transcript = Stage::done;
        info.summary = Stage::done;
    });
    writeFile("mine", "summary.md", "## Notes\n\nLena and Omar agreed on the plan.\n");
    const auto detail = openMine("mine");
    EXPECT_EQ(detail.shareSuggestions({"Omar Ruiz", "Lena Park"}, "Omar Ruiz-Vega"), std::vector<std::string>{"Lena Park"});
}

TEST_F(RecordingDetailTest, aTeamRecordingShowsRemoteStages) {
    model.team = &team;
    auto shared = entry("ana", "rec1", "Design review", "Ana");
    shared.hasTranscript = true;
    shared.kind = RecordingInfo::Kind::audio;
    team.entries.push_back(shared);
    RecordingDetail detail(model, OpenRecording::ofTeam("ana/rec1"));
    ASSERT_TRUE(detail.sharedEntry());
    EXPECT_TRUE(detail.isAudio());
    EXPECT_EQ(detail.duration(), 120);
    EXPECT_EQ(detail.notesStageNote().stage, Stage::skipped);
    EXPECT_TRUE(detail.notesStageNote().remote);
    detail.remoteLoading = true;
    EXPECT_EQ(detail.transcriptStageNote().stage, Stage::running);
    detail.remoteLoading = false;
    EXPECT_EQ(detail.transcriptStageNote().stage, Stage::failed);
    detail.remoteTranscript = "# T\n\n**[0:00]** Hi.\n";
    EXPECT_EQ(detail.transcriptState(), TranscriptColumnState::transcript);
    detail.loadTitle();
    EXPECT_EQ(detail.title, "Design review");
    EXPECT_FALSE(detail.info());
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST_F(RecordingDetailTest, theFollowUpSuggestionFollowsTheKindOfNotes) {
    const std::string recorderOnly = "# T\n\n<!-- speakers: me=Me -->\n\n**[0:00]** **Me:** Hi.\n";
    const std::string twoSpeakers = "# T\n\n<!-- speakers: me=Me; Ana -->\n\n**[0:00]** **Me:** Hi.\n";
    const struct {
        const char* name;
        std::optional<std::string> notesTemplate, source;
        std::optional<std::string> transcript;
        std::optional<std::string> suggestion;
    } cases[] = {
        {"a Zoom call with bug notes and only the recorder", "bug", "us.zoom.xos", recorderOnly, std::nullopt},
        {"the same with a second speaker", "bug", "us.zoom.xos", twoSpeakers, "Write a follow-up email"},
        {"walkthrough notes of a browser", "walkthrough", "org.mozilla.firefox", std::nullopt, "Write it up as a guide"},
        {"no template and no call", std::nullopt, std::nullopt, std::nullopt, "What was decided?"},
        {"review notes", "review", std::nullopt, std::nullopt, "Draft the ticket"},
        {"a note", "note", std::nullopt, std::nullopt, "Turn it into a to-do list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::string("f-") + std::to_string(&c - cases);
        addRecording(id, [&](RecordingInfo& info) {
            info.summary = Stage::done;
            info.transcript = Stage::done;
            info.sourceBundleID = c.source;
        });
        writeFile(id, "summary.md", c.notesTemplate ? "<!-- template: " + *c.notesTemplate + " -->\nLead.\n" : "Lead.\n");
        if (c.transcript) writeFile(id, "transcript.md", *c.transcript);
        const RecordingDetail detail = openMine(id);
        EXPECT_EQ(detail.followUpSuggestion(), c.suggestion);
    }

    addRecording("plain");
    const auto dock = openMine("plain").askDock({});
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->placeholder, "Ask about this recording") << "no notes: no suggestion, no copy";
    EXPECT_FALSE(dock->suggestion);
    EXPECT_FALSE(dock->action);
    EXPECT_EQ(dock->scope, "plain");
    EXPECT_FALSE(dock->includeTeam);
    EXPECT_FALSE(RecordingDetail(model, OpenRecording::ofTeam("a/b")).askDock({})) << "a team recording has no dock";
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST_F(RecordingDetailTest, tasksArePickedByTextAndWholeSeconds) {
    addRecording("r", [](RecordingInfo& info) {
        info.summary = Stage::done;
        info.doneChanges = {"Untimed"};
    });
    writeFile("r", "summary.md", "## Tasks\n\n- Ship it [1:15] <!-- owner: Ana -->\n- Untimed\n- Third [2:00]\n");
    RecordingDetail detail = openMine("r");
    EXPECT_EQ(HandoffContext::momentKey("Ship it", 75.9), "Ship it|75");
    EXPECT_EQ(HandoffContext::momentKey("Untimed", std::nullopt), "Untimed|");

    detail.toggleTask("Ship it|75");
    detail.toggleTask("Untimed|");
    EXPECT_TRUE(detail.selecting);
    const auto picked = detail.selectedTasks();
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0].text, "Ship it");
    EXPECT_EQ(picked[0].assignment, "Ana");
    EXPECT_FALSE(picked[0].done);
    EXPECT_EQ(picked[1].text, "Untimed");
    EXPECT_TRUE(picked[1].done) << "done marks are kept under the text";

    detail.toggleTask("Ship it|75");
    detail.toggleTask("Untimed|");
    EXPECT_FALSE(detail.selecting) << "toggling the last task off ends the selection";

    detail.selectAll("Lead only.\n");
    EXPECT_TRUE(detail.selecting) << "select all turns selection on even without tasks";
    EXPECT_TRUE(detail.selected.empty());
    detail.selectAll(*detail.summaryMarkdown());
    EXPECT_EQ(detail.selected.size(), 3u);
    detail.clearSelection();
    EXPECT_FALSE(detail.selecting);

    detail.applyPreviewSelection({"Third", "Not a task"});
    EXPECT_EQ(detail.selected, (std::set<std::string>{"Third|120"}));
    EXPECT_TRUE(detail.selecting);
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST_F(RecordingDetailTest, theFocusFollowsThePlayheadAndTheStillShowsAMoment) {
    addRecording("m", [](RecordingInfo& info) { info.summary = Stage::done; });
    writeFile("m", "summary.md", "## Notes\n\n- Kickoff [0:10]\n- Same time [0:10]\n- Demo [1:00]\n\n## Tasks\n\n- Ship [0:40]\n");
    RecordingDetail detail = openMine("m");
    ASSERT_EQ(detail.evidenceItems().size(), 4u);
    ASSERT_TRUE(detail.posterMoment());
    EXPECT_EQ(detail.posterMoment()->text, "Ship") << "without a focus the still shows the first task";

    const struct {
        double time;
        std::optional<int> focus;
        bool changed;
    } steps[] = {
        {5, std::nullopt, false},
        {9.5, 1, true},  // half a second early; the first of equal times
        {30, 1, false},
        {39.6, 4, true}, // Ship at 0:40 is the fourth item
        {0, std::nullopt, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.time);
        EXPECT_EQ(detail.followPlayhead(step.time), step.changed);
        EXPECT_EQ(detail.focus, step.focus);
    }
    detail.focusExactTime(60);
    EXPECT_EQ(detail.focus, 3);
    detail.focusExactTime(61);
    EXPECT_EQ(detail.focus, 3) << "no item at that exact time: the focus stays";
    EXPECT_EQ(detail.posterMoment()->text, "Demo");
}

// The notes are parsed once for the many ticks of playback; notes written anew while the
// recording is open (new notes, a redone template) are followed from the next tick on.
TEST_F(RecordingDetailTest, theFocusFollowsNotesWrittenAgainWhileTheRecordingIsOpen) {
    addRecording("m", [](RecordingInfo& info) { info.summary = Stage::done; });
    writeFile("m", "summary.md", "Lead.\n\n## Notes\n\n- Kickoff [0:10]\n\n## Tasks\n\n- Ship [0:40]\n");
    RecordingDetail detail = openMine("m");
    EXPECT_TRUE(detail.followPlayhead(12));
    EXPECT_EQ(detail.focusedItem()->text, "Kickoff");
    EXPECT_TRUE(detail.isNotesItem("Kickoff"));
    EXPECT_FALSE(detail.isNotesItem("Ship")) << "a task is not one of the notes' items";
    EXPECT_FALSE(detail.followPlayhead(13));

    writeFile("m", "summary.md", "Lead.\n\n## Notes\n\n- Welcome [0:05]\n- Review [0:11]\n\n## Tasks\n\n- Ship [0:40]\n");
    EXPECT_EQ(detail.evidenceItems().size(), 3u);
    EXPECT_FALSE(detail.isNotesItem("Kickoff"));
    EXPECT_TRUE(detail.isNotesItem("Review"));
    EXPECT_TRUE(detail.followPlayhead(13)) << "the same number now names another item";
    EXPECT_EQ(detail.focusedItem()->text, "Review");
    EXPECT_EQ(detail.posterMoment()->text, "Review");

    std::filesystem::remove(library.root / "m" / "summary.md");
    EXPECT_TRUE(detail.evidenceItems().empty());
    EXPECT_FALSE(detail.focusedItem());
    EXPECT_FALSE(detail.isNotesItem("Review"));
    EXPECT_TRUE(detail.followPlayhead(14)) << "without notes nothing is in focus";
    EXPECT_FALSE(detail.focus);
}

// The notes are looked at, not read, on each of playback's ticks: a rewrite that keeps the
// file's size, or its size and its modified time, or another file put in its place, is read.
TEST_F(RecordingDetailTest, notesRewrittenAsTheSameSizeAreReadAgain) {
    namespace fs = std::filesystem;
    const fs::path notes = library.root / "m" / "summary.md";
    const struct {
        const char* name;
        std::function<void()> rewrite;
    } cases[] = {
        {"written in place", [&] { writeFile("m", "summary.md", "## Notes\n\n- Welcome [0:20]\n"); }},
        {"written in place, its modified time set back",
         [&] {
             const auto modified = fs::last_write_time(notes);
             writeFile("m", "summary.md", "## Notes\n\n- Welcome [0:20]\n");
             fs::last_write_time(notes, modified);
         }},
        {"another file renamed over it",
         [&] {
             const auto modified = fs::last_write_time(notes);
             const fs::path beside = library.root / "m" / "summary.md.new";
             std::ofstream(beside) << "## Notes\n\n- Welcome [0:20]\n";
             fs::last_write_time(beside, modified);
             fs::rename(beside, notes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        addRecording("m", [](RecordingInfo& info) { info.summary = Stage::done; });
        writeFile("m", "summary.md", "## Notes\n\n- Kickoff [0:10]\n");
        RecordingDetail detail = openMine("m");
        ASSERT_TRUE(detail.followPlayhead(30));
        EXPECT_EQ(detail.focusedItem()->text, "Kickoff");
        c.rewrite();
        EXPECT_EQ(detail.focusedItem()->text, "Welcome");
        EXPECT_EQ(*detail.summaryMarkdown(), "## Notes\n\n- Welcome [0:20]\n");
    }
}

} // namespace
TEST_F(RecordingDetailTest, theMeetingLineNamesTheOtherPeopleBesideTheTitle) {
    const auto person = [](const char* name, const char* email, bool self) {
        return MeetingIdentity::Person::fromCalendar(std::string(name), email, self, false);
    };
    const MeetingIdentity meeting =
        MeetingIdentity::fromCalendar({person("Sam Roe", "sam@home.example", true), person("Ana Ruiz", "ana@acme.example", false),
                                       person("Ben Ode", "ben@acme.example", false)},
                                      {"sam@home.example"});
    const MeetingIdentity alone = MeetingIdentity::fromCalendar({person("Sam Roe", "sam@home.example", true)}, {"sam@home.example"});
    const struct {
        const char* name;
        std::optional<Json> stored;
        std::optional<std::string> text;
    } cases[] = {
        {"no meeting", std::nullopt, std::nullopt},
        {"unreadable", Json::parse(R"({"people": 3})"), std::nullopt},
        {"only the user", alone.toJson(), std::nullopt},
        {"other people", meeting.toJson(), meeting.label("Weekly sync")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        addRecording("m", [&](RecordingInfo& info) {
            info.title = "Weekly sync";
            info.meetingIdentity = c.stored;
        });
        RecordingDetail detail = openMine("m");
        detail.loadTitle();
        const auto line = detail.meetingLine();
        ASSERT_EQ(line.has_value(), c.text.has_value());
        if (!line) continue;
        EXPECT_EQ(line->text, *c.text);
        EXPECT_EQ(line->badge, meeting.badge());
    }
}

} // namespace tovrin
