// The tray application as a user starts it: `tovrin` under the test session's X server and
// session bus (with a tray host where a test starts one), HOME and the XDG folders in a test
// folder and the model hub pointed at a closed local port, so nothing is downloaded.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "EndToEnd/FakeStatusNotifierWatcher.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/SettingsFile/Settings.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Platform/Linux/LinuxDesktopFacilities.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/NamedPipe.hpp"
#include "Support/SpeechFixtures.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/ToolScript.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

class AppDaemonTest : public TrayDaemonTest {
protected:
    // Links may start recordings without the confirmation alert; no live transcription.
    void allowLinkStarts() {
        std::filesystem::create_directories(folder / "home" / ".config" / "tovrin");
        writeFileAtomically(folder / "home" / ".config" / "tovrin" / "settings.json",
                            R"({"recording": {"linksStartWithoutAsking": true, "liveTranscription": "off"}})");
    }

    RecordingLibrary library() const { return {folder / "home" / "Videos" / "Tovrin"}; }

    std::unique_ptr<BackgroundProcess> startDaemon(const std::vector<std::string>& arguments = {"--skip-doctor"}) {
        auto daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, arguments, environment, folder.path());
        EXPECT_TRUE(daemon->waitForError("· ^C to quit")) << daemon->error();
        return daemon;
    }
};

TEST_F(AppDaemonTest, startsInOrderWithItsTrayMenu) {
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    auto daemon = startDaemon();
    const std::string log = daemon->error();
    ASSERT_NE(log.find("model: whisper-base.en · inject: paste · ^C to quit"), std::string::npos) << log;

    ASSERT_TRUE(watcher.waitForItem(10s)) << "the tray icon did not register";
    const std::string tray = watcher.items().front();
    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    const auto labels = FakeStatusNotifierWatcher::menuLabels(tray);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.back(), "Quit Tovrin");

    // Record and Stop from the tray make a recording.
    if (std::getenv("TOVRIN_TEST_PULSE")) {
        ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Record Screen"));
        ASSERT_TRUE(daemon->waitForError("recording: started ")) << daemon->error();
        std::this_thread::sleep_for(1500ms);
        ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
        ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Stop Recording"));
        EXPECT_TRUE(daemon->waitForError("recording: saved ")) << daemon->error();
        EXPECT_EQ(library().all().size(), 1u);
    }

    // The model cannot be fetched from the closed port: the warm-up says so and waits to retry.
    EXPECT_TRUE(daemon->waitForError("warmup failed: ")) << daemon->error();
    EXPECT_TRUE(daemon->waitForError("; retrying in 30s"));

    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(watcher.items().front()));
    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(watcher.items().front(), "Quit Tovrin"));
    EXPECT_EQ(daemon->wait(10s), 0) << daemon->error();
}

// After a start whose model could not be fetched, the doctor no longer promises that the first
// start downloads one: it says what went wrong and where a model file can be put by hand.
TEST_F(AppDaemonTest, theDoctorTellsWhyTheLastStartGotNoModel) {
    auto daemon = startDaemon();
    ASSERT_TRUE(daemon->waitForError("warmup failed: ")) << daemon->error();
    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
    const auto doctor = ChildProcess::run(TOVRIN_EXECUTABLE, {"doctor"}, environment, 60s);
    EXPECT_NE(doctor.output.find("! speech model: none downloaded; the last start could not get one: the model hub"),
              std::string::npos)
        << doctor.output;
    const std::string folderLine = "or put ggml-base.en.bin by hand in " +
                                   (folder / "home/.local/share/tovrin/models/ggerganov/whisper.cpp/openai_whisper-base.en").string();
    EXPECT_NE(doctor.output.find(folderLine), std::string::npos) << doctor.output;
}

