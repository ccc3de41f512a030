#include "OrvelCore/Recordings/RecordingsHome/TaskList.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Recordings/SearchTextCache.hpp"
#include "Recordings/RecordingsFixture.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Kind = SummaryDocument::Kind;

TaskEntry entry(const std::string& recording, const std::string& text) {
    RecordingInfo record;
    record.id = recording;
    TaskEntry made;
    made.recording = std::make_shared<const RecordingInfo>(record);
    made.text = text;
    return made;
}

std::vector<std::string> keys(const std::vector<TaskEntry>& entries) {
    std::vector<std::string> made;
    for (const auto& one : entries) made.push_back(one.key());
    return made;
}

TEST(TaskListRules, theCollapseKeepsTwoPerRecordingThreeRecordingsFourInAll) {
    struct Case {
        const char* name;
        std::vector<TaskEntry> entries;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"five of one recording",
         {entry("a", "1"), entry("a", "2"), entry("a", "3"), entry("a", "4"), entry("a", "5")},
         {"a|1", "a|2"}},
        {"one in each of five",
         {entry("a", "1"), entry("b", "1"), entry("c", "1"), entry("d", "1"), entry("e", "1")},
         {"a|1", "b|1", "c|1"}},
        {"two in each of three: the total stops at four",
         {entry("a", "1"), entry("a", "2"), entry("b", "1"), entry("b", "2"), entry("c", "1"), entry("c", "2")},
         {"a|1", "a|2", "b|1", "b|2"}},
        {"a recording coming back later fills its second place",
         {entry("a", "1"), entry("b", "1"), entry("c", "1"), entry("d", "1"), entry("a", "2")},
         {"a|1", "b|1", "c|1", "a|2"}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(keys(TaskList::collapse(c.entries, 2, 3, 4)), c.kept) << c.name;
}

TEST(TaskListRules, groupsByRecordingAreRunsInOrder) {
    const std::vector<TaskEntry> entries{entry("a", "1"), entry("a", "2"), entry("b", "1"), entry("a", "3")};
    const auto groups = TaskList::groups(entries, false);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].key, "a");
    EXPECT_EQ(groups[0].entries.size(), 2u);
    EXPECT_EQ(groups[1].key, "b");
    EXPECT_EQ(groups[2].key, "a");
}

TEST(TaskListRules, theCountsCoverEveryGatheredTask) {
    std::vector<TaskEntry> entries{entry("a", "1"), entry("a", "2"), entry("b", "1")};
    entries[1].done = true;
    EXPECT_EQ(TaskList::counts(entries), (TaskList::Counts{2, 1}));
    EXPECT_EQ(TaskList::counts({}), (TaskList::Counts{0, 0}));
}

class TaskListTest : public RecordingsFixture {
protected:
    TaskListTest() {
        setenv("TZ", "UTC", 1);
        tzset();
        model.defaults = &defaults;
    }

    // A recording whose notes are done, with these notes.
    void notes(const std::string& id, const std::string& markdown, std::function<void(RecordingInfo&)> edit = {}) {
        addRecording(id, [&](RecordingInfo& info) {
            info.summary = RecordingInfo::Stage::done;
            info.title = "Recording " + id;
            if (edit) edit(info);
        });
        writeFile(id, "summary.md", markdown);
    }

    std::vector<std::string> shown(const TaskList::Content& content) {
        std::vector<std::string> made;
        for (const auto& group : content.groups)
            for (const auto& one : group.entries) made.push_back(one.key());
        return made;
    }

    UserDefaults defaults{folder / "defaults.json"};
    RecordingsModel model{library, settings, live, queue, queue};
};

