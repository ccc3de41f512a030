#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "EndToEnd/CaptureSupport.hpp"
#include "EndToEnd/LinuxCapture.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "OrvelCore/Recording/RecordingSources.hpp"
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

// A window of a call application, on the test's own connection to the display. Under a window
// manager the map is only a request that the manager carries out later, so the window is ready
// once it is viewable and, under a manager, has the WM_STATE that tells it is managed.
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
        sync();
        const bool managed = windowManagerRuns(m_connection);
        for (int attempt = 0; attempt < 200 && !m_ready; ++attempt) {
            m_ready = viewable() && (!managed || !property32(m_connection, m_window, "WM_STATE").empty());
            if (!m_ready) std::this_thread::sleep_for(25ms);
        }
    }
    ~CallWindow() {
        xcb_destroy_window(m_connection, m_window);
        sync();
        xcb_disconnect(m_connection);
    }
    CallWindow(const CallWindow&) = delete;
    CallWindow& operator=(const CallWindow&) = delete;

    xcb_window_t id() const { return m_window; }
    bool ready() const { return m_ready; }
    // Whether the window manager lists the window among its clients.
    bool listedByTheManager() const {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const auto clients = property32(m_connection, root, "_NET_CLIENT_LIST_STACKING");
        return std::find(clients.begin(), clients.end(), m_window) != clients.end();
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }
    bool viewable() {
        auto* attributes =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_window), nullptr);
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return shown;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    bool m_ready = false;
};

// The tests of call windows run on the bare display and again under a window manager, which
// lists its clients itself and puts each in a frame of its own.
enum class WindowManager { none, openbox };

class MeetingsCallWindows : public testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override {
        if (const auto missing = ct::missingDisplayAndSound()) GTEST_SKIP() << *missing;
        if (GetParam() == WindowManager::openbox) {
            m_manager.emplace(m_managerFolder.path());
            if (const auto& missing = m_manager->missing()) GTEST_SKIP() << *missing;
        }
    }

private:
    TemporaryFolder m_managerFolder;
    std::optional<ScopedOpenbox> m_manager;
};

INSTANTIATE_TEST_SUITE_P(, MeetingsCallWindows, testing::Values(WindowManager::none, WindowManager::openbox),
                         [](const testing::TestParamInfo<WindowManager>& each) {
                             return each.param == WindowManager::none ? "bareDisplay" : "underOpenbox";
                         });

