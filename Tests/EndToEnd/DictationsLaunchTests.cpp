// What an encoding cut short by a kill leaves behind, as the next start of the tray
// application finds it: the staged files of a voice note's audio and of a history entry's.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Support/BackgroundProcess.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using DictationsLaunch = TrayDaemonTest;

void writeBytes(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << bytes;
}

TEST_F(DictationsLaunch, theNextStartSettlesWhatAKilledEncodingLeft) {
    const auto home = folder / "home";
    const RecordingLibrary library{home / "Videos" / "Tovrin"};
    fs::create_directories(library.root);

    // A voice note whose audio was being encoded: its record names no audio yet.
    RecordingInfo note = library.create(std::chrono::system_clock::now() - 1h, RecordingInfo::Kind::voiceNote);
    note.transcript = RecordingInfo::Stage::done;
    note.videoFile = "";
    library.save(note);
    writeBytes(library.file(note.id, "transcript.md"), "# Transcript\n\nCall the garage\n");
    const auto audioName = RecordingInfo::defaultMediaName(note.createdAt, RecordingInfo::Kind::voiceNote);
    const auto staged = library.file(note.id, ".encoding-" + audioName);
    writeBytes(staged, "half an encoding");

    // A pasted dictation whose kept audio was being encoded.
    const auto audioFolder = home / ".local/share/tovrin/dictation-audio";
    writeBytes(audioFolder / ".encoding-3F2A.m4a", "half an encoding");
    writeBytes(audioFolder / "kept.m4a", "an earlier entry's audio");

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_FALSE(fs::exists(audioFolder / ".encoding-3F2A.m4a"));
    EXPECT_TRUE(fs::exists(library.file(note.id, "transcript.md")));
    const auto record = library.load(note.id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->videoFile, ""); // nothing half-made is ever named
    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(10s), 0) << daemon.error();
}

} // namespace
} // namespace tovrin