TEST_F(TaskListTest, gathersTheTasksAndBugsOfFinishedNotesInOrder) {
    notes("new", "## Tasks <!-- tasks -->\n- Send the plan [1:05] <!-- owner: Ana; due: Friday -->\n- None.\n"
                 "## Bugs <!-- bugs -->\n- Crash on start\n",
          [](RecordingInfo& info) { info.doneChanges = {"Crash on start"}; });
    notes("running", "## Tasks <!-- tasks -->\n- Not yet\n",
          [](RecordingInfo& info) { info.summary = RecordingInfo::Stage::running; });
    notes("latin1", "## Tasks <!-- tasks -->\n- Caf\xE9 order\n");
    addRecording("nonotes", [](RecordingInfo& info) { info.summary = RecordingInfo::Stage::done; });
    notes("old", "## Tasks <!-- tasks -->\n1. Call Ben\n");
    model.reload();
    std::vector<RecordingInfo> ordered;
    for (const char* id : {"new", "running", "latin1", "nonotes", "old"}) {
        for (const auto& record : model.recordings)
            if (record.id == id) ordered.push_back(record);
    }
    const auto tasks = TaskList::gatherTasks(ordered, library, model.searchTexts());
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0].text, "Send the plan");
    EXPECT_EQ(tasks[0].time, 65);
    EXPECT_EQ(tasks[0].kind, Kind::tasks);
    EXPECT_FALSE(tasks[0].done);
    EXPECT_EQ(tasks[0].assignment, std::optional<std::string>("Ana \u00B7 Friday"));
    EXPECT_EQ(tasks[1].text, "Crash on start");
    EXPECT_EQ(tasks[1].kind, Kind::bugs);
    EXPECT_TRUE(tasks[1].done);
    EXPECT_EQ(tasks[2].key(), "old|Call Ben");
    EXPECT_FALSE(tasks[2].time);
}

TEST_F(TaskListTest, aChangedNotesFileIsReadAgainWithOrWithoutKeptItems) {
    notes("a", "## Tasks <!-- tasks -->\n- First\n");
    model.reload();
    for (const bool keep : {false, true}) {
        SearchTextCache texts;
        TaskList::ParsedNotes parsed;
        auto gather = [&] { return TaskList::gatherTasks(model.recordings, library, texts, keep ? &parsed : nullptr); };
        writeFile("a", "summary.md", "## Tasks <!-- tasks -->\n- First\n");
        EXPECT_EQ(gather().size(), 1u) << keep;
        EXPECT_EQ(gather().size(), 1u) << keep;
        writeFile("a", "summary.md", "## Tasks <!-- tasks -->\n- First\n- Second one, longer\n");
        EXPECT_EQ(gather().size(), 2u) << keep;
        std::filesystem::remove(library.root / "a" / "summary.md");
        EXPECT_TRUE(gather().empty()) << keep;
        EXPECT_TRUE(parsed.byFile.empty()) << keep;
    }
}

TEST_F(TaskListTest, aLargeLibraryGathersEachRecordingsOwnTasksInOrder) {
    // Enough notes files that their parsing is shared out; recording i has i % 3 tasks.
    constexpr int count = 300;
    for (int i = 0; i < count; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "r%04d", i);
        std::string markdown = "## Tasks <!-- tasks -->\n";
        for (int task = 0; task < i % 3; ++task) markdown += "- Task " + std::to_string(task) + " of " + id + "\n";
        notes(id, markdown);
    }
    model.reload();
    // In the records' order, whatever order the model keeps them in.
    std::vector<std::string> expected;
    for (const auto& record : model.recordings) {
        for (int task = 0; task < std::stoi(record.id.substr(1)) % 3; ++task)
            expected.push_back(record.id + "|Task " + std::to_string(task) + " of " + record.id);
    }
    ASSERT_EQ(expected.size(), 300u);
    for (const bool keep : {false, true}) {
        SearchTextCache texts;
        TaskList::ParsedNotes parsed;
        for (int round = 0; round < 2; ++round) {
            const auto tasks = TaskList::gatherTasks(model.recordings, library, texts, keep ? &parsed : nullptr);
            EXPECT_EQ(keys(tasks), expected) << keep << round;
            for (const auto& one : tasks)
                EXPECT_EQ(one.recording->title, "Recording " + one.recording->id) << one.key();
        }
    }
}

