#include "OrvelCore/Ask/AskSuggestions.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Dictations/VoiceNotes.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Item = AskSuggestions::Item;

TEST(AskSuggestionsText, thePromptIsItsOneFixedLine) {
    EXPECT_EQ(AskSuggestions::prompt.size(), 890u);
    EXPECT_EQ(AskSuggestions::prompt.find('\n'), std::string_view::npos);
}

TEST(AskSuggestionsText, answersGiveAtMostFourBareQuestions) {
    struct Case {
        const char* name;
        std::string answer;
        std::vector<std::string> questions;
    };
    const Case cases[] = {
        {"markers and quotes", "1. What did I promise Ana?\n2) \u201CWho owns the launch?\u201D\n- \"When is the demo due?\"\n\u2022 \u00ABIs the budget final?\u00BB",
         {"What did I promise Ana?", "Who owns the launch?", "When is the demo due?", "Is the budget final?"}},
        {"a fifth line is dropped", "Question one?\nQuestion two?\nQuestion three?\nQuestion four?\nQuestion five?",
         {"Question one?", "Question two?", "Question three?", "Question four?"}},
        {"7 and 121 characters are dropped", "Seven?!\n" + std::string(121, 'q') + "\n" + std::string(120, 'k'),
         {std::string(120, 'k')}},
        {"a marker glued to the text stays", "-Why was it moved?", {"-Why was it moved?"}},
        {"every kind of line break", "First question?\r\nSecond question?\u2028Third question?\u0085Fourth question?",
         {"First question?", "Second question?", "Third question?", "Fourth question?"}},
        {"only white space and markers", "  \n- \n1. \n\u2022  \n", {}},
        {"stray quotes around nothing", "\"\u201C\u201D\"\n  \u00AB \u00BB", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AskSuggestions::parseQuestions(c.answer), c.questions);
    }
}

TEST(AskSuggestionsText, theBasisCoversIdsTitlesAndTextsInOrder) {
    const std::vector<Item> items{{Item::Kind::recording, "r1", "Sync", Date{} + 10s, "notes"},
                                  {Item::Kind::dictation, "d1", "Mail", Date{}, "hello"}};
    const std::string basis = AskSuggestions::basis(items);
    EXPECT_EQ(basis.size(), 64u);
    EXPECT_EQ(basis, AskSuggestions::basis({{Item::Kind::dictation, "r1", "Sync", Date{} + 99s, "notes"}, items[1]}));
    auto renamed = items;
    renamed[0].title = "Sync 2";
    EXPECT_NE(AskSuggestions::basis(renamed), basis);
    EXPECT_NE(AskSuggestions::basis({items[1], items[0]}), basis);
}

TEST(AskSuggestionsText, inputBlocksAreNumberedByKindAndCut) {
    const Date date{};
    std::vector<Item> items{{Item::Kind::recording, "r", "Sync", date, std::string(7000, 'r')},
                            {Item::Kind::dictation, "d", "Mail", date, "hi"}};
    const std::string input = AskSuggestions::engineInput(items);
    const std::string dictationBlock = "[D1] Mail \u00B7 " + dateTimeLabel(date) + "\nhi\n\n";
    EXPECT_TRUE(input.starts_with("[R1] Sync \u00B7 "));
    EXPECT_TRUE(input.ends_with(dictationBlock));
    EXPECT_EQ(Unicode::characterCount(input), 6002 + Unicode::characterCount(dictationBlock));
    for (int index = 0; index < 10; ++index) items.push_back({Item::Kind::recording, "x", "T", date, std::string(5000, 'x')});
    const std::string long_ = AskSuggestions::engineInput(items);
    EXPECT_EQ(Unicode::characterCount(long_), 40000u);
    EXPECT_NE(long_.find("[R8] "), std::string::npos);
    EXPECT_EQ(long_.find("[R9] "), std::string::npos);
}

