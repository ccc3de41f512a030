#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Foundation/LibraryListing.hpp"
#include "OrvelCore/Recordings/RecordingsHome/DictationPages.hpp"
#include "OrvelCore/Recordings/RecordingsHome/TaskList.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Tasks/TaskSystem.hpp"
#include "Recordings/RecordingsFixture.hpp"
#include "Support/LogCapture.hpp"
#include "Support/RetiringQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

// Navigation -------------------------------------------------------------------------------

TEST_F(RecordingsModelTest, reloadClosesAVanishedOwnRecordingAndKeepsATeamOne) {
    addRecording("r1");
    model.reload();
    model.open("r1", false, std::nullopt);
    std::filesystem::remove_all(library.root / "r1");
    model.reload();
    EXPECT_EQ(model.opened, std::nullopt);
    model.open("ana/x", true, std::nullopt);
    model.reload();
    EXPECT_EQ(model.opened, OpenRecording::ofTeam("ana/x"));
}

TEST_F(RecordingsModelTest, openingKeepsTheTabOnlyForTheOpenRecording) {
    model.open("a", false, 5);
    model.tab = DetailTab::transcript;
    model.open("a", false, 12);
    EXPECT_EQ(model.tab, DetailTab::transcript);
    EXPECT_EQ(model.pendingSeek, 12);
    model.open("a", true, std::nullopt); // the team recording of the same id is another one
    EXPECT_EQ(model.tab, DetailTab::summary);
    EXPECT_EQ(model.pendingSeek, std::nullopt);
    model.tab = DetailTab::transcript;
    model.open("b", true, std::nullopt);
    EXPECT_EQ(model.tab, DetailTab::summary);
    EXPECT_EQ(model.place, RecordingsPlace::home);
}

TEST_F(RecordingsModelTest, showingAPlaceClearsTheSearchAndOnlyHomeKeepsTheFlapRunning) {
    for (const auto place : {RecordingsPlace::home, RecordingsPlace::mine, RecordingsPlace::dictations}) {
        model.open("a", false, std::nullopt);
        model.calendarFlap.arm({});
        model.search = "x";
        model.searching = true;
        model.show(place);
        EXPECT_EQ(model.place, place);
        EXPECT_EQ(model.opened, std::nullopt);
        EXPECT_EQ(model.search, "");
        EXPECT_FALSE(model.searching);
        EXPECT_EQ(model.calendarFlap.pending(), place == RecordingsPlace::home);
    }
}

// Ctrl+F on a recording's page searches the list the recording was opened from.
TEST_F(RecordingsModelTest, aSearchStartedOnARecordingsPageLeavesItForItsListsSearch) {
    for (const auto place : {RecordingsPlace::home, RecordingsPlace::mine}) {
        SCOPED_TRACE(static_cast<int>(place));
        model.show(place);
        model.open("a", false, std::nullopt);
        int changes = 0;
        auto counted = model.changed.connect([&] { ++changes; });
        model.startSearch();
        EXPECT_EQ(model.opened, std::nullopt);
        EXPECT_TRUE(model.searching);
        EXPECT_EQ(model.place, place);
        EXPECT_EQ(changes, 1);
    }
}

TEST_F(RecordingsModelTest, detailTabsHaveTheirRawNames) {
    EXPECT_EQ(rawValue(DetailTab::summary), "Notes");
    EXPECT_EQ(rawValue(DetailTab::transcript), "Transcript");
    EXPECT_EQ(fromRawValue<DetailTab>("Transcript"), DetailTab::transcript);
    EXPECT_EQ(fromRawValue<DetailTab>("Summary"), std::nullopt);
}

// Done tasks, moments and renames ------------------------------------------------------------

TEST_F(RecordingsModelTest, togglingADoneTaskAppendsOrRemovesItsFirstOccurrence) {
    struct Case {
        std::vector<std::string> before;
        std::vector<std::string> afterTwo;
    };
    for (const auto& c : std::vector<Case>{{{"a", "b"}, {"a", "b"}}, {{"k", "a"}, {"a", "k"}}}) {
        addRecording("r", [&](RecordingInfo& r) { r.doneChanges = c.before; });
        model.toggleDone("r", "k");
        model.toggleDone("r", "k");
        const std::vector<std::string> expected = c.before == std::vector<std::string>{"a", "b"}
                                                      ? std::vector<std::string>{"a", "b"}
                                                      : std::vector<std::string>{"a", "k"};
        EXPECT_EQ(library.load("r")->doneChanges, expected);
    }
}

TEST_F(RecordingsModelTest, anUnreadableRecordFileMakesTheEditsDoNothingAndWritesNothing) {
    for (const std::string& bytes : {std::string("{not json"), std::string("\xff\xfe{}"), std::string("[1]")}) {
        writeFile("r", "recording.json", bytes);
        writeFile("r", "transcript.md", "<!-- speakers: me=Me; Speaker 2 -->\n**[00:00]** **Speaker 2:** hi\n");
        int titles = 0;
        model.onTitleChanged = [&](const std::string&) { ++titles; };
        model.toggleDone("r", "k");
        model.renameSpeaker("r", "Speaker 2", "Ana");
        EXPECT_EQ(readFile("r", "recording.json"), bytes);
        EXPECT_EQ(readFile("r", "transcript.md"),
                  "<!-- speakers: me=Me; Speaker 2 -->\n**[00:00]** **Speaker 2:** hi\n");
        EXPECT_EQ(titles, 0);
    }
    std::filesystem::remove_all(library.root / "r");
    model.toggleDone("r", "k");
    EXPECT_FALSE(std::filesystem::exists(library.root / "r"));
}

