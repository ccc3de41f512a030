#include "OrvelCore/Ask/AskModel.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Dictations/VoiceNotes.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Kept = FinishedDictation::Kept;

// A library in a temporary folder, an engine that keeps what it was asked until the test
// answers, and a clock the test sets.
class AskModelTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    RecordingLibrary library{folder.path() / "recordings"};
    ManualMainQueue clock;
    struct Asked {
        std::string question;
        std::string input;
        std::function<void(std::optional<SummaryEngine::Answer>)> reply;
    };
    std::vector<Asked> asked;
    AskModel model{library, clock, [this](const std::string& question, const std::string& input, auto reply) {
                       asked.push_back({question, input, std::move(reply)});
                   }};
    Date now = Date{} + std::chrono::hours(24 * 20000);

    void SetUp() override { clock.setNow(now); }

    std::string record(std::string title, Date date, std::optional<std::string> summary, std::optional<std::string> transcript,
                       RecordingInfo::Stage stage = RecordingInfo::Stage::done) {
        RecordingInfo info = library.create(date, RecordingInfo::Kind::screen);
        info.title = std::move(title);
        info.transcript = stage;
        library.save(info);
        if (summary) std::ofstream(library.folder(info.id) / "summary.md", std::ios::binary) << *summary;
        if (transcript) std::ofstream(library.folder(info.id) / "transcript.md", std::ios::binary) << *transcript;
        return info.id;
    }

    static DictationHistory::Entry dictation(std::string text, Date date, Kept kept = Kept::pasted,
                                             std::optional<std::string> app = std::nullopt) {
        DictationHistory::Entry entry;
        entry.id = text;
        entry.date = date;
        entry.text = std::move(text);
        entry.kept = kept;
        entry.app = std::move(app);
        return entry;
    }
};

TEST_F(AskModelTest, theInputListsRecordingsNewestFirstThenTheDictations) {
    const Date older = now - 48h;
    const Date newer = now - 2h;
    const std::string first = record("Older", older, "Old notes", "**[0:01]** old words");
    const std::string second = record("Newer", newer, std::nullopt, "**[0:02]** new words");
    record("Untranscribed", now - 1h, "x", "y", RecordingInfo::Stage::pending);
    model.dictations = [&] { return std::vector{dictation("Hello there", now - 10min, Kept::pasted, "Mail")}; };
    model.draft = "  What was said?\n";
    model.ask();
    EXPECT_EQ(model.draft, "");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].question, "What was said?");
    EXPECT_EQ(asked[0].input, "[R1] Newer \u00B7 " + dateTimeLabel(newer) + "\n**[0:02]** new words\n\n" + "[R2] Older \u00B7 " +
                                  dateTimeLabel(older) + "\nOld notes\n**[0:01]** old words\n\n" +
                                  "DICTATIONS (what the user dictated into apps):\n\n[D1] Mail \u00B7 " + dateTimeLabel(now - 10min) +
                                  "\nHello there\n\n");
    ASSERT_EQ(model.turns().size(), 1u);
    EXPECT_EQ(model.turns()[0].sources, (std::vector{OpenRecording::mine(second), OpenRecording::mine(first)}));
    EXPECT_TRUE(model.isAnswering());

    asked[0].reply(SummaryEngine::Answer{"It was said. [R1 0:02]", SummaryEngine::claude, "sonnet"});
    EXPECT_FALSE(model.isAnswering());
    EXPECT_EQ(model.turns()[0].answer, "It was said. [R1 0:02]");
    EXPECT_EQ(model.turns()[0].author, displayName(SummaryEngine::claude, "sonnet"));
    EXPECT_FALSE(model.turns()[0].failed);
}

TEST_F(AskModelTest, emptyQuestionsAndQuestionsWhileAnsweringChangeNothing) {
    record("One", now - 1h, "n", "t");
    model.draft = " \n\t ";
    model.ask();
    EXPECT_EQ(model.draft, " \n\t ");
    EXPECT_TRUE(model.turns().empty());

    model.ask("first");
    model.draft = "kept";
    model.ask("second");
    EXPECT_EQ(model.turns().size(), 1u);
    EXPECT_EQ(model.draft, "kept");
    asked[0].reply(std::nullopt);
    EXPECT_TRUE(model.turns()[0].failed);
    EXPECT_FALSE(model.turns()[0].answer);
    EXPECT_FALSE(model.turns()[0].author);
    model.ask("second");
    EXPECT_EQ(model.turns().size(), 2u);
}

TEST_F(AskModelTest, nothingInReachFailsAtOnceWithoutAnEngine) {
    model.ask("Anything?");
    ASSERT_EQ(model.turns().size(), 1u);
    EXPECT_TRUE(model.turns()[0].failed);
    EXPECT_TRUE(asked.empty());

    // A scope that names an untranscribed recording consults neither team nor dictations.
    const std::string pending = record("Pending", now - 1h, "n", "t", RecordingInfo::Stage::running);
    model.dictations = [&] { return std::vector{dictation("recent", now - 1min)}; };
    model.ask("Scoped?", pending, true);
    EXPECT_TRUE(model.turns().back().failed);
    EXPECT_TRUE(asked.empty());
}