TEST_F(TaskListTest, aRecordingListedTwiceGivesItsTasksForEachListing) {
    notes("a", "## Tasks <!-- tasks -->\n- First\n- Second\n");
    model.reload();
    RecordingInfo done = model.recordings.at(0);
    done.doneChanges = {"Second"};
    const std::vector<RecordingInfo> twice{model.recordings.at(0), done};
    for (const bool keep : {false, true}) {
        SearchTextCache texts;
        TaskList::ParsedNotes parsed;
        const auto tasks = TaskList::gatherTasks(twice, library, texts, keep ? &parsed : nullptr);
        EXPECT_EQ(keys(tasks), (std::vector<std::string>{"a|First", "a|Second", "a|First", "a|Second"})) << keep;
        ASSERT_EQ(tasks.size(), 4u);
        EXPECT_FALSE(tasks[1].done) << keep;
        EXPECT_TRUE(tasks[3].done) << "each listing's own record, " << keep;
    }
}

TEST_F(TaskListTest, keptItemsCarryTheRecordAsItIsNow) {
    notes("a", "## Tasks <!-- tasks -->\n- First\n- Second\n");
    model.reload();
    TaskList::ParsedNotes parsed;
    auto gather = [&] { return TaskList::gatherTasks(model.recordings, library, model.searchTexts(), &parsed); };
    const auto before = gather();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].recording, before[1].recording) << "one shared record";
    EXPECT_EQ(gather()[0].recording, before[0].recording) << "an unchanged record is not copied again";
    model.recordings.at(0).title = "Renamed";
    model.recordings.at(0).doneChanges = {"Second"};
    const auto after = gather();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].recording->title, "Renamed");
    EXPECT_EQ(after[1].recording->title, "Renamed");
    EXPECT_TRUE(after[1].done);
    EXPECT_EQ(before[0].recording->title, "Recording a") << "entries gathered earlier keep their record";
}

TEST_F(TaskListTest, aRedrawBetweenReadingsOfTheRecordsReadsNoNotesAndANewReadingDoes) {
    notes("a", "## Tasks <!-- tasks -->\n- First\n");
    notes("b", "## Tasks <!-- tasks -->\n- Other\n");
    model.reload();
    TaskList list(model, queue);
    const auto first = list.content();
    ASSERT_EQ(shown(first), (std::vector<std::string>{"b|Other", "a|First"}));
    // A change of the model that read nothing again (the search typed, a recording opened).
    model.releaseSearchTexts();
    model.changed.emit();
    EXPECT_EQ(list.content(), first);
    EXPECT_EQ(model.searchTexts().size(), 0u) << "no notes file was looked at";

    writeFile("a", "summary.md", "## Tasks <!-- tasks -->\n- First\n- Second\n");
    model.reload();
    EXPECT_EQ(shown(list.content()), (std::vector<std::string>{"b|Other", "a|First", "a|Second"}));
    EXPECT_EQ(model.searchTexts().size(), 2u);
    // A choice of the list gathers again too.
    model.releaseSearchTexts();
    list.setShowsDone(true);
    EXPECT_EQ(list.content().emptyMessage, std::optional<std::string>("Nothing done yet"));
    EXPECT_EQ(model.searchTexts().size(), 2u);
}