TEST_F(RecordingsModelTest, theTaskNearAMomentIsWithinThreeSecondsAndTheEarlierWinsATie) {
    addRecording("r", [](RecordingInfo& r) { r.summary = RecordingInfo::Stage::done; });
    writeFile("r", "summary.md",
              "# Notes\n\n## Action items\n- Send the deck [00:09]\n- Book the room [00:11]\n- Call Ana [01:00]\n");
    addRecording("pending");
    writeFile("pending", "summary.md", "## Action items\n- Send the deck [00:10]\n");
    addRecording("binary", [](RecordingInfo& r) { r.summary = RecordingInfo::Stage::done; });
    writeFile("binary", "summary.md", "## Action items\n- \xff [00:10]\n");
    model.reload();
    struct Case {
        std::string id;
        std::optional<double> at;
        std::optional<std::string> task;
    };
    for (const auto& c : std::vector<Case>{{"r", 10, "Send the deck"},
                                           {"r", 63, "Call Ana"},
                                           {"r", 63.1, std::nullopt},
                                           {"r", 57, "Call Ana"},
                                           {"r", std::nullopt, std::nullopt},
                                           {"pending", 10, std::nullopt},
                                           {"binary", 10, std::nullopt},
                                           {"unknown", 10, std::nullopt}}) {
        const auto item = model.taskItem(c.id, c.at);
        EXPECT_EQ(item ? std::optional<std::string>(item->text) : std::nullopt, c.task)
            << c.id << " at " << c.at.value_or(-1);
    }
}

TEST_F(RecordingsModelTest, renamingASpeakerWritesTranscriptAndNotesOnlyWhenSomethingChanges) {
    addRecording("r");
    const std::string transcript = "<!-- speakers: me=Me; Speaker 2 -->\n**[00:00]** **Speaker 2:** Hello\n";
    writeFile("r", "transcript.md", transcript);
    writeFile("r", "summary.md", "- Speaker 2 asked for the deck\n");
    const auto record = readFile("r", "recording.json");
    std::vector<std::string> titles;
    model.onTitleChanged = [&](const std::string& id) { titles.push_back(id); };

    const auto before = modified("r", "transcript.md");
    model.renameSpeaker("r", "Speaker 2", "Speaker 2"); // the same name
    model.renameSpeaker("r", "Nobody", "Ana");          // not a speaker
    EXPECT_EQ(modified("r", "transcript.md"), before);
    EXPECT_TRUE(titles.empty());

    model.renameSpeaker("r", "Speaker 2", "Ana Ruiz");
    EXPECT_EQ(readFile("r", "transcript.md"), "<!-- speakers: me=Me; Ana Ruiz -->\n**[00:00]** **Ana Ruiz:** Hello\n");
    EXPECT_EQ(readFile("r", "summary.md"), "- Ana Ruiz asked for the deck\n");
    EXPECT_EQ(readFile("r", "recording.json"), record);
    EXPECT_EQ(titles, std::vector<std::string>{"r"});
}

// Hand-off --------------------------------------------------------------------------------------

TEST_F(RecordingsModelTest, aHandoffContextNeedsDoneReadableNotesAndTakesTheTranscriptWhenDone) {
    addRecording("r", [](RecordingInfo& r) {
        r.title = "Planning";
        r.summary = RecordingInfo::Stage::done;
        r.transcript = RecordingInfo::Stage::done;
        r.doneChanges = {"Send the deck", "Send the deck"};
    });
    writeFile("r", "summary.md", "# Notes\n\n## Action items\n- Send the deck [00:09]\n");
    writeFile("r", "transcript.md", "**[00:05]** **Ana:** Hello\n");
    model.reload();
    const auto context = model.handoffContext(model.recordings[0]);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->title, "Planning");
    EXPECT_EQ(context->transcript.size(), 1u);
    EXPECT_EQ(context->done, std::set<std::string>{"Send the deck"});
    EXPECT_FALSE(context->team);

    auto info = model.recordings[0];
    writeFile("r", "transcript.md", "\xff\xfe");
    EXPECT_TRUE(model.handoffContext(info)->transcript.empty()) << "an unreadable transcript: none";
    for (const std::string& notes : {std::string("\xff notes"), std::string()}) {
        if (notes.empty())
            std::filesystem::remove(library.root / "r" / "summary.md");
        else
            writeFile("r", "summary.md", notes);
        EXPECT_EQ(model.handoffContext(info), std::nullopt);
    }
    info.summary = RecordingInfo::Stage::running;
    EXPECT_EQ(model.handoffContext(info), std::nullopt);
}

