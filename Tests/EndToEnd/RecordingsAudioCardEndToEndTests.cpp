// The audio card of an audio recording in the running tray application's recordings window,
// read and moved through the accessibility bus as a screen reader does.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <cstdlib>
#include <fstream>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

class RecordingsAudioCardEndToEnd : public TrayDaemonTest {
protected:
    RecordingLibrary library() const { return {folder / "home" / "Videos" / "Tovrin"}; }
};

TEST_F(RecordingsAudioCardEndToEnd, aScreenReaderReadsTheWaveformsPositionAndSetsIt) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    environment["TOVRIN_DESIGN_HOOKS"] = "1"; // the window opens without an account
    RecordingInfo audio;
    audio.id = "2025-01-02 10.00.00";
    audio.kind = RecordingInfo::Kind::audio;
    audio.createdAt = std::chrono::system_clock::now() - 1h;
    audio.duration = 20;
    audio.title = "Standup";
    audio.videoFile = "standup.m4a";
    audio.transcript = RecordingInfo::Stage::done;
    std::filesystem::create_directories(library().root / audio.id);
    library().save(audio);
    std::ofstream(library().root / audio.id / "transcript.md") << "# Transcript\n\nNothing to add today\n";
    const auto made = ChildProcess::run("/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                                            "sine=frequency=440:duration=20", "-c:a", "aac",
                                                            (library().root / audio.id / audio.videoFile).string()});
    ASSERT_EQ(made.exitCode, 0) << made.error;

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    const auto shown = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings/snapshot"}, environment, 20s);
    ASSERT_EQ(shown.exitCode, 0) << shown.error;
    const auto opened = ChildProcess::run(
        TOVRIN_EXECUTABLE, {"tovrin://recordings/open?id=2025-01-02%2010.00.00"}, environment, 20s);
    ASSERT_EQ(opened.exitCode, 0) << opened.error;

    AtspiAccessible* waveform = nullptr;
    waitFor([&] { return (waveform = findOnDesktop(ATSPI_ROLE_SLIDER, "Waveform")) != nullptr; }, 10s);
    ASSERT_TRUE(waveform) << "no slider named Waveform\n" << describeDesktop();
    AtspiValue* value = atspi_accessible_get_value_iface(waveform);
    ASSERT_TRUE(value) << "the waveform offers no value";
    const auto read = [&](double (*get)(AtspiValue*, GError**)) {
        GError* error = nullptr;
        const double got = get(value, &error);
        EXPECT_EQ(error, nullptr) << (error ? error->message : "");
        if (error) g_error_free(error);
        return got;
    };
    EXPECT_EQ(read(atspi_value_get_minimum_value), 0);
    EXPECT_EQ(read(atspi_value_get_maximum_value), 20);
    EXPECT_EQ(read(atspi_value_get_minimum_increment), 5);
    EXPECT_EQ(read(atspi_value_get_current_value), 1) << "the card starts at the poster time";

    // Setting the value moves the player there without playing: the play button names the place.
    GError* error = nullptr;
    EXPECT_TRUE(atspi_value_set_current_value(value, 12.5, &error));
    if (error) g_error_free(error);
    EXPECT_TRUE(waitFor([&] { return read(atspi_value_get_current_value) == 12.5; }, 5s));
    AtspiAccessible* play = nullptr;
    waitFor([&] { return (play = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Play, 0:12")) != nullptr; }, 5s);
    EXPECT_TRUE(play) << "the play button does not say the new place\n" << describeDesktop();
    error = nullptr;
    EXPECT_TRUE(atspi_value_set_current_value(value, 90, &error)) << "a value past the end";
    if (error) g_error_free(error);
    EXPECT_TRUE(waitFor([&] { return read(atspi_value_get_current_value) == 20; }, 5s)) << "is kept to the audio";

    if (play) g_object_unref(play);
    g_object_unref(value);
    g_object_unref(waveform);
    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

} // namespace
} // namespace tovrin
