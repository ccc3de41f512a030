#include "OrvelCore/Dictation/SpoolRecovery.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "OrvelCore/Capture/AudioSpool.hpp"
#include "OrvelCore/Dictation/DictionaryProcessor.hpp"
#include "Support/FakeDictationArchive.hpp"
#include "Support/FakeTranscriber.hpp"
#include "Support/FakeTranscriptProcessor.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/NamedPipe.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

class SpoolRecoveryTest : public ::testing::Test {
protected:
    SpoolRecoveryTest() {
        fs::create_directories(spool);
        std::ofstream(folder / "dictionary") << "Kubernetes  cube\n";
        // Every transcription answers at once with what the test put down for its length.
        transcriber->answer = [this](FakeTranscriber& fake, std::size_t index) {
            const std::size_t count = fake.requests[index].samples.size();
            const auto found = answers.find(count);
            if (found == answers.end() || !found->second) {
                fake.fail(index, std::make_exception_ptr(std::runtime_error("model failed")));
            } else {
                fake.succeed(index, *found->second);
            }
        };
    }
    ~SpoolRecoveryTest() override { transcriber->forgetUnanswered(); }

    fs::path write(const std::string& name, std::size_t samples) {
        const fs::path file = spool / name;
        std::vector<float> data(samples, 0.1f);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size() * sizeof(float)));
        return file;
    }

    int recover(std::vector<std::shared_ptr<TranscriptProcessor>> after = {}) {
        int saved = -1;
        std::vector<std::shared_ptr<TranscriptProcessor>> processors{std::make_shared<DictionaryProcessor>(store)};
        processors.insert(processors.end(), after.begin(), after.end());
        recoverSpooledDictations(
            {AudioSpool::leftovers(spool), transcriber, std::move(processors), archive, TranscriptionContext{}, queue},
            [&](int count) { saved = count; });
        queue.runPending();
        return saved;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(spool))
            result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

    TemporaryFolder folder;
    fs::path spool = folder / "dictation-spool";
    ManualMainQueue queue;
    std::shared_ptr<FakeTranscriber> transcriber = std::make_shared<FakeTranscriber>();
    std::map<std::size_t, std::optional<std::string>> answers;
    FakeDictationArchive archive;
    DictionaryStore store{folder / "dictionary"};
    LogCapture log;
};

TEST_F(SpoolRecoveryTest, withNoFilesNothingHappens) {
    EXPECT_EQ(recover(), 0);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SpoolRecoveryTest, transcribesTheFilesOldestFirstAndDeletesTooShortOnes) {
    write("dictation-3000-CCCCCCCC.f32", 64000);
    write("dictation-1000-AAAAAAAA.f32", 4800);
    write("dictation-2000-BBBBBBBB.f32", 32000);
    write("dictation-4000-DDDDDDDD.f32", 7999);
    write("dictation-5000-EEEEEEEE.f32", 8000);
    answers = {{32000, "two"}, {64000, "four"}, {8000, "half"}};
    EXPECT_EQ(recover(), 3);
    const auto lines = log.lines();
    const std::vector<std::string> expected{"recovery: dictation of 2.0s found; transcribing",
                                            "recovery: dictation of 4.0s found; transcribing",
                                            "recovery: dictation of 0.5s found; transcribing"};
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.find("found; transcribing") != std::string::npos) found.push_back(line);
    }
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(names().empty()) << "saved and too-short files are all removed";
    ASSERT_EQ(archive.kept.size(), 3u);
    EXPECT_EQ(archive.kept[0].text, "two");
}