// Every reader of a recording's texts keeps the same limit per kind: a text over it is left
// out whole, by the search, the task list, the hand-off and the Ask suggestions alike.
TEST_F(RecordingsModelTest, everyReaderLeavesOutATextOverTheLimitOfItsKind) {
    const struct {
        const char* name;
        const char* file;
        std::uintmax_t limit;
        std::string text;
    } kinds[] = {
        {"notes", "summary.md", RecordingLibrary::largestNotes, "## Tasks <!-- tasks -->\n- Send the needle [00:09]\n"},
        {"transcript", "transcript.md", RecordingLibrary::largestTranscript, "**[00:05]** **Ana:** the needle\n"},
    };
    for (const auto& kind : kinds) {
        for (const bool over : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (over ? ": one byte over its limit" : ": at its limit"));
            const std::string id = std::string(kind.name) + (over ? "-over" : "-at");
            addRecording(id, [&](RecordingInfo& r) {
                r.summary = RecordingInfo::Stage::done;
                r.transcript = RecordingInfo::Stage::done;
                r.createdAt = base - 1h;
            });
            writeFile(id, "summary.md", "## Tasks <!-- tasks -->\n- Call Ben\n");
            writeFile(id, "transcript.md", "**[00:01]** **Ben:** Hello\n");
            const std::size_t size = kind.limit + (over ? 1 : 0);
            writeFile(id, kind.file, kind.text + std::string(size - kind.text.size(), ' '));
            model.reload();
            const auto record = std::find_if(model.recordings.begin(), model.recordings.end(),
                                             [&](const RecordingInfo& r) { return r.id == id; });
            ASSERT_NE(record, model.recordings.end());

            model.search = "needle";
            EXPECT_EQ(model.matchesSearch(*record), !over) << "search";
            model.search.clear();

            const auto tasks = TaskList::gatherTasks({*record}, library, model.searchTexts());
            const bool taskListed = std::any_of(tasks.begin(), tasks.end(),
                                                [](const TaskEntry& task) { return task.text == "Send the needle"; });
            if (std::string(kind.file) == "summary.md") {
                EXPECT_EQ(taskListed, !over) << "task list";
            }

            const auto context = model.handoffContext(*record);
            if (std::string(kind.file) == "summary.md") {
                EXPECT_EQ(context.has_value(), !over) << "hand-off";
            } else {
                ASSERT_TRUE(context);
                EXPECT_EQ(context->transcript.empty(), over) << "hand-off";
            }

            const auto items = model.suggestions.items(base);
            const auto item =
                std::find_if(items.begin(), items.end(), [&](const AskSuggestions::Item& one) { return one.id == id; });
            ASSERT_NE(item, items.end());
            EXPECT_EQ(item->text.find("needle") != std::string::npos, !over) << "Ask suggestions";
            std::filesystem::remove_all(library.root / id);
        }
    }
}

TEST_F(RecordingsModelTest, aHandoffContextNamesTheTranscriptItReadAndWhatWasSentBefore) {
    addRecording("r", [](RecordingInfo& r) {
        r.summary = RecordingInfo::Stage::done;
        r.transcript = RecordingInfo::Stage::done;
        RecordingInfo::SentTask linear;
        linear.target = "Linear"; // written before target ids were kept
        linear.title = "ENG-1";
        linear.kind = "tasks";
        linear.time = 9;
        RecordingInfo::SentTask server;
        server.target = "Tracker";
        server.targetID = "mcp:tracker";
        server.title = "T-1";
        server.kind = "bugs";
        server.time = 30;
        RecordingInfo::SentTask untimed;
        untimed.target = "Jira";
        untimed.targetID = "jira";
        untimed.title = "J-1";
        r.sentTasks = {{"Send the deck", {linear, server}}, {"Call Ana", {untimed}}};
    });
    writeFile("r", "summary.md", "# Notes\n\n## Action items\n- Send the deck [00:09]\n- Call Ana\n");
    writeFile("r", "transcript.md", "**[00:05]** **Ana:** Hello\n");
    model.reload();
    auto context = model.handoffContext(model.recordings[0]);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->transcriptFile, std::optional(library.root / "r" / "transcript.md"));
    EXPECT_TRUE(context->evidence.empty());
    EXPECT_EQ(context->sent, (std::map<std::string, std::set<std::string>>{{"Send the deck", {"linear", "mcp:tracker"}},
                                                                           {"Call Ana", {"jira"}}}));
    using Moment = HandoffContext::SentMoment;
    EXPECT_EQ(context->sentMoments, (std::vector<Moment>{{SummaryDocument::Kind::tasks, 9, "linear"},
                                                         {SummaryDocument::Kind::bugs, 30, "mcp:tracker"}}));

    // A transcript that could not be read, or one not finished, names no file.
    writeFile("r", "transcript.md", "\xff\xfe");
    EXPECT_EQ(model.handoffContext(model.recordings[0])->transcriptFile, std::nullopt);
    auto unfinished = model.recordings[0];
    unfinished.transcript = RecordingInfo::Stage::running;
    writeFile("r", "transcript.md", "**[00:05]** Hello\n");
    EXPECT_EQ(model.handoffContext(unfinished)->transcriptFile, std::nullopt);
}

TEST_F(RecordingsModelTest, sentTasksGoIntoTheRecordOrForATeamRecordingTheUserDefaults) {
    addRecording("r");
    UserDefaults defaults(folder / "defaults.json");
    model.defaults = &defaults;
    HandoffContext own;
    own.id = "r";
    const HandoffTask task{.text = "Send the deck", .time = 9, .kind = SummaryDocument::Kind::tasks};
    model.recordSentTasks(own, {{task, CreatedTask{"ENG-1", "https://linear.app/x/ENG-1"}}}, "linear", "Linear");
    model.recordSentTasks(own, {{task, CreatedTask{"ENG-2", std::nullopt}}}, "linear", "Linear");
    const auto sent = library.load("r")->sentTasks.at("Send the deck");
    ASSERT_EQ(sent.size(), 1u) << "the same destination and moment keep the newest";
    EXPECT_EQ(sent[0].title, "ENG-2");
    EXPECT_EQ(sent[0].kind, std::optional<std::string>("tasks"));
    EXPECT_EQ(sent[0].time, 9);

    HandoffContext shared;
    shared.id = "ana/x";
    shared.team = true;
    model.recordSentTasks(shared, {{task, CreatedTask{"ENG-3", std::nullopt}}}, "linear", "Linear");
    EXPECT_EQ(RecordingInfo::teamSentTasks("ana/x", defaults).at("Send the deck").at(0).title, "ENG-3");
    EXPECT_FALSE(std::filesystem::exists(library.root / "ana"));

    HandoffContext missing;
    missing.id = "gone";
    model.recordSentTasks(missing, {{task, CreatedTask{"ENG-4", std::nullopt}}}, "linear", "Linear");
    EXPECT_FALSE(std::filesystem::exists(library.root / "gone"));
}