TEST_F(AppDaemonTest, aStartWithoutATrayHostSaysHowToReachTheProgram) {
    const std::string line = "no system tray is running: use `tovrin tovrin://record/start` or the command line";
    for (const bool withTray : {false, true}) {
        SCOPED_TRACE(withTray ? "with a tray host" : "without a tray host");
        std::optional<FakeStatusNotifierWatcher> watcher;
        if (withTray) {
            ASSERT_TRUE(watcher.emplace().isServing());
        }
        auto daemon = startDaemon();
        EXPECT_EQ(daemon->error().find(line) != std::string::npos, !withTray) << daemon->error();
        daemon->signal(SIGTERM);
        EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
    }
}

TEST_F(AppDaemonTest, theFirstStartShowsTheWelcomeWindowUntilItIsFinished) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X server of scripts/test-env";
    const auto welcomeWindow = [&]() -> std::string {
        for (int attempt = 0; attempt < 40; ++attempt) {
            const auto found = ChildProcess::run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "Welcome to Tovrin"},
                                                 environment, 5s);
            if (found.exitCode == 0 && !found.output.empty()) return found.output.substr(0, found.output.find('\n'));
            std::this_thread::sleep_for(250ms);
        }
        return {};
    };

    auto daemon = startDaemon();
    const std::string window = welcomeWindow();
    ASSERT_FALSE(window.empty()) << "no first-run window\n" << daemon->error();
    // "Get Started" sits at the bottom right of the 420 × 688 window.
    const auto click = ChildProcess::run(
        "/usr/bin/xdotool", {"mousemove", "--window", window, "329", "650", "click", "1"}, environment, 5s);
    ASSERT_EQ(click.exitCode, 0) << click.error;
    const auto settingsFile = folder / "home" / ".config" / "tovrin" / "settings.json";
    bool completed = false;
    for (int attempt = 0; attempt < 40 && !completed; ++attempt) {
        std::this_thread::sleep_for(250ms);
        const auto text = readFile(settingsFile);
        completed = text && Settings::decode(*text).onboarding.completed; // written atomically
    }
    EXPECT_TRUE(completed) << "the finished walkthrough is not saved";
    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();

    auto again = startDaemon();
    std::this_thread::sleep_for(1500ms);
    const auto search =
        ChildProcess::run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "Welcome to Tovrin"}, environment, 5s);
    EXPECT_TRUE(search.output.empty()) << "a finished walkthrough is not shown again";
    again->signal(SIGTERM);
    EXPECT_EQ(again->wait(20s), 0) << again->error();
}

TEST_F(AppDaemonTest, theDesktopFacilitiesSeeATrayHostOnlyWhileOneServes) {
    LinuxDesktopFacilities facilities;
    EXPECT_FALSE(facilities.trayHost()) << "the test session has no tray host of its own";
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    EXPECT_TRUE(facilities.trayHost());
}

TEST_F(AppDaemonTest, answersAURLFromASecondLaunchAndSavesTheRecordingOnSigterm) {
    if (!std::getenv("TOVRIN_TEST_PULSE")) GTEST_SKIP() << "needs the sound server of scripts/test-env";
    allowLinkStarts();
    auto daemon = startDaemon();
    const auto second = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://record/start"}, environment, 20s);
    EXPECT_EQ(second.exitCode, 0) << second.error;
    EXPECT_TRUE(daemon->waitForError("recording: start from URL")) << daemon->error();
    ASSERT_TRUE(daemon->waitForError("recording: started ")) << daemon->error();

    // Links open only recordings the library lists: the command refuses this one itself, and the
    // running program shows nothing.
    const auto typed = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings/open?id=..%2F..%2Fetc"}, environment, 20s);
    EXPECT_EQ(typed.exitCode, 1) << typed.error;
    EXPECT_NE(typed.error.find("the library lists no such recording"), std::string::npos) << typed.error;

    const auto third = ChildProcess::run(TOVRIN_EXECUTABLE, {"run"}, environment, 20s);
    EXPECT_EQ(third.exitCode, 1);
    EXPECT_NE(third.error.find("Tovrin is already running. Quit it first: Quit Tovrin in its tray menu"),
              std::string::npos)
        << third.error;

    std::this_thread::sleep_for(2s);
    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(30s), 0) << daemon->error();
    EXPECT_NE(daemon->error().find("recording: saved "), std::string::npos) << daemon->error();
    const auto recordings = library().all();
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_FALSE(recordings[0].writing);
    EXPECT_GT(recordings[0].duration, 1.0);
    EXPECT_TRUE(std::filesystem::exists(library().file(recordings[0].id, recordings[0].videoFile)));
}