TEST_F(SpoolRecoveryTest, keepsARecoveredVoiceNoteDatedByItsFileWithTheDictionaryApplied) {
    write("dictation-1700000000000-AAAAAAAA.f32", 24000);
    answers = {{24000, "  cube cluster  "}};
    archive.onKeep = [&](const FinishedDictation&) {
        EXPECT_FALSE(fs::exists(spool / "dictation-1700000000000-AAAAAAAA-a1.f32"))
            << "moved out of the way before it is kept";
    };
    EXPECT_EQ(recover(), 1);
    ASSERT_EQ(archive.kept.size(), 1u);
    const FinishedDictation& kept = archive.kept[0];
    EXPECT_EQ(kept.text, "Kubernetes cluster");
    EXPECT_EQ(kept.kept, FinishedDictation::Kept::voiceNote);
    EXPECT_EQ(kept.reason, SaveReason::recovered);
    EXPECT_FALSE(kept.app);
    EXPECT_EQ(kept.date, Date(std::chrono::milliseconds(1700000000000)));
    EXPECT_EQ(kept.samples.size(), 24000u);
    EXPECT_TRUE(log.contains("recovery: saved to My dictations \u00B7 1.5s audio \u00B7 18 chars \u00B7 voice note"));
    EXPECT_TRUE(names().empty());
}

// A password field's spool comes back as its dictation would have been kept: marked, with the
// dictionary applied and no step that sends the words off the computer.
TEST_F(SpoolRecoveryTest, aPasswordFieldsSpoolIsKeptMarkedAndNeverLeavesTheComputer) {
    write("dictation-1700000000000-AAAAAAAA-secure.f32", 24000);
    answers = {{24000, "cube secret"}};
    const auto engine = std::make_shared<FakeTranscriptProcessor>("!", true);
    EXPECT_EQ(recover({engine}), 1);
    ASSERT_EQ(archive.kept.size(), 1u);
    EXPECT_EQ(archive.kept[0].text, "Kubernetes secret");
    EXPECT_EQ(archive.kept[0].kept, FinishedDictation::Kept::voiceNote);
    EXPECT_EQ(archive.kept[0].reason, SaveReason::secureField);
    EXPECT_EQ(archive.kept[0].date, Date(std::chrono::milliseconds(1700000000000)));
    EXPECT_TRUE(engine->seen.empty()) << "the engine was given " << engine->seen.front();
    EXPECT_TRUE(names().empty());

    // Also on a later launch, after attempts that did not finish.
    write("dictation-1800000000000-BBBBBBBB-secure-a2.f32", 16000);
    answers = {{16000, "again"}};
    EXPECT_EQ(recover({engine}), 1);
    EXPECT_EQ(archive.kept.back().reason, SaveReason::secureField);
    EXPECT_TRUE(engine->seen.empty());
}

TEST_F(SpoolRecoveryTest, aFileWithoutADateIsKeptWithTheCurrentDateAndAFailedNoteIsHistoryOnly) {
    write("dictation-x.f32", 16000);
    answers = {{16000, "words"}};
    archive.notesFail = true;
    queue.setNow(Date(std::chrono::seconds(1800000000)));
    EXPECT_EQ(recover(), 1);
    EXPECT_EQ(archive.kept[0].date, queue.now());
    EXPECT_TRUE(log.contains("history only"));
}

TEST_F(SpoolRecoveryTest, wordlessFilesAreDeletedAndFailedOnesStayForTheNextLaunch) {
    write("dictation-1000-AAAAAAAA.f32", 16000);
    write("dictation-2000-BBBBBBBB.f32", 20000);
    answers = {{16000, " \n "}, {20000, std::nullopt}};
    EXPECT_EQ(recover(), 0);
    EXPECT_TRUE(archive.kept.empty());
    EXPECT_TRUE(log.contains("recovery: no words heard; audio deleted"));
    EXPECT_TRUE(log.contains("recovery: transcription failed, kept for the next launch: model failed"));
    EXPECT_EQ(names(), std::vector<std::string>{"dictation-2000-BBBBBBBB-a1.f32"});
}