TEST_P(MeetingsCallWindows, aZoomMeetingWindowOnScreenIsOfferedAndIsTheWindowToRecord) {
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
    ASSERT_TRUE(window.ready()) << "the window was never shown";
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

TEST_P(MeetingsCallWindows, aBrowserRecordingWithAMeetWindowIsAGoogleMeetCall) {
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
    ASSERT_TRUE(window.ready()) << "the window was never shown";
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

TEST_P(MeetingsCallWindows, takingTheOfferOfAZoomWindowRecordsItsDisplayWithTheApplication) {
    TemporaryFolder folder;
    ct::LinuxCapture capture;
    PulseMicrophoneUsers users(capture.connection, capture.queue);
    LogCapture log;
    CallWatcher watcher(capture.queue, capture.queue, users, capture.screens);
    std::vector<LiveCall> offers;
    watcher.onOffer = [&](const LiveCall& call) { offers.push_back(call); };
    const auto settle = [&] { capture.queue.runUntil([&] { return !watcher.isScanning(); }); };

    const CallWindow window("Zoom Meeting", std::string_view("zoom\0zoom\0", 10));
    ASSERT_TRUE(window.ready()) << "the window was never shown";
    if (GetParam() == WindowManager::openbox) {
        ASSERT_TRUE(window.listedByTheManager()) << "so the windows are read from the manager's list";
    }
    watcher.start();
    settle();
    capture.queue.advanceBy(3s);
    settle();
    ASSERT_EQ(offers, (std::vector<LiveCall>{{"us.zoom.xos", "Zoom"}}));

    std::optional<std::optional<CallWatcher::CallWindow>> found;
    watcher.captureFilter("us.zoom.xos", [&](std::optional<CallWatcher::CallWindow> each) { found = each; });
    capture.queue.runUntil([&] { return found.has_value(); });
    ASSERT_TRUE(*found) << "the offered call has no window to record";
    EXPECT_EQ((*found)->window.id, window.id());
    // A window manager may place the window elsewhere, but keeps its size.
    EXPECT_EQ((*found)->window.frame.width, 640);
    EXPECT_EQ((*found)->window.frame.height, 400);

    const auto chosen = RecordingSources::windowFilter((*found)->window, (*found)->content);
    EXPECT_EQ(chosen.filter.style, CaptureFilter::Style::display) << "a call application is recorded on its display";
    ASSERT_TRUE(chosen.filter.display);
    EXPECT_EQ(chosen.filter.display->frame, (ScreenRect{0, 0, 1280, 800}));
    ASSERT_EQ(chosen.filter.includedApplications.size(), 1u);
    EXPECT_EQ(chosen.filter.includedApplications.front().applicationID, "zoom");
    EXPECT_EQ(chosen.application, (*found)->window.application);
    EXPECT_EQ(chosen.window, window.id());

    ScreenRecorder recorder(capture.services());
    ScreenRecorder::Options options;
    options.filter = chosen.filter;
    options.microphone = false;
    const auto file = folder / "call.mp4";
    capture.start(recorder, file, options);
    std::this_thread::sleep_for(1500ms);
    const auto summary = capture.finish(recorder);
    EXPECT_EQ(summary.width, 1280);
    EXPECT_EQ(summary.height, 800);
    EXPECT_GT(summary.videoFrames, 10);

    const auto probed = ct::probe(file);
    ASSERT_TRUE(probed) << "ffprobe cannot read the recording of the call";
    EXPECT_EQ((*probed)["streams"][0]["codec_name"], "h264");
    EXPECT_EQ((*probed)["streams"][0]["width"], 1280);
    EXPECT_EQ((*probed)["streams"][0]["height"], 800);
}

// The root window's properties as a window manager that was killed leaves them: its check
// names a window that is gone and its client list names the windows it had. Removed again
// when the object goes.
class PropertiesOfADeadWindowManager {
public:
    PropertiesOfADeadWindowManager() {
        m_connection = xcb_connect(nullptr, nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_window_t gone = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, gone, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_destroy_window(m_connection, gone);
        for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"}) {
            auto* reply = xcb_intern_atom_reply(
                m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                nullptr);
            m_properties.push_back(reply->atom);
            std::free(reply);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, m_properties.back(), XCB_ATOM_WINDOW,
                                32, 1, &gone);
        }
        sync();
    }
    ~PropertiesOfADeadWindowManager() {
        for (const xcb_atom_t property : m_properties)
            xcb_delete_property(m_connection, m_root, property);
        sync();
        xcb_disconnect(m_connection);
    }
    PropertiesOfADeadWindowManager(const PropertiesOfADeadWindowManager&) = delete;
    PropertiesOfADeadWindowManager& operator=(const PropertiesOfADeadWindowManager&) = delete;

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::vector<xcb_atom_t> m_properties;
};

TEST(MeetingsCallDetection, aCallWindowOpenedAfterTheWindowManagerDiedIsStillListed) {
    if (const auto missing = ct::missingDisplayAndSound()) GTEST_SKIP() << *missing;
    const PropertiesOfADeadWindowManager leftBehind;
    const CallWindow window("Zoom Meeting", std::string_view("zoom\0zoom\0", 10));
    ASSERT_TRUE(window.ready()) << "the window was never shown";
    X11ScreenSource screens;
    const auto content = screens.shareableContent(WindowScope::onScreenOnly);
    EXPECT_TRUE(std::any_of(content.windows.begin(), content.windows.end(),
                            [&](const WindowInfo& each) { return each.id == window.id(); }))
        << "the stale client list of a window manager that ended hides the windows opened since";
}

} // namespace
} // namespace tovrin