TEST_F(TaskListTest, theEmptyMessageFollowsTheFilter) {
    TaskList list(model, queue);
    auto content = list.content();
    EXPECT_FALSE(content.showsControls);
    EXPECT_EQ(content.emptyMessage, std::optional<std::string>("Tasks from your recordings show up here"));
    EXPECT_FALSE(content.showAll);

    notes("a", "## Tasks <!-- tasks -->\n- Only one\n", [](RecordingInfo& info) { info.doneChanges = {"Only one"}; });
    model.reload();
    content = list.content();
    EXPECT_TRUE(content.showsControls);
    EXPECT_EQ(content.emptyMessage, std::optional<std::string>("All done"));
    list.setShowsDone(true);
    EXPECT_FALSE(list.content().emptyMessage);

    model.toggleDone("a", "Only one");
    EXPECT_EQ(list.content().emptyMessage, std::optional<std::string>("Nothing done yet"));
}

TEST_F(TaskListTest, fiveTasksOfOneRecordingCollapseToTwoAndExpand) {
    notes("a", "## Tasks <!-- tasks -->\n- One\n- Two\n- Three\n- Four\n- Five\n");
    model.reload();
    TaskList list(model, queue);
    auto content = list.content();
    EXPECT_EQ(shown(content), (std::vector<std::string>{"a|One", "a|Two"}));
    ASSERT_TRUE(content.showAll);
    EXPECT_EQ(content.showAll->more, 3u);
    EXPECT_FALSE(content.showAll->expanded);
    EXPECT_EQ(TaskList::moreText(3), "3 more");
    list.toggleShowsAll();
    content = list.content();
    EXPECT_EQ(shown(content).size(), 5u);
    ASSERT_TRUE(content.showAll);
    EXPECT_TRUE(content.showAll->expanded);
    EXPECT_EQ(TaskList::showAllTitle(true), "Show Less");

    // Choosing a filter collapses the list again; choosing a grouping does not.
    list.setGrouping("date");
    EXPECT_TRUE(list.showsAll());
    list.setShowsDone(false);
    EXPECT_FALSE(list.showsAll());
}

TEST_F(TaskListTest, theChoicesPersistAndAnUnknownGroupingGroupsByRecording) {
    {
        TaskList list(model, queue);
        EXPECT_FALSE(list.showsDone());
        EXPECT_EQ(list.groupingRaw(), "recording");
        list.setShowsDone(true);
        list.setGrouping("date");
    }
    UserDefaults reread(folder / "defaults.json");
    EXPECT_EQ(reread.value("tasks.filter.done"), std::optional<Json>(true));
    EXPECT_EQ(reread.value("tasks.grouping"), std::optional<Json>("date"));

    defaults.set("tasks.grouping", "weekday");
    TaskList list(model, queue);
    EXPECT_FALSE(list.byDay());
    EXPECT_EQ(list.groupingLabel(), "By recording");
}

TEST_F(TaskListTest, aTickedTaskLingersForOneAndAHalfSeconds) {
    notes("a", "## Tasks <!-- tasks -->\n- Ship it\n- Write docs\n");
    model.reload();
    TaskList list(model, queue);
    const auto first = list.content().groups.at(0).entries.at(0);
    list.tick(first);
    auto content = list.content();
    ASSERT_EQ(shown(content), (std::vector<std::string>{"a|Ship it", "a|Write docs"}));
    EXPECT_TRUE(content.groups[0].entries[0].done); // shown in its new state
    EXPECT_EQ(content.counts, (TaskList::Counts{1, 1}));
    queue.advanceBy(1499ms);
    EXPECT_EQ(shown(list.content()).size(), 2u);
    queue.advanceBy(1ms);
    EXPECT_EQ(shown(list.content()), (std::vector<std::string>{"a|Write docs"}));
}

TEST_F(TaskListTest, aLeavingTaskIsRedrawnOnlyOnceItsFadeIsOver) {
    notes("a", "## Tasks <!-- tasks -->\n- Ship it\n");
    model.reload();
    TaskList list(model, queue);
    std::vector<std::string> leaving;
    std::function<void()> finish;
    list.onLeave = [&](const std::string& key, std::function<void()> finished) {
        leaving.push_back(key);
        finish = std::move(finished);
    };
    int redraws = 0;
    auto counting = list.changed.connect([&] { ++redraws; });
    list.tick(list.content().groups.at(0).entries.at(0));
    redraws = 0;
    queue.advanceBy(1500ms);
    EXPECT_EQ(leaving, (std::vector<std::string>{"a|Ship it"}));
    EXPECT_TRUE(list.lingering().empty());
    EXPECT_EQ(redraws, 0);
    finish();
    EXPECT_EQ(redraws, 1);
}

