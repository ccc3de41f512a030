#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <cstring>
#include <thread>

#include "EndToEnd/CaptureSupport.hpp"
#include "EndToEnd/LinuxCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
namespace ct = capturetest;

using ct::LinuxCapture;

double streamSeconds(const Json& probed) {
    return std::stod(probed["format"]["duration"].get<std::string>());
}

TEST(CaptureScreenRecording, recordsTheScreenWithTheMicrophoneFirstAndTheSystemAudioSecond) {
    if (const auto missing = ct::missingDisplayAndSound()) GTEST_SKIP() << *missing;
    TemporaryFolder folder;
    const ct::Speech voice = ct::speak("my own voice comes first", folder / "voice.wav");
    const ct::Speech call =
        ct::speak("the other side of the call is speaking now, quite a bit longer", folder / "call.wav");
    ct::PrivateSoundDevices microphone("tovrin_screen_microphone");
    ct::PrivateSoundDevices speakers("tovrin_screen_speakers");

    LinuxCapture capture(speakers.monitor());
    ScreenRecorder recorder(capture.services());
    std::atomic<int> frames = 0;
    recorder.onFrame = [&](const VideoFrame&, double) { ++frames; };
    ScreenRecorder::Options options;
    options.microphoneID = microphone.microphone();
    options.systemAudio = true;
    options.framesPerSecond = 30;
    options.maxDimension = 1920;
    const auto file = folder / "recording.mp4";
    const auto started = std::chrono::steady_clock::now();
    capture.start(recorder, file, options);

    std::thread callAudio([&] { speakers.play(call.file); });
    std::this_thread::sleep_for(500ms);
    microphone.play(voice.file);
    callAudio.join();
    std::this_thread::sleep_until(started + 5s);
    const auto flow = recorder.flow(capture.clock.uptime());
    EXPECT_GT(flow.videoFrames, 100);
    const auto summary = capture.finish(recorder);

    EXPECT_EQ(summary.width, 1280);
    EXPECT_EQ(summary.height, 800);
    EXPECT_NEAR(summary.duration, 5.0, 0.5);
    EXPECT_GT(summary.videoFrames, 120);
    EXPECT_LT(summary.droppedFrames, 15);
    EXPECT_GE(frames, summary.videoFrames);
    EXPECT_GT(summary.microphoneBuffers, 100);
    EXPECT_GT(summary.systemAudioBuffers, 100);

    const auto probed = ct::probe(file);
    ASSERT_TRUE(probed) << "ffprobe cannot read the recording";
    const Json& streams = (*probed)["streams"];
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[0]["codec_name"], "h264");
    EXPECT_EQ(streams[0]["width"], 1280);
    EXPECT_EQ(streams[0]["height"], 800);
    EXPECT_EQ(streams[1]["codec_name"], "aac");
    EXPECT_EQ(streams[1]["channels"], 1);
    EXPECT_EQ(streams[2]["codec_name"], "aac");
    EXPECT_EQ(streams[2]["channels"], 2);
    EXPECT_NEAR(streamSeconds(*probed), 5.0, 0.6);

    const auto voiceEnvelope = ct::envelope(voice.samples, voice.sampleRate);
    const auto callEnvelope = ct::envelope(call.samples, call.sampleRate);
    const auto microphoneTrack = ct::decodeAudio(file, 0);
    const auto systemTrack = ct::decodeAudio(file, 1);
    EXPECT_GT(ct::rms(microphoneTrack), 0.005);
    EXPECT_GT(ct::rms(systemTrack), 0.005);
    const double voiceOnMicrophone = ct::bestCorrelation(ct::envelope(microphoneTrack, 16000), voiceEnvelope);
    const double callOnSystem = ct::bestCorrelation(ct::envelope(systemTrack, 16000), callEnvelope);
    EXPECT_GT(voiceOnMicrophone, 0.8);
    EXPECT_GT(callOnSystem, 0.8);
    EXPECT_GT(voiceOnMicrophone, ct::bestCorrelation(ct::envelope(microphoneTrack, 16000), callEnvelope));

    const auto track = CursorTrack::read(folder.path());
    ASSERT_TRUE(track);
    EXPECT_FALSE(track->samples.empty());
}

// Run only as the child of the test below: records until it is killed.
TEST(CaptureScreenRecording, DISABLED_recordsUntilKilled) {
    const char* target = std::getenv("TOVRIN_KILL_PROBE_FILE");
    if (!target) GTEST_SKIP() << "runs only as the child of the kill probe";
    LinuxCapture capture;
    ScreenRecorder recorder(capture.services());
    ScreenRecorder::Options options;
    options.systemAudio = true;
    capture.start(recorder, target, options);
    std::this_thread::sleep_for(60s);
}