TEST_F(SpoolRecoveryTest, aFileThatKeepsFailingIsSetAsideAfterThreeAttempts) {
    write("dictation-1000-AAAAAAAA.f32", 16000);
    answers = {{16000, std::nullopt}};
    for (int launch = 1; launch <= 3; ++launch) {
        EXPECT_EQ(recover(), 0);
        EXPECT_EQ(names(), std::vector<std::string>{"dictation-1000-AAAAAAAA-a" + std::to_string(launch) + ".f32"});
    }
    EXPECT_EQ(recover(), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"dictation-1000-AAAAAAAA-a3.f32.failed"});
    EXPECT_TRUE(log.contains("recovery: dictation-1000-AAAAAAAA-a3.f32 failed 3 times; set aside as "
                             "dictation-1000-AAAAAAAA-a3.f32.failed"));
    EXPECT_EQ(transcriber->count(), 3u);
    EXPECT_TRUE(AudioSpool::leftovers(spool).empty());
}

TEST_F(SpoolRecoveryTest, anAttemptThatNeverEndsStillCounts) {
    write("dictation-1000-AAAAAAAA.f32", 16000);
    transcriber->answer = nullptr; // the transcriber never answers: the program died meanwhile
    recover();
    EXPECT_EQ(names(), std::vector<std::string>{"dictation-1000-AAAAAAAA-a1.f32"});
}

TEST_F(SpoolRecoveryTest, aFileThatCannotBeReadIsKept) {
    fs::create_directory(spool / "dictation-1000-AAAAAAAA.f32");
    write("dictation-2000-BBBBBBBB.f32", 16000);
    answers = {{16000, "fine"}};
    EXPECT_EQ(recover(), 1);
    EXPECT_TRUE(fs::exists(spool / "dictation-1000-AAAAAAAA.f32"));
    EXPECT_TRUE(log.contains("recovery: cannot read dictation-1000-AAAAAAAA.f32"));
}

TEST(SpoolRecoveryNames, countAttemptsInTheNameWithoutLosingItsDate) {
    EXPECT_EQ(SpoolRecovery::attempts("dictation-1000-AAAAAAAA.f32"), 0);
    EXPECT_EQ(SpoolRecovery::attempts("dictation-1000-AAAAAAAA-a2.f32"), 2);
    EXPECT_EQ(SpoolRecovery::withAttempts("/s/dictation-1000-AAAAAAAA.f32", 1),
              fs::path("/s/dictation-1000-AAAAAAAA-a1.f32"));
    EXPECT_EQ(SpoolRecovery::withAttempts("/s/dictation-1000-AAAAAAAA-a1.f32", 2),
              fs::path("/s/dictation-1000-AAAAAAAA-a2.f32"));
    EXPECT_EQ(AudioSpool::date("dictation-1000-AAAAAAAA-a2.f32"), Date(std::chrono::milliseconds(1000)));
}

// Named pipes where dictation reads files of its own: the spool left by a crash and the
// user's dictionary. Each is refused with a line naming it, and nothing waits on it.
TEST_F(SpoolRecoveryTest, namedPipesInTheSpoolAndAsTheDictionaryAreRefusedWithoutWaiting) {
    struct Case {
        const char* where;
        fs::path pipe;
        std::function<void()> read;
    };
    const std::vector<Case> cases{
        {"spool recovery", spool / "dictation-1000-AAAAAAAA.f32", [this] { EXPECT_EQ(recover(), 0); }},
        {"spool samples", spool / "dictation-2000-BBBBBBBB.f32",
         [this] { EXPECT_TRUE(AudioSpool::samples(spool / "dictation-2000-BBBBBBBB.f32").empty()); }},
        {"dictionary", folder / "pipe-dictionary",
         [this] {
             DictionaryStore pipeStore(folder / "pipe-dictionary");
             EXPECT_TRUE(pipeStore.current().dictionary.terms.empty());
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.where);
        const NamedPipe pipe(test.pipe);
        test.read();
        EXPECT_FALSE(pipe.releasedAReader()) << "waited on the pipe";
        EXPECT_TRUE(log.contains(test.pipe.filename().string())) << ::testing::PrintToString(log.lines());
        fs::remove(test.pipe);
    }
}

} // namespace
} // namespace tovrin