TEST_F(TaskListTest, aSecondTickWithinTheLingerUndoesTheFirstAndTheTaskStays) {
    notes("a", "## Tasks <!-- tasks -->\n- Ship it\n");
    model.reload();
    TaskList list(model, queue);
    auto task = list.content().groups.at(0).entries.at(0);
    list.tick(task);
    queue.advanceBy(500ms);
    list.tick(list.content().groups.at(0).entries.at(0));
    EXPECT_TRUE(list.lingering().empty());
    queue.advanceBy(2s);
    const auto content = list.content();
    ASSERT_EQ(shown(content), (std::vector<std::string>{"a|Ship it"}));
    EXPECT_FALSE(content.groups[0].entries[0].done);
    EXPECT_TRUE(model.recordings.at(0).doneChanges.empty());
}

TEST_F(TaskListTest, anEarlierRemovalTakesOutAKeyTickedAgain) {
    // Tick, untick and tick again: the first wait still ends the linger when it fires.
    notes("a", "## Tasks <!-- tasks -->\n- Ship it\n");
    model.reload();
    TaskList list(model, queue);
    const auto tickNow = [&] { list.tick(list.content().groups.at(0).entries.at(0)); };
    tickNow();
    queue.advanceBy(500ms);
    tickNow();
    queue.advanceBy(500ms);
    tickNow();
    EXPECT_EQ(list.lingering().size(), 1u);
    queue.advanceBy(500ms); // 1.5 s after the first tick
    EXPECT_TRUE(list.lingering().empty());
    EXPECT_EQ(list.content().emptyMessage, std::optional<std::string>("All done"));
}

TEST_F(TaskListTest, twoItemsWithOneTextShareTheirDoneState) {
    notes("a", "## Tasks <!-- tasks -->\n- Call Ana\n- Call Ana\n");
    model.reload();
    TaskList list(model, queue);
    list.setShowsDone(true);
    list.tick(list.content().groups.empty() ? TaskList::gatherTasks(model.recordings, library, model.searchTexts())[0]
                                            : list.content().groups[0].entries[0]);
    const auto all = TaskList::gatherTasks(model.recordings, library, model.searchTexts());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].done);
    EXPECT_TRUE(all[1].done);
    EXPECT_EQ(all[0].key(), all[1].key());
}

TEST_F(TaskListTest, groupingByDayNamesTheRecordingInTheCaption) {
    notes("late", "## Bugs <!-- bugs -->\n- Crash on save\n", [&](RecordingInfo& info) {
        info.createdAt = base + 2h; // 2025-06-15 17:06 UTC
        info.sentTasks["Crash on save"] = {{"Linear", "Crash on save", std::nullopt, std::nullopt, "bugs", std::nullopt}};
    });
    notes("early", "## Tasks <!-- tasks -->\n- Book the room\n", [&](RecordingInfo& info) { info.createdAt = base - 16h; }); // 23:06 the day before
    model.reload();
    TaskList list(model, queue);
    auto content = list.content();
    ASSERT_EQ(content.groups.size(), 2u);
    EXPECT_EQ(content.groups[0].key, "late");
    const auto bug = content.groups[0].entries[0];
    EXPECT_EQ(list.caption(bug), std::optional<std::string>("Bug \u00B7 In Linear"));
    EXPECT_FALSE(list.caption(content.groups[1].entries[0]));

    list.setGrouping("date");
    content = list.content();
    ASSERT_EQ(content.groups.size(), 2u);
    EXPECT_EQ(content.groups[0].key, "Sun, Jun 15");
    EXPECT_EQ(content.groups[1].key, "Sat, Jun 14");
    EXPECT_EQ(list.caption(bug), std::optional<std::string>("Bug \u00B7 Recording late \u00B7 In Linear"));
    EXPECT_EQ(list.caption(content.groups[1].entries[0]), std::optional<std::string>("Recording early"));
}