TEST(CaptureScreenRecording, aRecordingKilledHalfWayCanStillBeRead) {
    if (const auto missing = ct::missingDisplayAndSound()) GTEST_SKIP() << *missing;
    TemporaryFolder folder;
    const auto file = folder / "killed.mp4";
    const std::string variable = "TOVRIN_KILL_PROBE_FILE=" + file.string();
    std::vector<std::string> environment{variable};
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> environmentPointers;
    for (auto& entry : environment)
        environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=CaptureScreenRecording.DISABLED_recordsUntilKilled";
    char disabled[] = "--gtest_also_run_disabled_tests";
    char* arguments[] = {program, filter, disabled, nullptr};

    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, program, nullptr, nullptr, arguments, environmentPointers.data()), 0);
    // Long enough for the first two-second fragment and part of the next.
    std::this_thread::sleep_for(3500ms);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the recording process ended by itself";

    const auto probed = ct::probe(file);
    ASSERT_TRUE(probed) << "ffprobe cannot read the file of the killed recording";
    const Json& streams = (*probed)["streams"];
    ASSERT_GE(streams.size(), 2u);
    EXPECT_EQ(streams[0]["codec_name"], "h264");
    EXPECT_GT(streamSeconds(*probed), 1.5);
    const auto decoded = ct::run("ffmpeg -v error -i '" + file.string() + "' -map 0:v -f null - 2>&1");
    EXPECT_EQ(decoded.status, 0) << decoded.output;
}

// A window of the test's own, on its own connection to the display.
class TestWindow {
public:
    explicit TestWindow(const std::string& title) {
        m_connection = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const std::uint32_t values[] = {screen->white_pixel};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 40, 30, 320, 240, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(title.size()), title.data());
        const char windowClass[] = "tovrintest\0TovrinTest";
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof windowClass, windowClass);
        xcb_map_window(m_connection, m_window);
        xcb_aux_sync();
    }
    ~TestWindow() {
        close();
        xcb_disconnect(m_connection);
    }
    void close() {
        if (!m_window) return;
        xcb_destroy_window(m_connection, m_window);
        xcb_aux_sync();
        m_window = 0;
    }
    xcb_window_t id() const { return m_window; }

private:
    void xcb_aux_sync() {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
};

TEST(CaptureScreenRecording, aPickedWindowThatClosesEndsTheRecording) {
    if (const auto missing = ct::missingDisplayAndSound()) GTEST_SKIP() << *missing;
    TemporaryFolder folder;
    TestWindow window("Tovrin Test Window");
    LinuxCapture capture;

    const auto content = capture.screens.shareableContent(WindowScope::onScreenOnly);
    const auto listed = std::find_if(content.windows.begin(), content.windows.end(),
                                     [&](const WindowInfo& info) { return info.id == window.id(); });
    ASSERT_NE(listed, content.windows.end());
    EXPECT_EQ(listed->title, "Tovrin Test Window");
    EXPECT_EQ(listed->application.applicationID, "TovrinTest");
    EXPECT_EQ(listed->frame, (ScreenRect{40, 30, 320, 240}));

    ScreenRecorder recorder(capture.services());
    std::atomic<int> ended = 0;
    recorder.onSourceEnded = [&] { ++ended; };
    CaptureFilter filter;
    filter.style = CaptureFilter::Style::window;
    filter.includedWindows = {*listed};
    filter.picked = true;
    ScreenRecorder::Options options;
    options.filter = filter;
    options.microphone = false;
    const auto file = folder / "window.mp4";
    capture.start(recorder, file, options);
    std::this_thread::sleep_for(1s);

    window.close();
    for (int attempt = 0; attempt < 100 && ended == 0; ++attempt)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ended, 1);
    std::optional<SourceCheck> check;
    recorder.checkSource([&](SourceCheck value) { check = value; });
    capture.queue.runUntil([&] { return check.has_value(); });
    EXPECT_EQ(*check, SourceCheck::gone);
    const auto summary = capture.finish(recorder);
    EXPECT_EQ(summary.width, 320);
    EXPECT_GT(summary.videoFrames, 15);

    const auto probed = ct::probe(file);
    ASSERT_TRUE(probed);
    EXPECT_EQ((*probed)["streams"][0]["width"], 320);
    EXPECT_EQ((*probed)["streams"][0]["height"], 240);
}

} // namespace
} // namespace tovrin