TEST(AskSuggestionsFile, onlyAWholeWellFormedFileLoads) {
    TemporaryFolder folder;
    const auto file = folder.path() / "ask-suggestions.json";
    const std::string basis(64, 'a');
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    };
    const Case cases[] = {
        {"good", R"({"questions":["Q one?"],"written":"2026-01-31T09:05:00Z","basis":")" + basis + R"(","x":1})", true},
        {"malformed", "{\"questions\":[", false},
        {"not an object", "[]", false},
        {"no basis", R"({"questions":[],"written":"2026-01-31T09:05:00Z"})", false},
        {"a bad basis", R"({"questions":[],"written":"2026-01-31T09:05:00Z","basis":"ABC"})", false},
        {"a number for a question", R"({"questions":[1],"written":"2026-01-31T09:05:00Z","basis":")" + basis + "\"}", false},
        {"a date of another form", R"({"questions":[],"written":"yesterday","basis":")" + basis + "\"}", false},
        {"not UTF-8", std::string("\xFF\xFE{}", 4), false},
        {"good, then blanks past 64 KiB", R"({"questions":[],"written":"2026-01-31T09:05:00Z","basis":")" + basis +
                                              "\"}" + std::string(64u << 10, ' '),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        EXPECT_EQ(AskSuggestions::load(file).has_value(), c.loads);
    }
    std::filesystem::remove(file);
    EXPECT_FALSE(AskSuggestions::load(file));
    const AskSuggestions::Saved saved{{"What was promised?"}, Date{} + 86400s, basis};
    AskSuggestions::save(saved, folder.path() / "sub" / "ask-suggestions.json");
    EXPECT_EQ(AskSuggestions::load(folder.path() / "sub" / "ask-suggestions.json"), saved);
    EXPECT_EQ(std::filesystem::status(folder.path() / "sub" / "ask-suggestions.json").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A library, a dictation list and an engine the test answers by hand, on a virtual clock.
class AskSuggestionsTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    RecordingLibrary library{folder.path() / "recordings"};
    std::filesystem::path file = folder.path() / "support" / "ask-suggestions.json";
    ManualMainQueue queue;
    std::vector<std::function<void(std::optional<std::string>)>> runs;
    std::vector<DictationHistory::Entry> entries;
    std::unique_ptr<AskSuggestions> model;
    Date start = Date{} + std::chrono::hours(24 * 20000);

    void SetUp() override {
        queue.setNow(start);
        make();
    }

    void make() {
        model = std::make_unique<AskSuggestions>(library, file, queue, queue, [this](const std::string&, auto reply) {
            runs.push_back(std::move(reply));
        });
        model->dictations = [this](Date) { return entries; };
    }

    void dictate(std::string text, Date date) {
        DictationHistory::Entry entry;
        entry.id = text;
        entry.text = std::move(text);
        entry.date = date;
        entries.push_back(entry);
    }

    void answer(std::size_t run, std::optional<std::string> text) {
        runs.at(run)(std::move(text));
    }
};