// The Ask page and the hand-off actions the model owns ------------------------------------

TEST_F(RecordingsModelTest, theAskPageAsksTheOwnersEngineAndFailsWithoutOne) {
    addRecording("r", [](RecordingInfo& r) {
        r.title = "Planning";
        r.transcript = RecordingInfo::Stage::done;
    });
    writeFile("r", "transcript.md", "**[00:05]** We ship on Friday\n");
    queue.setNow(base + 1h);

    model.ask.ask("When do we ship?");
    ASSERT_EQ(model.ask.turns().size(), 1u);
    EXPECT_TRUE(model.ask.turns()[0].failed) << "no engine yet: no answer";

    std::vector<std::pair<std::string, std::string>> asked;
    std::function<void(std::optional<SummaryEngine::Answer>)> reply;
    model.askEngine = [&](const std::string& question, const std::string& input, auto completion) {
        asked.emplace_back(question, input);
        reply = std::move(completion);
    };
    model.ask.ask("When do we ship?");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].second.find("We ship on Friday"), std::string::npos) << asked[0].second;
    reply(SummaryEngine::Answer{"On Friday. [R1 0:05]", SummaryEngine::claude, std::nullopt});
    EXPECT_EQ(model.ask.turns().back().answer, "On Friday. [R1 0:05]");
    EXPECT_EQ(model.ask.turns().back().sources, std::vector{OpenRecording::mine("r")});
}

TEST_F(RecordingsModelTest, theSuggestionsAreKeptInTheGivenFileAndWrittenByTheOwnersWriter) {
    addRecording("r", [&](RecordingInfo& r) {
        r.transcript = RecordingInfo::Stage::done;
        r.createdAt = base - 1h;
    });
    writeFile("r", "transcript.md", "**[00:05]** Ana promised the budget by Monday\n");
    queue.setNow(base);

    model.suggestions.refresh(base, true);
    queue.runUntil([&] { return !model.suggestions.writing(); });
    EXPECT_TRUE(model.suggestions.questions().empty()) << "no writer yet: nothing written";
    EXPECT_FALSE(std::filesystem::exists(folder / "ask-suggestions.json"));

    std::string input;
    model.suggestionWriter = [&](const std::string& given, std::function<void(std::optional<std::string>)> done) {
        input = given;
        done("What did Ana promise?\nWhen is the budget due?\n");
    };
    model.suggestions.refresh(base, true);
    queue.runUntil([&] { return !model.suggestions.writing(); });
    EXPECT_NE(input.find("Ana promised the budget"), std::string::npos);
    EXPECT_EQ(model.suggestions.questions(), (std::vector<std::string>{"What did Ana promise?", "When is the budget due?"}));
    EXPECT_TRUE(std::filesystem::exists(folder / "ask-suggestions.json"));
}

TEST_F(RecordingsModelTest, theHandoffRecordsWhatItSentAndOpensTheIntegrationsThroughTheModel) {
    addRecording("r", [](RecordingInfo& r) { r.summary = RecordingInfo::Stage::done; });
    writeFile("r", "summary.md", "## Action items\n- Send the deck [00:09]\n");
    model.reload();
    auto context = model.handoffContext(model.recordings[0]);
    ASSERT_TRUE(context);

    // Without the owner's task systems nothing counts as connected.
    model.handoff.sendTasks(TaskTarget::linear, *context, std::nullopt);
    queue.runUntil([&] { return !model.handoff.sending(); });
    ASSERT_TRUE(model.handoff.status());
    EXPECT_TRUE(model.handoff.status()->settings) << model.handoff.status()->text;
    EXPECT_TRUE(library.load("r")->sentTasks.empty());

    class OneTaskSystem final : public TaskSystem {
    public:
        CreatedTask create(const TaskDraft& draft) override { return {draft.title, "https://linear.app/t/ENG-9"}; }
    };
    model.taskSystems = [](TaskTarget) -> std::shared_ptr<TaskSystem> { return std::make_shared<OneTaskSystem>(); };
    model.handoff.sendTasks(TaskTarget::linear, *context, std::nullopt);
    queue.runUntil([&] { return !model.handoff.sending(); });
    const auto sent = library.load("r")->sentTasks;
    ASSERT_EQ(sent.count("Send the deck"), 1u);
    EXPECT_EQ(sent.at("Send the deck").at(0).url, std::optional<std::string>("https://linear.app/t/ENG-9"));
    EXPECT_EQ(model.recordings[0].sentTasks, sent) << "the model reloads after recording";

    int opened = 0;
    model.handoff.openIntegrations(); // no action set: nothing
    model.onOpenIntegrations = [&] { ++opened; };
    model.handoff.openIntegrations();
    EXPECT_EQ(opened, 1);
}