// An engine that cannot be used is named as the reason once the engines gave no answer; with
// nothing in reach, or an answer, no reason is asked for.
TEST_F(AskModelTest, anUnansweredQuestionKeepsTheEnginesReason) {
    int asks = 0;
    model.unavailableReason = [&asks]() -> std::optional<std::string> {
        ++asks;
        return "Tovrin AI is not available in this build.";
    };
    model.ask("Nothing in reach?");
    EXPECT_FALSE(model.turns().back().failure);
    EXPECT_EQ(asks, 0);

    record("Standup", now - 1h, "notes", "words");
    model.ask("What was said?");
    ASSERT_EQ(asked.size(), 1u);
    asked.back().reply(std::nullopt);
    EXPECT_TRUE(model.turns().back().failed);
    EXPECT_EQ(model.turns().back().failure, "Tovrin AI is not available in this build.");

    model.ask("And then?");
    asked.back().reply(SummaryEngine::Answer{"Words.", SummaryEngine::claude, std::nullopt});
    EXPECT_FALSE(model.turns().back().failure);
    EXPECT_EQ(asks, 1);
}

// An answer past what the page shows is kept as "too long" with its author, whether the engine
// read it whole or stopped at the notes' bound; the next question can be asked.
TEST_F(AskModelTest, anAnswerPastWhatThePageShowsIsToldTooLong) {
    record("Standup", now - 1h, "notes", "words");
    struct Case {
        const char* name;
        SummaryEngine::Answer answer;
        bool tooLong;
    };
    const Case cases[] = {
        {"at the bound", {std::string(AskModel::shownLimit, 'a'), SummaryEngine::claude, "sonnet"}, false},
        {"past the bound", {std::string(AskModel::shownLimit + 1, 'a'), SummaryEngine::claude, "sonnet"}, true},
        {"past the notes' bound", {.engine = SummaryEngine::codex, .tooLong = true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.ask("What was said?");
        ASSERT_FALSE(asked.empty());
        asked.back().reply(c.answer);
        const AskModel::Turn& turn = model.turns().back();
        EXPECT_EQ(turn.tooLong, c.tooLong);
        EXPECT_EQ(turn.answer.has_value(), !c.tooLong);
        EXPECT_FALSE(turn.failed);
        EXPECT_TRUE(turn.author);
        EXPECT_FALSE(model.isAnswering());
    }
}

TEST_F(AskModelTest, dictationsOfTheLastSevenDaysOnlyAndNeverSecretsOrVoiceNotes) {
    auto secret = dictation("hunter2", now - 1min);
    secret.reason = SaveReason::secureField;
    // The voice note a password field's dictation is saved as, made as the dictation makes it.
    VoiceNotes{library}.save("hunter2 is the password", {}, now - 1min, "Firefox", true);
    model.dictations = [&] {
        return std::vector{dictation("just in", now - 604799s), dictation("too old", now - 604800s),
                           dictation("from tomorrow", now + 24h), dictation("a note", now - 1min, Kept::voiceNote), secret};
    };
    model.ask("Dictated?", std::nullopt, false);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].input.find("[D1] Dictation \u00B7 " + dateTimeLabel(now - 604799s) + "\njust in\n\n"), std::string::npos);
    EXPECT_NE(asked[0].input.find("[D2] Dictation \u00B7 " + dateTimeLabel(now + 24h) + "\nfrom tomorrow\n\n"), std::string::npos);
    for (const char* left : {"too old", "a note", "hunter2", "[D3]", "Password field"}) {
        SCOPED_TRACE(left);
        EXPECT_EQ(asked[0].input.find(left), std::string::npos);
    }
    EXPECT_TRUE(model.turns()[0].sources.empty());
}

