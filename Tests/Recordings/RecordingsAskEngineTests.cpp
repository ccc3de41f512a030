// The Ask page's question as the recordings model sends it: the notes engines' ask run with
// an agent script on the search path that logs what it was given and answers with a citation.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Notes/NotesEngineFixture.hpp"
#include "OrvelCore/Ask/AnswerText.hpp"
#include "OrvelCore/Ask/AskPage.hpp"
#include "OrvelCore/Ask/AskWiring.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

class RecordingsAskEngine : public NotesEngineFixture {
protected:
    RecordingsAskEngine() {
        queue.setNow(now);
        Settings chosen = settings.current();
        chosen.recording.summary = "claude";
        settings.save(chosen);
        add("older", "Weekly planning", now - 26h, "**[01:05]** **Ana:** We ship on Friday\n");
        add("newer", "Design review", now - 2h, "**[00:10]** **Me:** The deck is late\n");
        DictationHistory::Entry dictation;
        dictation.id = "d1";
        dictation.date = now - 30min;
        dictation.text = "Remind Ana about the venue";
        dictation.app = "Mail";
        dictation.kept = FinishedDictation::Kept::pasted;
        EXPECT_TRUE(history.save({dictation}));
        model.dictationHistory = &history;
        model.now = [this] { return now; };
        model.attachDictationHistory();
        model.askEngine = AskWiring::engine(services, settings);
        model.reload();
    }

    void add(const std::string& id, const std::string& title, Date created, const std::string& transcript) {
        RecordingInfo info;
        info.id = id;
        info.title = title;
        info.createdAt = created;
        info.duration = 600;
        info.transcript = RecordingInfo::Stage::done;
        std::filesystem::create_directories(library.root / id);
        library.save(info);
        std::ofstream(library.root / id / "transcript.md") << transcript;
    }

    std::string sent() const {
        std::ifstream input(folder / "stdin");
        std::stringstream text;
        text << input.rdbuf();
        return text.str();
    }

    Date now = Date(std::chrono::seconds(1'749'902'400));
    RecordingLibrary library{folder / "Recordings"};
    SettingsStore settings{folder / "settings.json"};
    RecordingLive live{queue};
    DictationHistory history{folder / "dictations.json", folder / "dictation-audio",
                             [] { return HistoryRetention::forever; }, [this] { return now; }};
    RecordingsModel model{library, settings, live, queue, queue, folder / "ask-suggestions.json"};
};

TEST_F(RecordingsAskEngine, theQuestionReachesTheAgentWithEveryRecordingAndTheChipOpensTheCitedMoment) {
    agent("claude", "cat > " + shellQuoted((folder / "stdin").string()) + "\nprintf 'We ship on Friday [R2 1:05].\\n'");
    model.ask.ask("When do we ship?");
    queue.runUntil([&] { return !model.ask.isAnswering(); });

    const std::string input = sent();
    EXPECT_TRUE(input.starts_with("[R1] Design review \u00B7 ")) << input;
    const auto second = input.find("[R2] Weekly planning \u00B7 ");
    ASSERT_NE(second, std::string::npos) << input;
    EXPECT_NE(input.find("We ship on Friday", second), std::string::npos);
    const auto dictations = input.find("DICTATIONS (what the user dictated into apps):\n\n[D1] Mail \u00B7 ");
    ASSERT_NE(dictations, std::string::npos) << input;
    EXPECT_GT(dictations, second);
    EXPECT_LT(input.find("Remind Ana about the venue", dictations), input.find("QUESTION: When do we ship?"));
    EXPECT_TRUE(input.ends_with("\n\nQUESTION: When do we ship?\n")) << input;

    ASSERT_EQ(model.ask.turns().size(), 1u);
    const AskModel::Turn& turn = model.ask.turns()[0];
    ASSERT_EQ(turn.answer, std::optional<std::string>("We ship on Friday [R2 1:05]."));
    std::optional<std::string> chip;
    for (const auto& run : AskAnswer::citedText(*turn.answer)) {
        if (run.link) chip = run.link;
    }
    ASSERT_EQ(chip, std::optional<std::string>("tovrin-cite://2/65"));
    const auto moment = AskPage::citedMoment(*chip, turn);
    ASSERT_TRUE(moment);
    model.open(moment->recording.id, moment->recording.team, moment->seconds);
    EXPECT_EQ(model.opened, std::optional(OpenRecording::mine("older")));
    EXPECT_EQ(model.pendingSeek, std::optional(65.0));
}

} // namespace
} // namespace tovrin