TEST_F(AppDaemonTest, quitsCleanlyOnSigtermAndOnSigint) {
    auto daemon = startDaemon();
    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
    EXPECT_NE(daemon->error().find("SIGTERM: saving any recording, then quitting"), std::string::npos);

    auto again = startDaemon();
    again->signal(SIGINT);
    EXPECT_EQ(again->wait(20s), 0) << again->error();
    EXPECT_NE(again->error().find("\nshutting down"), std::string::npos);
}

TEST_F(AppDaemonTest, theStartRemovesStagingFilesThatKilledWritesLeftButNotAWriteUnderWay) {
    const auto config = folder / "home" / ".config" / "tovrin";
    std::filesystem::create_directories(config);
    const auto stale = config / ".settings.json.k3x9q0ab.tmp";
    const auto young = config / ".settings.json.zz81mq0c.tmp";
    writeFileAtomically(stale, std::string(4096, 'x'));
    writeFileAtomically(young, "{}");
    std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - 2min);
    auto daemon = startDaemon();
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(young));
    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

// Named pipes where the application reads its settings and a recording's record: it starts,
// refuses both naming them, and quits on SIGTERM, never waiting for a writer.
TEST_F(AppDaemonTest, namedPipesAsSettingsAndAsARecordDoNotHoldTheStartOrTheQuit) {
    std::filesystem::create_directories(folder / "home" / ".config" / "tovrin");
    std::filesystem::create_directories(library().root / "2025-01-02 10.00.00");
    const NamedPipe settings(folder / "home" / ".config" / "tovrin" / "settings.json");
    const NamedPipe record(library().root / "2025-01-02 10.00.00" / "recording.json");
    auto daemon = startDaemon();
    EXPECT_TRUE(daemon->waitForError("recordings: 2025-01-02 10.00.00: recording.json is not a regular file"))
        << daemon->error();
    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
    EXPECT_NE(daemon->error().find("settings.json: filesystem error: not a regular file"), std::string::npos)
        << daemon->error();
    EXPECT_FALSE(settings.releasedAReader()) << "the start waited on settings.json";
    EXPECT_FALSE(record.releasedAReader()) << "the start waited on recording.json";
}

// SIGTERM while the launch's recovery of unfinished recordings is still under way: the
// recovery's thread asks the main thread about each folder, and the main thread stops turning
// as the application quits. The quit must end all the same.
TEST_F(AppDaemonTest, sigtermDuringTheLaunchRecoveryStillQuits) {
    if (!SpeechFixtures::available()) GTEST_SKIP() << "ffmpeg is needed to make media files";
    const auto media = folder / "screen.mp4";
    SpeechFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=15:duration=3", "-c:v", "libx264",
                            "-movflags", "frag_keyframe+empty_moov+default_base_moof", media.string()});
    const timespec old[2] = {{1700000000, 0}, {1700000000, 0}};
    for (int index = 0; index < 150; ++index) {
        char name[32];
        std::snprintf(name, sizeof name, "2025-01-02 10.%02d.%02d", index / 60, index % 60);
        const auto recording = library().root / name;
        std::filesystem::create_directories(recording);
        const auto file = recording / ("Tovrin " + std::string(name) + ".mp4");
        std::filesystem::copy_file(media, file);
        ::utimensat(AT_FDCWD, file.c_str(), old, 0);
    }
    auto daemon = startDaemon();
    ASSERT_TRUE(daemon->waitForError("recovery: ")) << daemon->error();
    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(15s), 0) << "still running after SIGTERM\n" << daemon->error().substr(0, 2000);
}