TEST_F(RecordingsModelTest, theHandoffKeepsItsLastActionInTheDefaultsGivenAfterwards) {
    UserDefaults defaults(folder / "defaults.json");
    defaults.set(HandoffController::lastKey, std::string("copyPrompt"));
    EXPECT_EQ(model.handoff.last().rawName(), "copyEmail");
    model.handoff.useDefaults(&defaults);
    EXPECT_EQ(model.handoff.last().rawName(), "copyPrompt");
}

// Sharing ----------------------------------------------------------------------------------

TEST_F(RecordingsModelTest, aRecordingCountsAsSharedUnderTheCurrentTeamOrWithoutAnIdentity) {
    ListingTeamSync team;
    struct Case {
        bool shared;
        std::optional<std::string> sharedUnder;
        std::optional<std::string> current;
        bool withTeam;
        bool expected;
    };
    for (const auto& c : std::vector<Case>{{true, std::nullopt, std::nullopt, false, true},
                                           {false, std::nullopt, std::nullopt, false, false},
                                           {false, "s3:a", "s3:a", true, false},
                                           {true, std::nullopt, "s3:a", true, true},
                                           {true, "s3:a", "s3:a", true, true},
                                           {true, "s3:b", "s3:a", true, false},
                                           {true, "s3:a", std::nullopt, true, false}}) {
        RecordingInfo info;
        info.id = "r";
        info.shared = c.shared;
        team.identities.clear();
        if (c.sharedUnder) team.identities["r"] = *c.sharedUnder;
        team.currentIdentity = c.current;
        EXPECT_EQ(isSharedWithCurrentTeam(info, c.withTeam ? &team : nullptr), c.expected)
            << c.shared << " " << c.sharedUnder.value_or("-") << " " << c.current.value_or("-");
    }
}

// Dictations and voice notes -------------------------------------------------------------------

class RecordingsDictationsTest : public RecordingsModelTest {
protected:
    RecordingsDictationsTest() {
        model.now = [this] { return base + 1h; };
        model.dictationHistory = &history;
    }

    static DictationHistory::Entry dictation(std::string id, Date date, std::optional<std::string> noteID = {}) {
        DictationHistory::Entry entry;
        entry.id = std::move(id);
        entry.date = date;
        entry.text = "text of " + entry.id;
        entry.kept = noteID ? FinishedDictation::Kept::voiceNote : FinishedDictation::Kept::pasted;
        entry.noteID = std::move(noteID);
        return entry;
    }
    std::vector<std::string> ids(const std::vector<DictationHistory::Entry>& entries) const {
        std::vector<std::string> all;
        for (const auto& e : entries)
            all.push_back(e.id);
        return all;
    }

    DictationHistory history{folder / "dictations.json", folder / "dictation-audio",
                             [] { return HistoryRetention::forever; }, [this] { return base + 1h; }};
};

TEST_F(RecordingsDictationsTest, voiceNotesMergeWithTheHistoryAndStaleEntriesGoOnlyWithTheirFolder) {
    addRecording("note-kept", [&](RecordingInfo& r) {
        r.kind = RecordingInfo::Kind::voiceNote;
        r.createdAt = base - 10min;
    });
    addRecording("note-alone", [&](RecordingInfo& r) {
        r.kind = RecordingInfo::Kind::voiceNote;
        r.createdAt = base - 5min;
        r.source = "Editor";
    });
    writeFile("note-alone", "transcript.md", "# Voice note\n**[00:00]** Buy milk\n");
    addRecording("writing", [&](RecordingInfo& r) {
        r.kind = RecordingInfo::Kind::voiceNote;
        r.writing = true;
    });
    writeFile("broken", "recording.json", "{oops");
    ASSERT_TRUE(history.save({dictation("d1", base - 1min), dictation("d2", base - 10min, "note-kept"),
                              dictation("d3", base - 20min, "gone"), dictation("d4", base - 30min, "writing"),
                              dictation("d5", base - 40min, "broken"), dictation("d6", base - 10min)}));
    model.reload();
    // "gone" has no folder: its entry is deleted. "writing" and "broken" still have theirs.
    EXPECT_EQ(ids(history.load()), (std::vector<std::string>{"d1", "d2", "d4", "d5", "d6"}));
    // Listed are the history's entries whose voice note is listed, and the note of its own.
    EXPECT_EQ(ids(model.dictations), (std::vector<std::string>{"d1", "note:note-alone", "d2", "d6"}));
    const auto& own = model.dictations[1];
    EXPECT_EQ(own.date, base - 5min);
    EXPECT_EQ(own.text, "Buy milk");
    EXPECT_EQ(own.app, std::optional<std::string>("Editor"));
    EXPECT_EQ(own.noteID, std::optional<std::string>("note-alone"));
    EXPECT_EQ(own.kept, FinishedDictation::Kept::voiceNote);
    for (const auto& e : history.load())
        EXPECT_NE(e.id.rfind("note:", 0), 0u) << "never written";
}

TEST_F(RecordingsDictationsTest, aNestedReloadSkipsReconcilingButStillLeavesStaleEntriesOut) {
    ASSERT_TRUE(history.save({dictation("d1", base - 1min, "gone"), dictation("d2", base - 2min)}));
    int nested = 0;
    history.onChange = [&] {
        ++nested;
        model.reloadDictations();
        EXPECT_EQ(ids(model.dictations), std::vector<std::string>{"d2"});
    };
    model.reloadDictations();
    EXPECT_EQ(nested, 1);
    EXPECT_FALSE(model.reconciling);
    EXPECT_EQ(ids(model.dictations), std::vector<std::string>{"d2"});
}