TEST_F(AskModelTest, teamRecordingsFollowOwnOnesAndAreReadOneAfterAnother) {
    const std::string own = record("Mine", now - 1h, "my notes", std::nullopt);
    std::vector<std::string> reads;
    std::vector<std::function<void()>> answers;
    const auto entry = [](std::string slug, std::string id, bool summary, bool transcript) {
        SharedEntry shared;
        shared.memberSlug = std::move(slug);
        shared.recordingID = std::move(id);
        shared.title = "Shared " + shared.recordingID;
        shared.folder = shared.memberSlug + "/" + shared.recordingID + "/";
        shared.hasSummary = summary;
        shared.hasTranscript = transcript;
        return shared;
    };
    model.team = [&]() -> std::optional<AskModel::Team> {
        AskModel::Team team;
        team.isOwn = [](const SharedEntry& shared) { return shared.memberSlug == "me"; };
        team.shared = {entry("ana", "a1", true, true), entry("me", "m1", true, true), entry("bo", "b1", false, false),
                       entry("bo", "b2", false, true)};
        team.read = [&](const SharedEntry& shared, const std::string& file,
                        std::function<void(std::optional<std::string>)> done) {
            const std::string key = shared.folder + file;
            reads.push_back(key);
            answers.push_back([key, done] { done(key.ends_with("summary.md") ? std::optional<std::string>("team notes") : std::nullopt); });
        };
        return team;
    };
    model.ask("Team?", std::nullopt, true);
    EXPECT_EQ(model.turns()[0].sources,
              (std::vector{OpenRecording::mine(own), OpenRecording::ofTeam("ana/a1"), OpenRecording::ofTeam("bo/b2")}));
    // One read at a time: the next starts only when the one before has answered.
    ASSERT_EQ(reads, std::vector<std::string>{"ana/a1/summary.md"});
    answers[0]();
    ASSERT_EQ(reads.size(), 2u);
    answers[1]();
    ASSERT_EQ(reads, (std::vector<std::string>{"ana/a1/summary.md", "ana/a1/transcript.md", "bo/b2/transcript.md"}));
    EXPECT_TRUE(asked.empty());
    answers[2]();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].input.find("[R2] Shared a1 \u00B7 " + dateTimeLabel(Date{}) + "\nteam notes\n\n\n[R3] Shared b2"), std::string::npos);

    model.ask("Again without the team", std::nullopt, false);
    EXPECT_TRUE(model.isAnswering());
    asked[0].reply(std::nullopt);
}

TEST_F(AskModelTest, unreadableTextsLeaveTheHeaderAndAClearedConversationDropsTheAnswer) {
    const Date date = now - 1h;
    record("Broken", date, std::string("\xFF\xFE", 2), std::nullopt);
    model.ask("Q");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].input, "[R1] Broken \u00B7 " + dateTimeLabel(date) + "\n\n\n");
    model.clear();
    asked[0].reply(SummaryEngine::Answer{"late", SummaryEngine::codex, std::nullopt});
    EXPECT_TRUE(model.turns().empty());
}

TEST(AskModelBlocks, entriesAreCutTo8000AndTheBlockTo60000Characters) {
    std::vector<AskModel::Source> sources;
    for (int index = 0; index < 10; ++index) {
        sources.push_back({OpenRecording::mine(std::to_string(index)), "T", Date{}, std::string(9000, 'e'), std::nullopt});
    }
    const std::string block = AskModel::sourcesBlock(sources);
    EXPECT_EQ(Unicode::characterCount(block), 60000u);
    // Each entry is 8000 characters and two line breaks: the eighth passes the limit and is the last.
    EXPECT_NE(block.find("[R8] "), std::string::npos);
    EXPECT_EQ(block.find("[R9] "), std::string::npos);
    const std::string one = AskModel::sourcesBlock({sources[0]});
    EXPECT_EQ(Unicode::characterCount(one), 8002u);
    EXPECT_TRUE(one.ends_with("e\n\n"));
    EXPECT_EQ(AskModel::sourcesBlock({}), "");

    // Characters, not bytes: an accented letter written with a combining mark counts once.
    const std::string accented = "e\u0301";
    std::string text;
    for (int index = 0; index < 9000; ++index) text += accented;
    const std::string cut = AskModel::sourcesBlock({{OpenRecording::mine("x"), "T", Date{}, text, std::nullopt}});
    EXPECT_EQ(Unicode::characterCount(cut), 8002u);
}

TEST(AskModelBlocks, dictationsStopAfterTheEntryThatPasses12000) {
    EXPECT_EQ(AskModel::dictationsBlock({}), "");
    std::vector<DictationHistory::Entry> entries;
    for (int index = 0; index < 5; ++index) {
        DictationHistory::Entry entry;
        entry.text = std::string(5000, 'd');
        entry.app = "Notes";
        entries.push_back(entry);
    }
    const std::string block = AskModel::dictationsBlock(entries);
    EXPECT_TRUE(block.starts_with("DICTATIONS (what the user dictated into apps):\n\n[D1] Notes \u00B7 "));
    EXPECT_EQ(Unicode::characterCount(block), 12000u);
    EXPECT_NE(block.find("[D3] "), std::string::npos);
    EXPECT_EQ(block.find("[D4] "), std::string::npos);
}

TEST_F(AskModelTest, aFullInputStopsReadingFilesButEveryRecordingIsNumbered) {
    for (int index = 0; index < 9; ++index) record("R" + std::to_string(index), now - std::chrono::hours(index + 1), std::string(9000, 'n'), std::nullopt);
    // The oldest recording's notes cannot be read at all; a full input never tries.
    const auto all = library.all();
    std::filesystem::permissions(library.folder(all.back().id) / "summary.md", std::filesystem::perms::none);
    model.ask("Many?");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(model.turns()[0].sources.size(), 9u);
    EXPECT_EQ(Unicode::characterCount(asked[0].input), 60000u);
    EXPECT_EQ(asked[0].input.find("[R9]"), std::string::npos);
}

} // namespace
} // namespace tovrin