// SIGTERM while the screen text of screen recordings resumed at start is being read: the
// reading's threads use the video reader and the text recognizer, which go with the daemon's
// parts; the quit ends cleanly (with the sanitizer build, without reading freed memory).
TEST_F(AppDaemonTest, sigtermWhileTheScreenTextOfResumedRecordingsIsReadQuitsCleanly) {
    if (!SpeechFixtures::available()) GTEST_SKIP() << "ffmpeg is needed to make media files";
    const auto media = folder / "screen.mp4";
    // Ten minutes of a changing screen: a hundred samples, each of them read, some seconds a reading.
    SpeechFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=1:duration=600", "-c:v", "libx264",
                            "-preset", "ultrafast", "-pix_fmt", "yuv420p", media.string()});
    // The notes wait for the screen text; codex is there and signed in, but writes nothing.
    writeToolScript(folder / "home" / ".local" / "bin" / "codex",
                    "if [ \"$1\" = login ]; then echo 'Logged in using ChatGPT'; exit 0; fi\nexit 1\n");
    std::filesystem::create_directories(folder / "home" / ".config" / "tovrin");
    writeFileAtomically(folder / "home" / ".config" / "tovrin" / "settings.json",
                        R"({"recording": {"summary": "codex", "liveTranscription": "off"},)"
                        R"( "onboarding": {"completed": true}})");
    for (int index = 0; index < 3; ++index) {
        RecordingInfo info;
        info.id = "2025-01-02 10.00.0" + std::to_string(index);
        info.kind = RecordingInfo::Kind::screen;
        info.createdAt = std::chrono::system_clock::now() - std::chrono::hours(index + 1);
        info.duration = 600;
        info.hasMicrophone = true;
        info.videoFile = "Tovrin " + info.id + ".mp4";
        info.transcript = RecordingInfo::Stage::done;
        info.summary = RecordingInfo::Stage::pending;
        std::filesystem::create_directories(library().root / info.id);
        std::filesystem::copy_file(media, library().root / info.id / info.videoFile);
        writeFileAtomically(library().file(info.id, "transcript.md"),
                            "# Transcript\n\n**[0:00]** **Me:** The screen shows the test pattern.\n");
        library().save(info);
    }
    for (const auto wait : {3500ms, 1500ms}) {
        SCOPED_TRACE(wait.count());
        auto daemon = startDaemon();
        // The quit comes while a reading is under way: no event says so, the time stands for it.
        std::this_thread::sleep_for(wait);
        daemon->signal(SIGTERM);
        EXPECT_EQ(daemon->wait(30s), 0) << daemon->error().substr(0, 4000);
        EXPECT_EQ(daemon->error().find("AddressSanitizer"), std::string::npos) << daemon->error().substr(0, 4000);
    }
}

TEST_F(AppDaemonTest, aSavedUnknownModelWarnsAndTheRecommendedOneIsUsed) {
    std::filesystem::create_directories(folder / "home" / ".config" / "tovrin");
    writeFileAtomically(folder / "home" / ".config" / "tovrin" / "settings.json", R"({"model": {"id": "nope"}})");
    auto daemon = startDaemon();
    EXPECT_NE(daemon->error().find("warning: settings.json: unknown model \"nope\"; using the recommended model"),
              std::string::npos);
    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

TEST_F(AppDaemonTest, onceTheModelIsWarmItListensOnTheDictationKey) {
    // A tiny model with random weights stands in for the recommended one, as a finished
    // download would leave it.
    const auto bytes = whisper::writeModelFile(whisper::test::tinyModel());
    InstalledModel::installBytes(bytes, *ModelRegistry::find("whisper-base.en"), folder / "home" / ".local" / "share");

    auto daemon = startDaemon();
    EXPECT_TRUE(daemon->waitForError("listening on right Ctrl hold")) << daemon->error();
    EXPECT_EQ(daemon->error().find("warmup failed"), std::string::npos) << daemon->error();
    daemon->signal(SIGINT);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

TEST_F(AppDaemonTest, anUnknownModelOptionIsAPermanentFailure) {
    const auto result =
        ChildProcess::run(TOVRIN_EXECUTABLE, {"run", "--skip-doctor", "--model", "nope"}, environment, 20s);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.error.find("unknown model: nope"), std::string::npos) << result.error;
}

} // namespace
} // namespace tovrin