TEST_F(RecordingsDictationsTest, aPageSharesTheListedDictationsAndKeepsItsOwnWhenTheModelListsAnew) {
    ASSERT_TRUE(history.save({dictation("d1", base - 1min), dictation("d2", base - 2min)}));
    model.reloadDictations();
    const DictationsPage first = dictationsPageOf(model);
    // Handing the list to a page copies none of its entries.
    EXPECT_EQ(&first.dictations[0], &model.dictations[0]);
    EXPECT_TRUE(listsTheSame(first, dictationsPageOf(model)));

    // The rows of a page on its way out still read the list it was made with.
    ASSERT_TRUE(history.save({dictation("d0", base), dictation("d1", base - 1min), dictation("d2", base - 2min)}));
    model.reloadDictations();
    EXPECT_EQ(ids(first.dictations), (std::vector<std::string>{"d1", "d2"}));
    EXPECT_EQ(ids(model.dictations), (std::vector<std::string>{"d0", "d1", "d2"}));
    EXPECT_FALSE(listsTheSame(first, dictationsPageOf(model)));

    // A list made again with the same entries is the same list to the page, which keeps its rows.
    const DictationsPage second = dictationsPageOf(model);
    model.reloadDictations();
    EXPECT_NE(&second.dictations[0], &model.dictations[0]);
    EXPECT_TRUE(listsTheSame(second, dictationsPageOf(model)));
}

TEST_F(RecordingsDictationsTest, anUnreadableHistoryCountsAsEmptyAndIsLeftAsItIs) {
    std::filesystem::create_directories(folder.path());
    for (const std::string& bytes : {std::string("not json"), std::string("\xff\xfe"), std::string("{}")}) {
        { std::ofstream(folder / "dictations.json", std::ios::binary) << bytes; }
        addRecording("note", [](RecordingInfo& r) { r.kind = RecordingInfo::Kind::voiceNote; });
        model.reload();
        EXPECT_EQ(ids(model.dictations), std::vector<std::string>{"note:note"});
        std::ifstream stream(folder / "dictations.json", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), bytes);
    }
}

TEST_F(RecordingsDictationsTest, attachingTheHistoryGivesAskAndTheSuggestionsItsEntriesButNoSecrets) {
    auto secret = dictation("d-secret", base + 10min);
    secret.reason = SaveReason::secureField;
    secret.text = "hunter2";
    ASSERT_TRUE(history.save({dictation("d1", base + 20min), secret}));
    queue.setNow(base + 1h);
    std::string input;
    model.askEngine = [&](const std::string&, const std::string& given, auto completion) {
        input = given;
        completion(std::nullopt);
    };
    model.ask.ask("What did I dictate?");
    EXPECT_EQ(input, "") << "no history attached: nothing in reach";

    model.attachDictationHistory();
    model.ask.ask("What did I dictate?");
    EXPECT_NE(input.find("text of d1"), std::string::npos) << input;
    EXPECT_EQ(input.find("hunter2"), std::string::npos);
    ASSERT_TRUE(model.suggestions.dictations);
    EXPECT_EQ(ids(model.suggestions.dictations(base + 1h)), (std::vector<std::string>{"d1", "d-secret"}))
        << "the suggestions read the history as it is kept and leave secrets out themselves";
}

// The history keeps a password field's words in their note only: the listed entry takes them
// from there, so its row can copy them.
TEST_F(RecordingsDictationsTest, aPasswordFieldsEntryTakesItsWordsFromItsNote) {
    addRecording("secret", [&](RecordingInfo& r) {
        r.kind = RecordingInfo::Kind::voiceNote;
        r.secureField = true;
    });
    writeFile("secret", "transcript.md", "# Password field: not pasted\n**[00:00]** hunter2\n");
    auto entry = dictation("d1", base - 1min, "secret");
    entry.reason = SaveReason::secureField;
    entry.text = "";
    ASSERT_TRUE(history.save({entry}));
    model.reload();
    ASSERT_EQ(ids(model.dictations), std::vector<std::string>{"d1"});
    EXPECT_EQ(model.dictations[0].text, "hunter2");
    EXPECT_EQ(model.dictations[0].reason, SaveReason::secureField);
    EXPECT_EQ(history.load()[0].text, "") << "never written back";
}

TEST_F(RecordingsDictationsTest, aPasswordFieldsVoiceNoteWithoutAnEntryIsListedMasked) {
    RecordingInfo secret;
    secret.id = "secret";
    secret.kind = RecordingInfo::Kind::voiceNote;
    secret.secureField = true;
    RecordingInfo plain = secret;
    plain.id = "plain";
    plain.secureField = false;
    const auto merged = model.mergeVoiceNotes({}, {secret, plain});
    ASSERT_EQ(ids(merged), (std::vector<std::string>{"note:secret", "note:plain"}));
    EXPECT_EQ(merged[0].reason, SaveReason::secureField);
    EXPECT_EQ(merged[1].reason, std::nullopt);
}

TEST_F(RecordingsDictationsTest, reloadingTheDictationsRefreshesTheSuggestionsAndAttachingDoesNot) {
    int runs = 0;
    model.suggestionWriter = [&](const std::string&, std::function<void(std::optional<std::string>)> done) {
        ++runs;
        done("1. What did I dictate?");
    };
    queue.setNow(base + 1h);
    ASSERT_TRUE(history.save({dictation("d1", base + 50min)}));
    model.attachDictationHistory();
    EXPECT_EQ(runs, 0);
    model.reloadDictations();
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(history.save({dictation("d2", base + 55min), dictation("d1", base + 50min)}));
    queue.advanceBy(10min);
    model.reloadDictations();
    EXPECT_EQ(runs, 1) << "deferred to twenty minutes after the last run";
    queue.advanceBy(10min);
    EXPECT_EQ(runs, 2);
}

