// A dictation whose audio was left in the spool folder, as a crash or a dictation that could not
// be pasted leaves it, is found by the next start of the tray application, transcribed by the
// installed model and kept as a voice note whose history entry says it was recovered.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Capture/AudioSpool.hpp"
#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using DictationsRecovery = TrayDaemonTest;

// A model whose every decoder step puts " dog" far ahead of every other token, so whatever it
// hears it writes those words: the transcriber is real, its answer fixed.
std::vector<std::byte> dogModel() {
    const auto words = whisper::syntheticVocabulary(50256);
    const auto dog = static_cast<whisper::Token>(std::find(words.begin(), words.end(), " dog") - words.begin());
    return whisper::writeModelFile(whisper::test::constantLogitsDescription({{dog, 10.0f}}));
}

std::string contents(const fs::path& file) {
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

TEST_F(DictationsRecovery, aSpooledDictationBecomesAVoiceNoteMarkedRecovered) {
    const auto home = folder / "home";
    InstalledModel::installBytes(dogModel(), *ModelRegistry::find("whisper-base.en"), home / ".local" / "share");

    // Two seconds of sound, dated an hour ago, where the spool keeps what was not pasted.
    const auto support = home / ".local" / "share" / "tovrin";
    const auto spoolFolder = support / "dictation-spool";
    const auto spokenAt = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now() - 1h);
    fs::path spooled;
    {
        auto spool = AudioSpool::create(spoolFolder, spokenAt);
        ASSERT_TRUE(spool);
        spool->append(whisper::test::toneSamples(2.0));
        spool->flush();
        spooled = spool->url();
    }
    ASSERT_EQ(AudioSpool::leftovers(spoolFolder), std::vector<fs::path>{spooled});

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    EXPECT_TRUE(daemon.waitForError("recovery: 1 dictation(s) left on disk")) << daemon.error();
    ASSERT_TRUE(daemon.waitForError("recovery: saved to My dictations \u00B7 2.0s audio", 60s)) << daemon.error();
    EXPECT_TRUE(daemon.waitForError(" chars \u00B7 voice note")) << daemon.error();

    // Nothing is left to recover a second time.
    EXPECT_TRUE(AudioSpool::leftovers(spoolFolder).empty());
    for (const auto& left : fs::directory_iterator(spoolFolder))
        ADD_FAILURE() << "left in the spool: " << left.path().filename();

    const RecordingLibrary library{home / "Videos" / "Tovrin"};
    const auto recordings = library.all();
    ASSERT_EQ(recordings.size(), 1u);
    const RecordingInfo& note = recordings.front();
    EXPECT_EQ(note.kind, RecordingInfo::Kind::voiceNote);
    EXPECT_NE(contents(library.file(note.id, "transcript.md")).find("dog"), std::string::npos);

    const DictationHistory history(support / "dictations.json", support / "dictation-audio",
                                   [] { return HistoryRetention::forever; });
    // The entry is written on the history's own thread, just after the note is saved.
    std::vector<DictationHistory::Entry> entries;
    for (int tries = 0; tries < 100 && (entries = history.load()).empty(); ++tries) std::this_thread::sleep_for(100ms);
    ASSERT_EQ(entries.size(), 1u) << contents(support / "dictations.json");
    EXPECT_EQ(entries[0].reason, SaveReason::recovered);
    EXPECT_EQ(entries[0].kept, FinishedDictation::Kept::voiceNote);
    EXPECT_EQ(entries[0].noteID, note.id);
    EXPECT_EQ(entries[0].date, spokenAt) << "the entry keeps the day it was spoken";
    EXPECT_NE(entries[0].text.find("dog"), std::string::npos) << entries[0].text;

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();

    // The next start finds nothing more to recover.
    BackgroundProcess again(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(again.waitForError("· ^C to quit")) << again.error();
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(20s), 0) << again.error();
    EXPECT_EQ(again.error().find("recovery: "), std::string::npos) << again.error();
    EXPECT_EQ(library.all().size(), 1u);
}

} // namespace
} // namespace tovrin
