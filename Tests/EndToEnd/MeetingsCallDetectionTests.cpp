#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <thread>

#include "EndToEnd/CaptureSupport.hpp"
#include "Platform/Linux/PulseAudioSource.hpp"
#include "Platform/Linux/PulseConnection.hpp"
#include "OrvelCore/Meetings/CallWatcher.hpp"
#include "Platform/Linux/PulseMicrophoneUsers.hpp"
#include "Platform/Linux/X11ScreenSource.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
namespace ct = capturetest;

// Waits in real time until the sound server's recording clients give `wanted`.
bool becomes(PulseMicrophoneUsers& users, const std::function<bool(const std::set<std::string>&)>& wanted) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (wanted(users.current())) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(MeetingsCallDetection, aRecordingClientNamedAsACallApplicationUsesTheMicrophone) {
    if (const auto missing = ct::missingSound()) GTEST_SKIP() << *missing;
    TemporaryFolder folder;
    ct::PrivateSoundDevices sound("tovrin_call_detection");
    ManualMainQueue queue;
    PulseConnection connection;
    PulseMicrophoneUsers users(connection, queue);
    int changes = 0;
    users.start([&] { ++changes; });
    ASSERT_FALSE(users.current().contains("us.zoom.xos"));

    // Our own stream on the microphone, and a call application recording an output's monitor.
    std::filesystem::create_directories(folder / "monitor");
    std::filesystem::create_directories(folder / "call");
    PulseAudioSource audio(connection);
    auto own = audio.open({.deviceUID = sound.microphone(), .format = {16000, 1}, .streamName = "Tovrin"}, {});
    BackgroundProcess monitor("/usr/bin/parecord",
                              {"--client-name=discord", "--device=" + sound.monitor(), "--file-format=wav",
                               (folder / "monitor.wav").string()},
                              {}, folder / "monitor");
    BackgroundProcess call("/usr/bin/parecord",
                           {"--client-name=zoom", "--device=" + sound.microphone(), "--file-format=wav",
                            (folder / "call.wav").string()},
                           {}, folder / "call");

    ASSERT_TRUE(becomes(users, [](const auto& set) { return set.contains("us.zoom.xos"); }))
        << "the parecord named zoom is a call application using the microphone";
    const auto now = users.current();
    EXPECT_FALSE(now.contains("com.hnc.Discord")) << "a monitor of an output is no microphone";
    EXPECT_FALSE(now.contains("EndToEndTests")) << "our own stream is left out";
    EXPECT_EQ(now.size(), 1u);
    // The streams were heard of as they came, with virtual time standing still.
    queue.runUntil([&] { return changes > 0; });
    EXPECT_GT(changes, 0);

    const int before = changes;
    call.signal(SIGTERM);
    call.wait();
    queue.runUntil([&] { return changes > before; });
    EXPECT_GT(changes, before) << "and the end of one";
    EXPECT_TRUE(becomes(users, [](const auto& set) { return !set.contains("us.zoom.xos"); }));
}

// A window of a call application, on the test's own connection to the display.
class CallWindow {
public:
    CallWindow(const std::string& title, std::string_view windowClass) {
        m_connection = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const std::uint32_t values[] = {screen->white_pixel};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 60, 40, 640, 400, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(title.size()), title.data());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(windowClass.size()), windowClass.data());
        xcb_map_window(m_connection, m_window);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~CallWindow() {
        xcb_destroy_window(m_connection, m_window);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        xcb_disconnect(m_connection);
    }
    xcb_window_t id() const { return m_window; }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
};

TEST(MeetingsCallDetection, aZoomMeetingWindowOnScreenIsOfferedAndIsTheWindowToRecord) {
    if (const auto missing = ct::missingDisplayAndSound()) GTEST_SKIP() << *missing;
    ManualMainQueue queue;
    PulseConnection connection;
    PulseMicrophoneUsers users(connection, queue);
    X11ScreenSource screens;
    LogCapture log;
    CallWatcher watcher(queue, queue, users, screens);
    std::vector<LiveCall> offers;
    watcher.onOffer = [&](const LiveCall& call) { offers.push_back(call); };
    const auto settle = [&] { queue.runUntil([&] { return !watcher.isScanning(); }); };

    const CallWindow window("Zoom Meeting", std::string_view("zoom\0zoom\0", 10));
    watcher.start();
    settle();
    EXPECT_TRUE(log.contains("call: Zoom (us.zoom.xos) is using the mic, offering in 3.0s"))
        << "a call window counts without the microphone";
    queue.advanceBy(3s);
    settle();
    ASSERT_EQ(offers, (std::vector<LiveCall>{{"us.zoom.xos", "Zoom"}}));

    std::optional<std::optional<CallWatcher::CallWindow>> found;
    watcher.captureFilter("us.zoom.xos", [&](std::optional<CallWatcher::CallWindow> each) { found = each; });
    queue.runUntil([&] { return found.has_value(); });
    ASSERT_TRUE(*found);
    EXPECT_EQ((*found)->window.id, window.id());
    EXPECT_EQ((*found)->window.title, "Zoom Meeting");
}

TEST(MeetingsCallDetection, aBrowserRecordingWithAMeetWindowIsAGoogleMeetCall) {
    if (const auto missing = ct::missingDisplayAndSound()) GTEST_SKIP() << *missing;
    TemporaryFolder folder;
    ct::PrivateSoundDevices sound("tovrin_meet_detection");
    ManualMainQueue queue;
    PulseConnection connection;
    PulseMicrophoneUsers users(connection, queue);
    X11ScreenSource screens;
    LogCapture log;
    CallWatcher watcher(queue, queue, users, screens);
    std::vector<LiveCall> offers;
    watcher.onOffer = [&](const LiveCall& call) { offers.push_back(call); };

    const CallWindow window("Meet - abc-defg-hij - Google Chrome",
                            std::string_view("google-chrome\0Google-chrome\0", 28));
    BackgroundProcess browser("/usr/bin/parecord",
                              {"--client-name=chrome", "--device=" + sound.microphone(), "--file-format=wav",
                               (folder / "meet.wav").string()},
                              {}, folder.path());
    ASSERT_TRUE(becomes(users, [](const auto& set) { return set.contains("com.google.Chrome"); }));
    watcher.start();
    queue.runUntil([&] { return !watcher.isScanning(); });
    queue.advanceBy(3s);
    queue.runUntil([&] { return !watcher.isScanning(); });
    EXPECT_EQ(offers, (std::vector<LiveCall>{{"com.google.Chrome", "Google Meet"}}));
    browser.signal(SIGTERM);
    browser.wait();
}

} // namespace
} // namespace tovrin