TEST_F(RecordingsDictationsTest, entriesWithEqualDatesKeepTheirOrder) {
    const auto merged = model.mergeVoiceNotes(
        {dictation("a", base), dictation("b", base - 1s), dictation("c", base), dictation("d", base + 1s)}, {});
    EXPECT_EQ(ids(merged), (std::vector<std::string>{"d", "a", "c", "b"}));
}

// Moving to the Trash --------------------------------------------------------------------------

class RecordingsTrashTest : public RecordingsDictationsTest {
protected:
    RecordingsTrashTest() {
        model.recycle = [this](std::vector<std::filesystem::path> folders,
                               std::function<void(std::optional<std::string>)> completion) {
            for (const auto& f : folders)
                recycled.push_back(f);
            if (failRecycle) {
                completion("disk full");
                return;
            }
            for (const auto& f : folders)
                std::filesystem::remove_all(f);
            // The trash answers from another thread.
            std::thread([completion] { completion(std::nullopt); }).join();
        };
    }
    std::vector<std::filesystem::path> recycled;
    bool failRecycle = false;
};

TEST_F(RecordingsTrashTest, aRequestTakesEachListedFinishedRecordingOnceInIdOrder) {
    addRecording("a", [](RecordingInfo& r) { r.title = "Alpha"; });
    addRecording("b", [](RecordingInfo& r) { r.shared = true; });
    addRecording("c", [](RecordingInfo& r) { r.duration = 0; });
    model.reload();
    struct Case {
        std::vector<std::string> ids;
        std::optional<std::vector<std::string>> requested;
    };
    for (const auto& c : std::vector<Case>{{{}, std::nullopt},
                                           {{"missing"}, std::nullopt},
                                           {{"a", "missing"}, std::nullopt},
                                           {{"c"}, std::nullopt},
                                           {{"a", "c"}, std::nullopt},
                                           {{"b", "a", "a"}, std::vector<std::string>{"a", "b"}}}) {
        model.trashRequest.reset();
        model.trashAuthorizationID.reset();
        model.requestTrash(c.ids);
        std::optional<std::vector<std::string>> got;
        if (model.trashRequest) {
            got.emplace();
            for (const auto& r : model.trashRequest->recordings)
                got->push_back(r.id);
        }
        EXPECT_EQ(got, c.requested) << c.ids.size();
    }
    ASSERT_TRUE(model.trashRequest);
    EXPECT_TRUE(model.trashRequest->includesShared);
    EXPECT_EQ(model.trashAuthorizationID, model.trashRequest->id);
    const auto pending = *model.trashRequest;
    model.requestTrash({"a"});
    EXPECT_EQ(model.trashRequest->id, pending.id) << "a pending request stays";
}

TEST_F(RecordingsTrashTest, theConfirmationTexts) {
    RecordingInfo one;
    one.title = "Weekly sync";
    RecordingTrashRequest single{.id = "1", .recordings = {one}};
    EXPECT_EQ(single.title(), "Move “Weekly sync” to the Trash?");
    EXPECT_EQ(single.message(), "The recording, transcript and notes on this computer will move to the Trash. "
                                "You can restore them in the File Manager.");
    RecordingTrashRequest three{.id = "3", .recordings = {one, one, one}, .includesShared = true};
    EXPECT_EQ(three.title(), "Move 3 recordings to the Trash?");
    EXPECT_EQ(three.message(), "The recordings, transcripts and notes on this computer will move to the Trash. "
                               "You can restore them in the File Manager.\n\nShared copies won’t be removed.");
}

TEST_F(RecordingsTrashTest, aConfirmedRequestMovesEachFolderOnceAndAReplacedOneNothing) {
    addRecording("a");
    addRecording("b");
    model.reload();
    model.requestTrash({"a"});
    const auto older = *model.trashRequest;
    model.trashRequest.reset(); // dismissed; a new one replaces its authorisation
    model.requestTrash({"b"});
    const auto newer = *model.trashRequest;
    model.performTrash(older);
    EXPECT_TRUE(recycled.empty());
    EXPECT_TRUE(model.trashRequest) << "the replaced request does not touch the pending one";
    model.performTrash(newer);
    model.performTrash(newer);
    EXPECT_EQ(recycled, std::vector<std::filesystem::path>{library.root / "b"});
    EXPECT_FALSE(model.trashRequest);
    queue.runPending();
    ASSERT_EQ(model.recordings.size(), 1u);
    EXPECT_EQ(model.recordings[0].id, "a");
}

// The window's first list comes from the start's read of the library; a recording moved to the
// Trash in those first moments is gone from the next list all the same.
TEST_F(RecordingsTrashTest, theStartsListIsReusedUntilARecordingLeavesForTheTrash) {
    addRecording("a");
    addRecording("b");
    auto idsOf = [](const std::vector<RecordingInfo>& records) {
        std::vector<std::string> ids;
        for (const auto& record : records)
            ids.push_back(record.id);
        return ids;
    };
    auto listing = std::make_shared<LibraryListing>(library, queue);
    listing->records();
    model.startListing = listing;
    addRecording("c");
    listing->caughtUp(); // as if another program had written it: unseen until the folders are read
    model.reload();
    EXPECT_EQ(idsOf(model.recordings), (std::vector<std::string>{"b", "a"})) << "the start's list, not a new read";
    model.requestTrash({"a"});
    model.performTrash(*model.trashRequest);
    queue.runPending();
    EXPECT_EQ(idsOf(model.recordings), (std::vector<std::string>{"c", "b"}));
}