TEST_F(AskSuggestionsTest, writtenQuestionsAreSavedAndUnchangedMaterialIsNeverAskedAgain) {
    dictate("Call Ana about the budget", start - 1h);
    model->refresh(queue.now(), false);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(model->writing());
    answer(0, "What did I tell Ana?\nWhen is the budget due?");
    EXPECT_FALSE(model->writing());
    EXPECT_EQ(model->questions(), (std::vector<std::string>{"What did I tell Ana?", "When is the budget due?"}));
    ASSERT_TRUE(AskSuggestions::load(file));
    EXPECT_EQ(AskSuggestions::load(file)->written, start);

    queue.advanceBy(3h);
    model->refresh(queue.now(), true);
    EXPECT_EQ(runs.size(), 1u);

    // A new start loads the saved questions at once and judges them by the next refresh.
    make();
    EXPECT_EQ(model->questions().size(), 2u);
    model->refresh(queue.now(), true);
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(AskSuggestionsTest, earlyChangesWaitForTheEndOfTheIntervalUnlessForced) {
    dictate("First thing to remember", start - 1h);
    model->refresh(queue.now(), false);
    answer(0, "What was the first thing?");
    queue.advanceBy(200s);
    dictate("Second thing to remember", queue.now());
    model->refresh(queue.now(), false);
    model->refresh(queue.now(), false);
    EXPECT_EQ(runs.size(), 1u);
    queue.advanceBy(999s);
    EXPECT_EQ(runs.size(), 1u);
    queue.advanceBy(1s);
    ASSERT_EQ(runs.size(), 2u);
    answer(1, "What was the second thing?");

    dictate("Third thing to remember", queue.now());
    model->refresh(queue.now(), true);
    EXPECT_EQ(runs.size(), 3u);
    answer(2, "What was the third thing?");
}

TEST_F(AskSuggestionsTest, showingThePageRefreshesAtOnceOnceTheShowingIsOver) {
    dictate("First thing to remember", start - 1h);
    model->refresh(queue.now(), false);
    answer(0, "What was the first thing?");

    queue.advanceBy(200s);
    dictate("Second thing to remember", queue.now());
    model->pageShown();
    EXPECT_EQ(runs.size(), 1u) << "nothing runs while the page is being shown";
    queue.runPending();
    ASSERT_EQ(runs.size(), 2u) << "changed material is asked about within the interval";
    answer(1, "What was the second thing?");
    EXPECT_EQ(AskSuggestions::load(file)->written, start + 200s) << "the run counts from the clock's time";

    model->pageShown();
    queue.runPending();
    EXPECT_EQ(runs.size(), 2u) << "unchanged material is not asked about again";

    dictate("Third thing to remember", queue.now());
    model->pageShown();
    model.reset();
    queue.runPending();
    EXPECT_EQ(runs.size(), 2u) << "a page shown as the model went asks nothing";
}

TEST_F(AskSuggestionsTest, aClockSetBackLengthensTheWait) {
    dictate("Something to remember", start - 1h);
    model->refresh(queue.now(), false);
    answer(0, "What was it again?");
    dictate("Something else entirely", start - 2h);
    model->refresh(start - 100s, false);
    queue.advanceBy(1299s);
    EXPECT_EQ(runs.size(), 1u);
    queue.advanceBy(1s);
    EXPECT_EQ(runs.size(), 2u);
}

TEST_F(AskSuggestionsTest, aRefreshDuringARunBecomesOneForcedRefreshAfterIt) {
    dictate("Plan the offsite", start - 1h);
    model->refresh(queue.now(), false);
    dictate("Book the venue", start - 30min);
    model->refresh(queue.now(), false);
    model->refresh(queue.now(), false);
    EXPECT_EQ(runs.size(), 1u);
    answer(0, "Who plans the offsite?");
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_TRUE(model->writing());
}

TEST_F(AskSuggestionsTest, aRunWithoutQuestionsKeepsWhatWasShownAndWaitsLikeAWrittenOne) {
    dictate("Nothing much today", start - 1h);
    model->refresh(queue.now(), false);
    answer(0, std::nullopt);
    EXPECT_TRUE(model->questions().empty());
    EXPECT_FALSE(std::filesystem::exists(file));
    dictate("Still nothing much", queue.now());
    model->refresh(queue.now(), false);
    EXPECT_EQ(runs.size(), 1u);
    queue.advanceBy(1200s);
    ASSERT_EQ(runs.size(), 2u);
    answer(1, "- \n1.");
    model->refresh(queue.now(), true);
    EXPECT_EQ(runs.size(), 3u);
}

TEST_F(AskSuggestionsTest, noMaterialClearsEverythingAndTheHostedEngineWithoutASessionAsksNothing) {
    AskSuggestions::save({{"Old question?"}, start - 1h, std::string(64, 'b')}, file);
    make();
    EXPECT_EQ(model->questions().size(), 1u);
    model->refresh(queue.now(), false);
    EXPECT_TRUE(model->questions().empty());
    EXPECT_FALSE(model->saved());
    EXPECT_FALSE(std::filesystem::exists(file));

    // Old material, voice-note dictations and secrets are no material.
    dictate("Three days ago", start - 72h);
    auto note = DictationHistory::Entry{};
    note.id = "n";
    note.text = "a voice note";
    note.date = start;
    note.kept = FinishedDictation::Kept::voiceNote;
    entries.push_back(note);
    auto secret = note;
    secret.kept = FinishedDictation::Kept::pasted;
    secret.reason = SaveReason::secureField;
    entries.push_back(secret);
    EXPECT_TRUE(model->items(queue.now()).empty());

    dictate("Something new", start);
    model->canRun = [] { return false; };
    model->refresh(queue.now(), true);
    EXPECT_FALSE(model->writing());
    EXPECT_TRUE(runs.empty());
}

TEST_F(AskSuggestionsTest, itemsAreTheTranscribedRecordingsAndDictationsOfTwoDaysNewestFirst) {
    const auto record = [&](std::string title, Date date, RecordingInfo::Kind kind, RecordingInfo::Stage stage) {
        RecordingInfo info = library.create(date, kind);
        info.title = std::move(title);
        info.transcript = stage;
        library.save(info);
        std::ofstream(library.folder(info.id) / "summary.md") << "Notes";
        std::ofstream(library.folder(info.id) / "transcript.md") << "# Title\n\n**[0:01]** Spoken words\n";
        return info.id;
    };
    const std::string screen = record("Screen", start - 3h, RecordingInfo::Kind::screen, RecordingInfo::Stage::done);
    const std::string note = record("Note", start - 1h, RecordingInfo::Kind::voiceNote, RecordingInfo::Stage::done);
    record("Pending", start - 1h, RecordingInfo::Kind::screen, RecordingInfo::Stage::running);
    record("Old", start - 49h, RecordingInfo::Kind::screen, RecordingInfo::Stage::done);
    VoiceNotes{library}.save("hunter2 is the password", {}, start - 1h, "Firefox", true);
    dictate("Between them", start - 2h);
    const auto items = model->items(queue.now());
    const std::vector<Item> expected{
        {Item::Kind::recording, note, "Note", start - 1h, "Spoken words"},
        {Item::Kind::dictation, "Between them", "Dictation", start - 2h, "Between them"},
        {Item::Kind::recording, screen, "Screen", start - 3h, "Notes\n# Title\n\n**[0:01]** Spoken words\n"},
    };
    EXPECT_EQ(items, expected);
}

} // namespace
} // namespace tovrin