TEST_F(TaskListTest, aRowOpensItsRecordingAtItsTimeAndAHeaderWithoutOne) {
    notes("a", "## Tasks <!-- tasks -->\n- Timed [2:00]\n- Untimed\n",
          [](RecordingInfo& info) { info.sourceBundleID = "us.zoom.xos"; });
    model.reload();
    TaskList list(model, queue);
    const auto content = list.content();
    const auto& group = content.groups.at(0);
    auto timed = list.row(group.entries.at(0));
    timed.open();
    EXPECT_EQ(model.opened, std::optional<OpenRecording>(OpenRecording::mine("a")));
    EXPECT_EQ(model.pendingSeek, std::optional<double>(120));
    EXPECT_TRUE(timed.selectable);
    EXPECT_FALSE(timed.number);
    timed.seek(30);
    EXPECT_EQ(model.pendingSeek, std::optional<double>(30));

    model.open("other", false, std::nullopt);
    list.row(group.entries.at(1)).open();
    EXPECT_EQ(model.opened, std::optional<OpenRecording>(OpenRecording::mine("a")));
    EXPECT_FALSE(model.pendingSeek);

    const auto header = list.header(group);
    EXPECT_EQ(header.title, "Recording a");
    EXPECT_EQ(header.bundleID, std::optional<std::string>("us.zoom.xos"));
    EXPECT_FALSE(header.detail);
    model.open("other", false, 12.0);
    header.open();
    EXPECT_EQ(model.opened, std::optional<OpenRecording>(OpenRecording::mine("a")));
    EXPECT_FALSE(model.pendingSeek);
}

TEST_F(TaskListTest, theRowsBoxTicksTheTask) {
    notes("a", "## Tasks <!-- tasks -->\n- Ship it\n");
    model.reload();
    TaskList list(model, queue);
    auto row = list.row(list.content().groups.at(0).entries.at(0));
    ASSERT_TRUE(row.toggle);
    row.toggle();
    EXPECT_EQ(model.recordings.at(0).doneChanges, (std::vector<std::string>{"Ship it"}));
    EXPECT_EQ(list.lingering().size(), 1u);
}

TEST_F(TaskListTest, aListThatGoesCancelsItsWaits) {
    notes("a", "## Tasks <!-- tasks -->\n- Ship it\n");
    model.reload();
    {
        TaskList list(model, queue);
        list.tick(list.content().groups.at(0).entries.at(0));
        EXPECT_EQ(queue.timerCount(), 1u);
    }
    EXPECT_EQ(queue.timerCount(), 0u);
}

TEST(SearchTextCacheOriginal, keepsTheTextAsWrittenAndFollowsChanges) {
    TemporaryFolder folder;
    const auto file = folder / "summary.md";
    SearchTextCache cache;
    std::ofstream(file, std::ios::binary) << "Call ÁNA";
    ASSERT_NE(cache.text(file), nullptr);
    EXPECT_EQ(*cache.text(file), "call ána");
    ASSERT_NE(cache.originalText(file), nullptr);
    EXPECT_EQ(*cache.originalText(file), "Call ÁNA");
    EXPECT_EQ(*cache.text(file), "call ána");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "Call Ben, longer";
    EXPECT_EQ(*cache.originalText(file), "Call Ben, longer");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "bad \xFF bytes";
    EXPECT_EQ(cache.originalText(file), nullptr);
    std::filesystem::remove(file);
    EXPECT_EQ(cache.originalText(file), nullptr);
}

} // namespace
} // namespace tovrin