TEST_F(RecordingsTrashTest, aRecordingThatVanishedOrIsBeingRewrittenStopsTheWholeMove) {
    addRecording("a");
    addRecording("b");
    model.reload();
    model.requestTrash({"a", "b"});
    const auto request = *model.trashRequest;
    std::filesystem::remove_all(library.root / "b");
    model.reload();
    model.performTrash(request);
    EXPECT_TRUE(recycled.empty());
    EXPECT_TRUE(std::filesystem::exists(library.root / "a"));
}

TEST_F(RecordingsTrashTest, aVoiceNotesEntriesGoOnlyAfterItsFolderReachedTheTrash) {
    addRecording("note", [](RecordingInfo& r) { r.kind = RecordingInfo::Kind::voiceNote; });
    ASSERT_TRUE(history.save({dictation("d1", base - 1min, "note"), dictation("d2", base - 2min)}));
    model.reload();
    failRecycle = true;
    model.requestTrash({"note"});
    model.performTrash(*model.trashRequest);
    queue.runPending();
    EXPECT_EQ(ids(history.load()), (std::vector<std::string>{"d1", "d2"}));
    EXPECT_EQ(model.recordings.size(), 1u);

    failRecycle = false;
    model.requestTrash({"note"});
    model.performTrash(*model.trashRequest);
    EXPECT_EQ(ids(history.load()), (std::vector<std::string>{"d1", "d2"})) << "not before the main queue turns";
    queue.runPending();
    EXPECT_EQ(ids(history.load()), std::vector<std::string>{"d2"});
    EXPECT_TRUE(model.recordings.empty());
}

// A trash that notes the thread it ran on and fails for one name.
class NotingTrash final : public Trash {
public:
    std::optional<std::string> moveToTrash(const std::filesystem::path& item) override {
        std::lock_guard lock(mutex);
        threads.push_back(std::this_thread::get_id());
        if (item.filename() == "stuck") return "permission denied";
        std::filesystem::remove_all(item);
        return std::nullopt;
    }
    std::mutex mutex;
    std::vector<std::thread::id> threads;
};

TEST_F(RecordingsDictationsTest, theDefaultRecycleMovesOffTheMainThreadAndAnswersOnIt) {
    auto trash = std::make_shared<NotingTrash>();
    // The two moves answer in either order; the test waits for both answers, not for the
    // folders to go, since the one that failed can answer before the other's answer is posted.
    std::atomic<int> answered = 0;
    model.recycle = [&answered, recycle = RecordingsModel::trashRecycle(trash)](
                        std::vector<std::filesystem::path> folders,
                        std::function<void(std::optional<std::string>)> completion) {
        recycle(std::move(folders), [&answered, completion](std::optional<std::string> error) {
            completion(std::move(error));
            ++answered;
        });
    };
    addRecording("note", [](RecordingInfo& r) { r.kind = RecordingInfo::Kind::voiceNote; });
    addRecording("stuck", [](RecordingInfo& r) { r.kind = RecordingInfo::Kind::voiceNote; });
    ASSERT_TRUE(history.save({dictation("d1", base - 1min, "note"), dictation("d2", base - 2min, "stuck")}));
    model.reload();
    model.requestTrash({"note", "stuck"});
    model.performTrash(*model.trashRequest);
    queue.runUntil([&] { return answered == 2; });
    queue.runPending();
    ASSERT_EQ(model.recordings.size(), 1u);
    for (const auto& thread : trash->threads)
        EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(model.recordings[0].id, "stuck");
    EXPECT_EQ(ids(history.load()), std::vector<std::string>{"d2"}) << "the failed move keeps its entry";
}

// A trash that holds its move until the test lets it go, then tells it has let go itself.
class HeldTrash final : public Trash {
public:
    explicit HeldTrash(std::shared_ptr<void> release) : m_release(std::move(release)) {}
    std::optional<std::string> moveToTrash(const std::filesystem::path&) override {
        started.set_value();
        letGo.get_future().wait();
        return std::nullopt;
    }
    std::promise<void> started;
    std::promise<void> letGo;

private:
    std::shared_ptr<void> m_release;
};

TEST_F(RecordingsModelTest, aMoveToTheTrashThatEndsAfterTheModelWentPostsNothing) {
    RetiringQueue mainQueue(queue);
    WorkerRelease worker;
    auto trash = std::make_shared<HeldTrash>(worker.token());
    auto started = trash->started.get_future();
    auto gone = std::make_unique<RecordingsModel>(library, settings, live, mainQueue, queue,
                                                  folder / "ask-suggestions.json");
    gone->recycle = RecordingsModel::trashRecycle(trash);
    addRecording("a");
    gone->reload();
    gone->requestTrash({"a"});
    gone->performTrash(*gone->trashRequest);
    ASSERT_EQ(started.wait_for(30s), std::future_status::ready);

    gone.reset();
    mainQueue.retire();
    trash->letGo.set_value();
    trash.reset();
    ASSERT_TRUE(worker.waitForRelease());
    EXPECT_EQ(mainQueue.postsAfterRetiring(), 0);
}

} // namespace
} // namespace tovrin
