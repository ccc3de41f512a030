#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/PrivateDisplay.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"

namespace tovrin {

// The tray daemon with one of the user's recordings opened in its recordings window, which
// the test reads through the accessibility bus. Skips without the bus of scripts/test-env.
class OpenedRecordingTest : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("TOVRIN_TEST_ATSPI"))
            GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        environment["TOVRIN_DESIGN_HOOKS"] = "1"; // the window opens without an account
    }

    RecordingLibrary library() const { return {folder / "home" / "Videos" / "Tovrin"}; }

    // Saves `info` in the library, an hour old with its transcript done, and gives its folder.
    std::filesystem::path save(RecordingInfo info) {
        info.createdAt = std::chrono::system_clock::now() - std::chrono::hours(1);
        info.transcript = RecordingInfo::Stage::done;
        const std::filesystem::path recording = library().root / info.id;
        std::filesystem::create_directories(recording);
        library().save(info);
        return recording;
    }

    // Saves "Export review", a two-minute screen recording of 320x180 with a tone, whose notes
    // are `notes` and transcript `transcript`; its video is made by ffmpeg, so it plays.
    void saveReview(const std::string& notes, const std::string& transcript) {
        RecordingInfo review;
        review.id = "2025-01-02 10.00.00";
        review.duration = 120;
        review.width = 320;
        review.height = 180;
        review.title = "Export review";
        review.videoFile = "talk.mp4";
        review.summary = RecordingInfo::Stage::done;
        const auto recording = save(review);
        std::ofstream(recording / "summary.md") << notes;
        std::ofstream(recording / "transcript.md") << transcript;
        const auto made = ChildProcess::run("/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                                                "testsrc=size=320x180:rate=30:duration=120", "-f",
                                                                "lavfi", "-i", "sine=frequency=440:duration=120",
                                                                "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                                                "-shortest", (recording / review.videoFile).string()});
        ASSERT_EQ(made.exitCode, 0) << made.error;
    }

    // Starts the daemon, shows its recordings window and opens the recording whose id, as a
    // link writes it, is `linkID`. Null when the daemon did not start.
    std::unique_ptr<BackgroundProcess> open(const std::string& linkID) {
        using namespace std::chrono_literals;
        auto daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                          environment, folder.path());
        if (!daemon->waitForError("· ^C to quit")) {
            ADD_FAILURE() << daemon->error();
            return nullptr;
        }
        for (const std::string& link :
             {std::string("tovrin://recordings/snapshot"), "tovrin://recordings/open?id=" + linkID}) {
            const auto sent = ChildProcess::run(TOVRIN_EXECUTABLE, {link}, environment, 20s);
            EXPECT_EQ(sent.exitCode, 0) << link << ": " << sent.error;
        }
        return daemon;
    }

    static void stop(BackgroundProcess& daemon) {
        daemon.signal(SIGTERM);
        EXPECT_EQ(daemon.wait(std::chrono::seconds(20)), 0) << daemon.error();
    }
};

// The same on a screen of the test's own, 1280x720 under openbox, so that the keys it sends
// reach only its window. Skips without Xvfb, openbox or the X test extension.
class OpenedRecordingOnItsOwnScreenTest : public OpenedRecordingTest {
protected:
    void SetUp() override {
        OpenedRecordingTest::SetUp();
        if (IsSkipped()) return;
        if (const auto why = DictationDesktop::missing(true)) GTEST_SKIP() << *why;
        // A screen and a window manager of the test's own: its keys reach only its window.
        m_display.emplace(1280, 720, folder / "xvfb");
        if (const auto& missing = m_display->missing()) GTEST_SKIP() << *missing;
        ASSERT_FALSE(m_display->name().empty()) << "Xvfb did not start: " << m_display->error();
        std::filesystem::create_directories(folder / "openbox");
        m_openbox.emplace(folder / "openbox", m_display->name());
        if (const auto& missing = m_openbox->missing()) GTEST_SKIP() << *missing;
        environment["DISPLAY"] = m_display->name();
    }

    std::optional<PrivateDisplay> m_display;
    std::optional<ScopedOpenbox> m_openbox;
};

} // namespace tovrin
