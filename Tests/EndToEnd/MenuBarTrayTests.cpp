// The status menu as a tray host reads it over D-Bus: `tovrin` under the test session's X
// server and bus, with a fake tray host, a small model in place of the downloaded one, and
// HOME in a test folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <thread>

#include "EndToEnd/FakeStatusNotifierWatcher.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using Labels = std::vector<std::string>;

// Polls `read` until it gives `expected` or time runs out; returns the last value.
std::string waitForText(const std::function<std::string()>& read, const std::function<bool(const std::string&)>& done,
                        std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string value = read();
    while (!done(value) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
        value = read();
    }
    return value;
}

class MenuBarTray : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the X server and session bus of scripts/test-env";
        environment = ChildProcess::homeIn(folder.path());
        environment["TOVRIN_MODELHUB_URL"] = "http://127.0.0.1:9/";
        environment["QT_QPA_PLATFORM"] = "xcb";
        const auto bytes = whisper::writeModelFile(whisper::test::tinyModel());
        InstalledModel::installBytes(bytes, *ModelRegistry::find("whisper-base.en"),
                                     folder / "home" / ".local" / "share");
    }

    TemporaryFolder folder;
    ChildProcess::Environment environment;
};

TEST_F(MenuBarTray, theMenuReadOverDBusListsItsRowsAndRunsThem) {
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold")) << daemon.error();
    ASSERT_TRUE(watcher.waitForItem(10s)) << "the tray item did not register";
    const std::string tray = watcher.items().front();

    EXPECT_EQ(waitForText([&] { return FakeStatusNotifierWatcher::toolTip(tray); },
                          [](const std::string& text) { return text == "Tovrin"; }),
              "Tovrin");

    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    Labels labels = FakeStatusNotifierWatcher::menuLabels(tray);
    ASSERT_EQ(labels.size(), 11u) << ::testing::PrintToString(labels);
    EXPECT_EQ(labels[4].rfind("Audio — ", 0), 0u) << labels[4] << ": the microphone and computer audio";
    labels[4] = "Audio";
    EXPECT_EQ(labels, (Labels{"Record Screen", "Record App or Window…", "Record Audio",
                              "Dictate — Hold right Ctrl, or press twice", "Audio", "Open Tovrin", "Settings…", "Team…",
                              "Send Feedback…", "Tovrin dev", "Quit Tovrin"}));

    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Settings…"));
    EXPECT_TRUE(daemon.waitForError("the settings window is not part of this build")) << daemon.error();

    if (std::getenv("TOVRIN_TEST_PULSE")) {
        ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Record Screen"));
        ASSERT_TRUE(daemon.waitForError("recording: started ")) << daemon.error();
        const std::string recording = waitForText([&] { return FakeStatusNotifierWatcher::toolTip(tray); },
                                                  [](const std::string& text) { return text != "Tovrin"; });
        EXPECT_EQ(recording.rfind("Tovrin, Recording 0:0", 0), 0u) << recording;
        std::this_thread::sleep_for(1500ms); // a recording with something in it

        ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
        const Labels during = FakeStatusNotifierWatcher::menuLabels(tray);
        ASSERT_FALSE(during.empty());
        EXPECT_EQ(during.front().rfind("Stop Recording — Full screen · ", 0), 0u) << during.front();
        ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Stop Recording"));
        EXPECT_TRUE(daemon.waitForError("recording: saved ")) << daemon.error();
        const std::string after = waitForText([&] { return FakeStatusNotifierWatcher::toolTip(tray); },
                                              [](const std::string& text) { return text.find("Recording") == std::string::npos; });
        EXPECT_EQ(after.find("Recording"), std::string::npos) << after;
    }

    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Quit Tovrin"));
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

} // namespace
} // namespace tovrin
