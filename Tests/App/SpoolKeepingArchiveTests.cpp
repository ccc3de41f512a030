#include "OrvelCore/App/SpoolKeepingArchive.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Capture/AudioSpool.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Kept = FinishedDictation::Kept;

// A dictation that was to be saved rather than pasted keeps its audio in the spool folder,
// where the leftovers of a later launch are looked for; the others leave nothing behind.
TEST(SpoolKeepingArchiveTests, keepsTheAudioOfWhatWasToBeSaved) {
    struct Case {
        const char* name;
        Kept kept;
        std::optional<SaveReason> reason;
        std::vector<float> samples;
        bool audioKept;
    };
    const std::vector<Case> cases{
        {"pasted", Kept::pasted, std::nullopt, {0.1f, 0.2f}, false},
        {"copied after the focus moved", Kept::copied, std::nullopt, {0.1f, 0.2f}, false},
        {"password field", Kept::voiceNote, SaveReason::secureField, {0.1f, -0.2f, 0.3f}, true},
        {"screen locked", Kept::voiceNote, SaveReason::screenLocked, {0.5f}, true},
        {"microphone lost", Kept::voiceNote, SaveReason::deviceLost, {0.25f, 0.75f}, true},
        {"nothing focused", Kept::voiceNote, std::nullopt, {0.4f}, true},
        {"no audio at all", Kept::voiceNote, SaveReason::asleep, {}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        const auto spoolFolder = folder / "dictation-spool";
        LogCapture log;
        SpoolKeepingArchive archive(spoolFolder);
        const auto note = archive.keep(FinishedDictation{.text = "words",
                                                         .samples = row.samples,
                                                         .date = std::chrono::system_clock::now(),
                                                         .kept = row.kept,
                                                         .app = std::nullopt,
                                                         .reason = row.reason});
        EXPECT_EQ(note, std::nullopt); // no voice note exists to name
        const auto leftovers = AudioSpool::leftovers(spoolFolder);
        if (!row.audioKept) {
            EXPECT_TRUE(leftovers.empty());
            EXPECT_TRUE(log.lines().empty());
            continue;
        }
        ASSERT_EQ(leftovers.size(), 1u);
        EXPECT_EQ(AudioSpool::samples(leftovers.front()), row.samples);
        EXPECT_TRUE(log.contains("dictation audio kept as " + leftovers.front().filename().string()));
    }
}

} // namespace
} // namespace tovrin
