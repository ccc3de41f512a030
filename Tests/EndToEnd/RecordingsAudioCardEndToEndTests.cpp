// The audio card of an audio recording in the running tray application's recordings window,
// read and moved through the accessibility bus as a screen reader does.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <cstdlib>
#include <fstream>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/OpenedRecordingFixture.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

using RecordingsAudioCardEndToEnd = OpenedRecordingTest;

TEST_F(RecordingsAudioCardEndToEnd, aScreenReaderReadsTheWaveformsPositionAndSetsIt) {
    RecordingInfo audio;
    audio.id = "2025-01-02 10.00.00";
    audio.kind = RecordingInfo::Kind::audio;
    audio.duration = 20;
    audio.title = "Standup";
    audio.videoFile = "standup.m4a";
    const auto recording = save(audio);
    std::ofstream(recording / "transcript.md") << "# Transcript\n\nNothing to add today\n";
    const auto made = ChildProcess::run("/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                                            "sine=frequency=440:duration=20", "-c:a", "aac",
                                                            (recording / audio.videoFile).string()});
    ASSERT_EQ(made.exitCode, 0) << made.error;
    const auto daemon = open("2025-01-02%2010.00.00");
    ASSERT_TRUE(daemon);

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
    // Kept to the audio: the end, where the still picture then moves a tenth of a second back.
    EXPECT_TRUE(waitFor([&] { return read(atspi_value_get_current_value) >= 19.9 - 1e-9; }, 5s));
    EXPECT_LE(read(atspi_value_get_current_value), 20);

    if (play) g_object_unref(play);
    g_object_unref(value);
    g_object_unref(waveform);
    stop(*daemon);
}

} // namespace
} // namespace tovrin
