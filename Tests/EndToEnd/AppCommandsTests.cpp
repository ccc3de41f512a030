// The `tovrin` commands as a user runs them, each a process of its own with HOME and the XDG
// folders in a test folder: record, recordings transcribe, doctor, install and models.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Processing/RecordingRecovery.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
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

class AppCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { environment = ChildProcess::homeIn(folder.path()); }

    ChildProcess::Result tovrin(const std::vector<std::string>& arguments) {
        return ChildProcess::run(TOVRIN_EXECUTABLE, arguments, environment, 60s);
    }

    // A copy of the program in an installed tree: "<prefix>/bin/tovrin" beside "<prefix>/share/tovrin/".
    std::filesystem::path installedCopy() {
        const auto prefix = folder / "prefix";
        std::filesystem::create_directories(prefix / "bin");
        std::filesystem::create_directories(prefix / "share" / "tovrin");
        std::filesystem::copy_file(TOVRIN_EXECUTABLE, prefix / "bin" / "tovrin");
        return prefix / "bin" / "tovrin";
    }

    // The tray application as a screen recording by link finds it: on the X server, its alerts
    // read over the accessibility bus, a link starting a recording at once, no live transcript.
    void prepareTrayRecording() {
        environment["TOVRIN_MODELHUB_URL"] = "http://127.0.0.1:9/";
        environment["QT_QPA_PLATFORM"] = "xcb";
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        std::filesystem::create_directories(folder / "home" / ".config" / "tovrin");
        writeFileAtomically(folder / "home" / ".config" / "tovrin" / "settings.json",
                            R"({"recording": {"linksStartWithoutAsking": true, "liveTranscription": "off"}})");
    }

    // A microphone-only recording in the test home's recordings folder, of `text` spoken.
    std::string spokenRecording(const std::string& text) {
        const RecordingLibrary library{folder / "home" / "Videos" / "Tovrin"};
        auto info = library.create(std::chrono::system_clock::now(), RecordingInfo::Kind::audio);
        info.title = "Spoken";
        const auto samples = SpeechFixtures::speak(text, SpeechFixtures::lowVoice(), folder.path());
        SpeechFixtures::writeRaw(samples, folder / "speech.f32");
        SpeechFixtures::ffmpeg({"-f", "f32le", "-ar", "16000", "-ac", "1", "-i", (folder / "speech.f32").string(),
                                "-c:a", "aac", library.file(info.id, info.videoFile).string()});
        info.duration = static_cast<double>(samples.size()) / 16000;
        library.save(info);
        return info.id;
    }

    TemporaryFolder folder;
    ChildProcess::Environment environment;
};

TEST_F(AppCommandsTest, recordWritesARecordingFolderAndReportsIt) {
    if (!std::getenv("DISPLAY") || !std::getenv("TOVRIN_TEST_PULSE"))
        GTEST_SKIP() << "needs the X server and sound server of scripts/test-env";
    struct Case {
        std::vector<std::string> arguments;
        RecordingInfo::Kind kind;
        const char* extension;
        const char* videoTracks;
    };
    const Case cases[] = {
        {{"record", "--audio", "--seconds", "3"}, RecordingInfo::Kind::audio, ".m4a", "video tracks 0 · "},
        {{"record", "--seconds", "3"}, RecordingInfo::Kind::screen, ".mp4", "video tracks 1 · "},
    };
    const RecordingLibrary library{folder / "home" / "Videos" / "Tovrin"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        const auto before = library.all().size();
        const auto result = tovrin(c.arguments);
        ASSERT_EQ(result.exitCode, 0) << result.error;
        const auto recordings = library.all();
        ASSERT_EQ(recordings.size(), before + 1);
        const RecordingInfo& info = recordings.front();
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_NEAR(info.duration, 3.0, 0.6);
        EXPECT_GT(info.bytes, 0);
        EXPECT_TRUE(info.hasMicrophone);
        EXPECT_FALSE(info.hasSystemAudio);
        const auto media = library.file(info.id, info.videoFile);
        EXPECT_EQ(media.extension(), c.extension);
        EXPECT_EQ(result.output.rfind(media.string() + "\nduration ", 0), 0u) << result.output;
        EXPECT_NE(result.output.find(c.videoTracks), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("\naudio tracks 1 · mic buffers "), std::string::npos);
    }

    for (const char* seconds : {"-1", "nan", "inf"}) {
        const auto refused = tovrin({"record", "--seconds", seconds});
        EXPECT_EQ(refused.exitCode, 64) << seconds;
    }
}

TEST_F(AppCommandsTest, ctrlCEndsARecordingAsAFailureAndLeavesNoFolder) {
    if (!std::getenv("TOVRIN_TEST_PULSE")) GTEST_SKIP() << "needs the sound server of scripts/test-env";
    struct sigaction interrupt {};
    ::sigaction(SIGINT, nullptr, &interrupt);
    if (interrupt.sa_handler == SIG_IGN)
        GTEST_SKIP() << "Ctrl-C is ignored in this run (a background job), and so in the command";
    // The recording's folder is made before the capture starts.
    const auto recordings = folder / "home" / "Videos" / "Tovrin";
    const auto folders = [&recordings] {
        std::error_code error;
        return std::filesystem::exists(recordings, error) && !std::filesystem::is_empty(recordings, error);
    };
    BackgroundProcess record(TOVRIN_EXECUTABLE, {"record", "--audio", "--seconds", "60"}, environment, folder.path());
    bool started = false;
    for (int attempt = 0; attempt < 500 && !started; ++attempt) {
        std::this_thread::sleep_for(20ms);
        started = folders();
    }
    ASSERT_TRUE(started) << record.error();
    std::this_thread::sleep_for(1s);
    record.signal(SIGINT);
    EXPECT_EQ(record.wait(20s), 1) << record.error();
    EXPECT_NE(record.error().find("recording failed: "), std::string::npos) << record.error();
    EXPECT_FALSE(folders());
}

// The commands that read a recording's files refuse a named pipe in place of one at once,
// naming the file, instead of waiting for a writer that never comes.
TEST_F(AppCommandsTest, commandsRefuseANamedPipeInARecordingFolder) {
    const RecordingLibrary library{folder / "home" / "Videos" / "Tovrin"};
    struct Case {
        std::vector<std::string> arguments;
        const char* pipe; // in the recording's folder
    };
    const auto id = library.create(std::chrono::system_clock::now(), RecordingInfo::Kind::audio).id;
    const auto recording = library.folder(id).string();
    const Case cases[] = {
        {{"notes", recording + "/transcript.md", "--prompt-only"}, "transcript.md"},
        {{"speakers", recording}, "recording.json"},
        {{"recordings", "transcribe", id}, "recording.json"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments.front());
        const NamedPipe pipe(library.folder(id) / test.pipe);
        const auto result = ChildProcess::run(TOVRIN_EXECUTABLE, test.arguments, environment, 30s);
        EXPECT_FALSE(pipe.releasedAReader()) << "waited on the pipe";
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.error.find(test.pipe), std::string::npos) << result.error;
        std::filesystem::remove(pipe.path());
    }
}

// A file system of 64 KiB mounted over a folder for one test; unmounted when it goes.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::filesystem::path& folder)
        : m_folder(folder) {
        std::filesystem::create_directories(folder);
        if (::geteuid() != 0) return;
        const auto result = ChildProcess::run("/bin/mount", {"-t", "tmpfs", "-o", "size=64k,mode=0700", "tmpfs", folder.string()},
                                              {}, 10s);
        m_mounted = result.exitCode == 0;
        m_error = result.error;
    }
    ~SmallFileSystem() {
        if (m_mounted) ChildProcess::run("/bin/umount", {m_folder.string()}, {}, 10s);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& error() const { return m_error; }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_error = "only root can mount a small file system here";
};

TEST_F(AppCommandsTest, recordStopsAndSaysSoWhenTheDiskIsFull) {
    if (!std::getenv("TOVRIN_TEST_PULSE")) GTEST_SKIP() << "needs the sound server of scripts/test-env";
    const SmallFileSystem videos(folder / "full");
    if (!videos.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs as the videos folder: " << videos.error();
    environment["XDG_VIDEOS_DIR"] = (folder / "full").string();
    // All but one page taken: a quiet microphone fills what is left within seconds.
    std::ofstream(folder / "full" / "filler", std::ios::binary) << std::string(60 * 1024, '\0');

    const auto began = std::chrono::steady_clock::now();
    const auto result = ChildProcess::run(TOVRIN_EXECUTABLE, {"record", "--audio", "--seconds", "120"}, environment, 90s);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(result.exitCode, 1) << result.error;
    EXPECT_LT(took, 60s) << "waited for the --seconds given after the capture stopped";
    EXPECT_NE(result.error.find("recording failed: the capture stopped: "), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("No space left on device"), std::string::npos) << result.error;
}

// Waits up to `attempts` quarter seconds for an accessible whose name holds `part`; the name.
std::optional<std::string> nameHolding(const std::string& part, int attempts = 40) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (AtspiAccessible* found = findNameHolding(part)) {
            gchar* name = atspi_accessible_get_name(found, nullptr); // ours to free
            const std::string text = name ? name : "";
            g_free(name);
            g_object_unref(found);
            return text;
        }
        std::this_thread::sleep_for(250ms);
    }
    return std::nullopt;
}

// The seconds of `media` that read back, as ffprobe finds them; 0 when none do.
double readableSeconds(const std::filesystem::path& media) {
    const auto probed = ChildProcess::run("/usr/bin/ffprobe",
                                          {"-v", "error", "-show_entries", "format=duration", "-of",
                                           "default=noprint_wrappers=1:nokey=1", media.string()},
                                          {}, 10s);
    try {
        return probed.exitCode == 0 ? std::stod(probed.output) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// The disk fills while the tray application records the screen: the alert says so in words
// and what to do. Where the record can be written over the one saved at the start it is
// written all the same (so Show opens a playable recording), and the next start finds nothing
// to recover. Where it cannot, and the disk stays full until the program quits, the next start
// (with space freed) recovers the recording and says the disk was full, not that it crashed.
TEST_F(AppCommandsTest, aScreenRecordingThatFillsTheDiskIsSavedAndTheAlertSaysWhatToDo) {
    if (!std::getenv("TOVRIN_TEST_PULSE") || !std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs the X server, session bus and sound server of scripts/test-env";
    struct Variant {
        std::string name;
        bool fullUntilQuit;
    };
    const std::vector<Variant> variants{{"the record fits over the old one", false},
                                        {"the disk stays full until the program quits", true}};
    prepareTrayRecording();
    for (std::size_t index = 0; index < variants.size(); ++index) {
        const Variant& variant = variants[index];
        SCOPED_TRACE(variant.name);
        const auto videosFolder = folder / ("full " + std::to_string(index));
        const SmallFileSystem videos(videosFolder);
        if (!videos.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs as the videos folder: " << videos.error();
        environment["XDG_VIDEOS_DIR"] = videosFolder.string();
        const RecordingLibrary library{videosFolder / "Tovrin"};

        auto daemon = std::make_unique<BackgroundProcess>(
            TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(daemon->waitForError("· ^C to quit")) << daemon->error();
        ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://record/start"}, environment, 20s).exitCode, 0);
        ASSERT_TRUE(daemon->waitForError("recording: started ")) << daemon->error();
        std::this_thread::sleep_for(3s);
        const auto unfinished = library.allWithUnfinished();
        ASSERT_EQ(unfinished.size(), 1u) << daemon->error();
        const std::string id = unfinished[0].id;
        if (variant.fullUntilQuit) {
            // What the recovery reads back: more than a second of media on the disk, not only in
            // the writer's buffers.
            const auto media = library.folder(id) / unfinished[0].videoFile;
            bool readable = false;
            for (int attempt = 0; attempt < 80 && !(readable = readableSeconds(media) > 1.0); ++attempt)
                std::this_thread::sleep_for(250ms);
            ASSERT_TRUE(readable) << "no media reached the disk\n" << daemon->error();
            // Nothing to write over in place: the space the start's record held goes to the
            // filler, as on a file system that keeps so small a file inside its index.
            std::filesystem::remove(library.folder(id) / RecordingLibrary::recordFileName);
        }
        {
            // Another program takes the rest of the disk.
            std::ofstream filler(videosFolder / "filler", std::ios::binary);
            const std::string page(4096, '\0');
            while (filler.write(page.data(), static_cast<std::streamsize>(page.size())) && filler.flush()) {
            }
        }
        ASSERT_TRUE(daemon->waitForError("recording: saved ", 40s))
            << daemon->error() << "\nexit status " << daemon->wait(0s).value_or(-2);
        const auto stopped = std::chrono::system_clock::now();
        {
            std::error_code unknown;
            const auto media = library.folder(id) / unfinished[0].videoFile;
            const auto bytes = std::filesystem::file_size(media, unknown);
            // The stop cuts a torn last fragment off before it reads the length; a length it
            // cannot read leaves a record that plays nothing.
            EXPECT_EQ(daemon->error().find("cannot read the length of "), std::string::npos)
                << "the stop could not read the media it left (" << (unknown ? -1 : static_cast<long long>(bytes))
                << " bytes now, " << readableSeconds(media) << " s readable now)\n"
                << daemon->error();
        }
        EXPECT_EQ(daemon->error().find("cannot save recording.json") == std::string::npos, !variant.fullUntilQuit)
            << daemon->error();
        EXPECT_EQ(library.isMarkedDiskFull(id), variant.fullUntilQuit);

        auto recordings = library.all();
        if (!variant.fullUntilQuit) {
            ASSERT_EQ(recordings.size(), 1u) << daemon->error();
            EXPECT_FALSE(recordings[0].writing) << "the record of the stop was not written";
            EXPECT_GT(recordings[0].duration, 1.0);
            ASSERT_FALSE(recordings[0].issues.empty());
            EXPECT_EQ(recordings[0].issues.back().detail, "the disk is full (MediaWriterError 2)");
        }

        const auto advice =
            nameHolding("Free some space on the disk that holds the recordings, then start a new recording.");
        ASSERT_TRUE(advice) << "the alert does not say what to do\n" << describeDesktop();
        EXPECT_NE(advice->find("The capture stopped (the disk is full (MediaWriterError 2)). Everything up to then, "),
                  std::string::npos)
            << *advice;
        EXPECT_TRUE(pressButton("OK"));

        daemon->signal(SIGTERM);
        EXPECT_EQ(daemon->wait(30s), 0) << daemon->error();
        const std::string recorded = daemon->error();
        if (variant.fullUntilQuit) {
            // The user frees space and starts the program again once the media has lain still
            // long enough to be taken for an unfinished recording's.
            std::filesystem::remove(videosFolder / "filler");
            std::this_thread::sleep_until(stopped + std::chrono::duration_cast<std::chrono::seconds>(
                                                        std::chrono::duration<double>(RecordingRecovery::quietSeconds)) +
                                          2s);
        }
        auto again = std::make_unique<BackgroundProcess>(
            TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(again->waitForError("· ^C to quit")) << again->error();
        if (!variant.fullUntilQuit) {
            std::this_thread::sleep_for(2s);
            recordings = library.all();
            ASSERT_EQ(recordings.size(), 1u);
            for (const auto& issue : recordings[0].issues)
                EXPECT_NE(issue.kind, CaptureIssue::Kind::recovered) << "a saved recording was taken for a crash";
        } else {
            ASSERT_TRUE(again->waitForError("recovery: " + id + ": recovered ", 30s))
                << again->error() << "\nwhile recording:\n" << recorded;
            EXPECT_NE(again->error().find("its record was not saved, the disk was full"), std::string::npos)
                << again->error();
            EXPECT_FALSE(library.isMarkedDiskFull(id));
            recordings = library.all();
            ASSERT_EQ(recordings.size(), 1u);
            EXPECT_GT(recordings[0].duration, 1.0);
            // Where the label shows: the recording's partial-recording note (a space in a link
            // is the id's own).
            ASSERT_EQ(
                ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings/open?id=" + id}, environment, 20s).exitCode,
                0);
            const auto label = nameHolding("the disk was full when the recording ended");
            ASSERT_TRUE(label) << "the recovered recording does not say why\n" << describeDesktop();
            EXPECT_EQ(*label, "Recovered: the disk was full when the recording ended, so its record could not be saved");
            EXPECT_FALSE(nameHolding("Recovered after a crash", 1)) << "still labelled as a crash";
        }
        again->signal(SIGTERM);
        EXPECT_EQ(again->wait(30s), 0) << again->error();
    }
}

// The disk fills while the tray application records the screen, and the user answers the
// alert with "Show Recording", by the keyboard or as a screen reader presses it: the recordings
// window opens at that recording's own page, whose Back to Home has the keyboard, as any
// recording opened from elsewhere does; never the home. Also while the disk is still full and
// the record of the stop could not be written; once room is freed the program writes that
// record and transcribes the recording, without waiting for the next launch, and the launch's
// looks for unfinished recordings, which it stops within, leave it to the program.
TEST_F(AppCommandsTest, theFullDisksAlertShowsTheRecordingItNames) {
    if (!std::getenv("TOVRIN_TEST_PULSE") || !std::getenv("DISPLAY") || !std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "needs the X server, accessibility bus and sound server of scripts/test-env";
    struct Case {
        std::string name;
        bool stillFull; // the record of the stop is not written before the alert is answered
        bool byKeyboard;
        bool roomFreed = false; // then room is freed while the program runs
    };
    const std::vector<Case> cases{{"the record fits, pressed over the accessibility bus", false, false},
                                  {"the record fits, Return", false, true},
                                  {"the disk stays full, pressed over the accessibility bus", true, false},
                                  {"the disk stays full, Return, then room is freed", true, true, true}};
    prepareTrayRecording();
    const ScopedOpenbox openbox(folder.path());
    if (const auto& missing = openbox.missing()) GTEST_SKIP() << *missing;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        const auto videosFolder = folder / ("shown " + std::to_string(index));
        const SmallFileSystem videos(videosFolder);
        if (!videos.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs as the videos folder: " << videos.error();
        environment["XDG_VIDEOS_DIR"] = videosFolder.string();
        const RecordingLibrary library{videosFolder / "Tovrin"};
        // A small model made here stands in for the downloaded one: the road, not the words.
        if (c.roomFreed)
            InstalledModel::installBytes(whisper::writeModelFile(whisper::test::tinyModel()),
                                         *ModelRegistry::find("whisper-base.en"), folder / "home" / ".local" / "share");

        BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
        ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://record/start"}, environment, 20s).exitCode, 0);
        ASSERT_TRUE(daemon.waitForError("recording: started ")) << daemon.error();
        std::optional<RecordingInfo> started;
        for (int attempt = 0; attempt < 80 && !started; ++attempt) {
            const auto unfinished = library.allWithUnfinished();
            if (!unfinished.empty()) started = unfinished[0];
            else std::this_thread::sleep_for(250ms);
        }
        ASSERT_TRUE(started) << daemon.error();
        const auto media = library.folder(started->id) / started->videoFile;
        bool readable = false;
        for (int attempt = 0; attempt < 80 && !(readable = readableSeconds(media) > 1.0); ++attempt)
            std::this_thread::sleep_for(250ms);
        ASSERT_TRUE(readable) << "no media reached the disk\n" << daemon.error();
        // Nothing to write the stop's record over: its page goes to the filler.
        if (c.stillFull) std::filesystem::remove(library.folder(started->id) / RecordingLibrary::recordFileName);
        {
            std::ofstream filler(videosFolder / "filler", std::ios::binary);
            const std::string page(4096, '\0');
            while (filler.write(page.data(), static_cast<std::streamsize>(page.size())) && filler.flush()) {
            }
        }
        ASSERT_TRUE(daemon.waitForError("recording: saved ", 40s)) << daemon.error();
        EXPECT_EQ(daemon.error().find("cannot save recording.json") != std::string::npos, c.stillFull)
            << daemon.error();
        ASSERT_TRUE(nameHolding("Free some space on the disk that holds the recordings"))
            << "no alert\n" << describeDesktop() << "\n" << daemon.error();

        if (c.byKeyboard) {
            // The alert has the keyboard, and Show Recording is its default button.
            ASSERT_TRUE(DictationDesktop::waitFor(
                [] {
                    const auto focused = focusedOnDesktop();
                    return focused && focused->name == "Show Recording";
                },
                10s))
                << "the alert's Show Recording does not have the keyboard: " << said(focusedOnDesktop());
            typeKeys("Return");
        } else {
            ASSERT_TRUE(pressButton("Show Recording")) << describeDesktop();
        }

        EXPECT_TRUE(DictationDesktop::waitFor(
            [] {
                const auto focused = focusedOnDesktop();
                return focused && focused->role == "push button" && focused->name == "Back to Home";
            },
            15s))
            << "the recording's page does not have the keyboard; it is on " << said(focusedOnDesktop()) << "\n"
            << describeDesktop() << "\n"
            << daemon.error();
        AtspiAccessible* title = findOnDesktop(ATSPI_ROLE_TEXT, "Title");
        EXPECT_TRUE(title) << "the page shows no record of the recording\n" << describeDesktop() << "\n"
                           << daemon.error();
        if (title) {
            EXPECT_EQ(takeText(atspi_text_get_text(ATSPI_TEXT(title), 0, -1, nullptr)), started->displayTitle());
            g_object_unref(title);
        }
        EXPECT_NE(daemon.error().find("recordings: showing " + started->id), std::string::npos) << daemon.error();
        // Opened again from outside, as the tray's Open Tovrin does, the window reads the
        // library anew and stays on the recording's page. The link is handled, and the page
        // made again, on the main thread before it answers the accessibility bus.
        ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s).exitCode, 0);
        ASSERT_TRUE(daemon.waitForError("recording: recordings from URL")) << daemon.error();
        title = findOnDesktop(ATSPI_ROLE_TEXT, "Title");
        EXPECT_TRUE(title) << "the window, opened again, left the recording's page\n" << describeDesktop();
        if (title) g_object_unref(title);

        if (c.roomFreed) {
            // The folder holds the media and no record at all; the retry writes the stop's
            // record there and queues the recording, which the stop could not.
            std::filesystem::remove(videosFolder / "filler");
            EXPECT_TRUE(daemon.waitForError("recording: saved recording.json of " + started->id + " once space allowed",
                                            60s))
                << daemon.error();
            std::optional<RecordingInfo> processed;
            EXPECT_TRUE(DictationDesktop::waitFor(
                [&] {
                    processed = library.load(started->id);
                    return processed && processed->transcript == RecordingInfo::Stage::done;
                },
                120s))
                << "the recording was not transcribed once its record was written\n" << daemon.error();
            EXPECT_TRUE(std::filesystem::exists(library.file(started->id, "transcript.md"))) << daemon.error();
            // The recording stopped within the launch's looks for unfinished recordings; they
            // left it to the program's own retry rather than take it up as a recovered one.
            EXPECT_TRUE(daemon.waitForError("recovery: the launch's passes are done", 120s)) << daemon.error();
            EXPECT_EQ(daemon.error().find("recovery: " + started->id + ": recovered"), std::string::npos)
                << daemon.error();
            EXPECT_FALSE(processed && std::any_of(processed->issues.begin(), processed->issues.end(),
                                                  [](const CaptureIssue& issue) {
                                                      return issue.kind == CaptureIssue::Kind::recovered;
                                                  }))
                << "the record says recovered, not how the recording ended";
        }

        daemon.signal(SIGTERM);
        EXPECT_EQ(daemon.wait(30s), 0) << daemon.error();
        // Nothing recorded is lost: the media stays, and the folder still holds it for the
        // recovery of the next start when no record could be written.
        EXPECT_GT(readableSeconds(media), 1.0);
    }
}

// The disk is all but full when a screen recording starts: the start's record and the media
// file's header fit, the first two seconds of pictures and sound do not. Nothing playable was
// written, so the alert says nothing was saved and what to do, and no empty recording is left.
TEST_F(AppCommandsTest, aScreenRecordingTheDiskHasNoRoomForIsNotKeptAndTheAlertSaysSo) {
    if (!std::getenv("TOVRIN_TEST_PULSE") || !std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs the X server, session bus and sound server of scripts/test-env";
    prepareTrayRecording();
    const auto videosFolder = folder / "full";
    const SmallFileSystem videos(videosFolder);
    if (!videos.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs as the videos folder: " << videos.error();
    environment["XDG_VIDEOS_DIR"] = videosFolder.string();
    // Two pages are left: the start's record and the media file's header fit, its first seconds do not.
    std::ofstream(videosFolder / "filler", std::ios::binary) << std::string(56 * 1024, '\0');
    const RecordingLibrary library{videosFolder / "Tovrin"};

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://record/start"}, environment, 20s).exitCode, 0);
    ASSERT_TRUE(daemon.waitForError("recording: started ")) << daemon.error();
    ASSERT_TRUE(daemon.waitForError("recording: stopping ", 20s)) << daemon.error();
    ASSERT_TRUE(daemon.waitForError("recording: nothing usable was written", 20s)) << daemon.error();
    EXPECT_EQ(daemon.error().find("recording: saved "), std::string::npos) << daemon.error();
    EXPECT_TRUE(library.allWithUnfinished().empty()) << daemon.error();

    const auto alert = nameHolding("The capture stopped before anything was written: the disk is full");
    ASSERT_TRUE(alert) << "no alert says nothing was saved\n" << describeDesktop() << "\n" << daemon.error();
    EXPECT_NE(alert->find("Free some space on the disk that holds the recordings, then start a new recording."),
              std::string::npos)
        << *alert;
    EXPECT_TRUE(pressButton("OK"));
    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(30s), 0) << daemon.error();
}

TEST_F(AppCommandsTest, transcribeSaysWhenNoModelIsThereAndTranscribesWithOne) {
    if (!SpeechFixtures::available()) GTEST_SKIP() << "espeak-ng and ffmpeg make the recording";
    environment["TOVRIN_MODELHUB_URL"] = "http://127.0.0.1:9/";
    const auto id = spokenRecording("The quick brown fox jumps over the lazy dog.");

    const auto missing = tovrin({"recordings", "transcribe", id, "--model", "whisper-base.en"});
    EXPECT_EQ(missing.exitCode, 1) << "signal " << missing.signal << "\n" << missing.error;
    EXPECT_NE(missing.error.find("transcription failed: whisper-base.en is not on this computer and could not be "
                                 "downloaded"),
              std::string::npos)
        << missing.error;

    const char* modelFile = std::getenv("TOVRIN_WHISPER_MODEL");
    if (!modelFile || !*modelFile)
        GTEST_SKIP() << "TOVRIN_WHISPER_MODEL is not set; point it at a ggml Whisper model file to transcribe for real";
    const auto model = InstalledModel::catalogueModel(modelFile);
    InstalledModel::installFile(modelFile, model, folder / "home" / ".local" / "share");
    const auto result = tovrin({"recordings", "transcribe", id, "--model", model.id});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.output.rfind(model.id + " · audio ", 0), 0u) << result.output;
    EXPECT_NE(result.output.find("\n\n# Spoken\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("fox"), std::string::npos) << result.output;
}

// Without --model the command takes a model that is on this computer, not a large one to fetch.
TEST_F(AppCommandsTest, transcribeWithoutAModelUsesTheDownloadedOne) {
    if (!SpeechFixtures::available()) GTEST_SKIP() << "ffmpeg makes the recording";
    environment["TOVRIN_MODELHUB_URL"] = "http://127.0.0.1:9/";
    const RecordingLibrary library{folder / "home" / "Videos" / "Tovrin"};
    auto info = library.create(std::chrono::system_clock::now(), RecordingInfo::Kind::audio);
    info.title = "Tone";
    SpeechFixtures::ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.2*sin(2*PI*220*t):s=48000:d=3", "-c:a", "aac",
                            library.file(info.id, info.videoFile).string()});
    info.duration = 3;
    library.save(info);

    const auto none = tovrin({"recordings", "transcribe", info.id});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.error.find("whisper-base.en is not on this computer"), std::string::npos)
        << "with none downloaded, the recommended model\n" << none.error;

    InstalledModel::installBytes(whisper::writeModelFile(whisper::test::tinyModel()), *ModelRegistry::find("whisper-small"),
                                 folder / "home" / ".local" / "share");
    const auto result = tovrin({"recordings", "transcribe", info.id});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.output.rfind("whisper-small · audio 3.0 s · ", 0), 0u) << result.output;
}

TEST_F(AppCommandsTest, transcribeReadsALongRecordingFromItsFileAsTheDecodeGoes) {
    if (!SpeechFixtures::available()) GTEST_SKIP() << "ffmpeg makes the recording";
    environment["TOVRIN_MODELHUB_URL"] = "http://127.0.0.1:9/";
    // A small random-weight model in the catalogue entry's place: the road, not the words.
    InstalledModel::installBytes(whisper::writeModelFile(whisper::test::tinyModel()),
                                 *ModelRegistry::find("whisper-base.en"), folder / "home" / ".local" / "share");
    const RecordingLibrary library{folder / "home" / "Videos" / "Tovrin"};
    auto info = library.create(std::chrono::system_clock::now(), RecordingInfo::Kind::audio);
    info.title = "Long";
    // 70 s of tone bursts with a pause every 7 s: more than one 30-second chunk.
    SpeechFixtures::ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.2*sin(2*PI*220*t)*lt(mod(t\\,7)\\,6):s=48000:d=70",
                            "-c:a", "aac", library.file(info.id, info.videoFile).string()});
    info.duration = 70;
    library.save(info);

    const auto result = tovrin({"recordings", "transcribe", info.id, "--model", "whisper-base.en"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.output.rfind("whisper-base.en · audio 70.0 s · ", 0), 0u) << result.output;
    EXPECT_NE(result.output.find("\n\n# Long\n"), std::string::npos) << result.output;
}

TEST_F(AppCommandsTest, doctorEndsWithOneOnlyWhenACheckFails) {
    if (!std::getenv("DISPLAY") || !std::getenv("TOVRIN_TEST_PULSE"))
        GTEST_SKIP() << "needs the X server and sound server of scripts/test-env";
    const auto fine = tovrin({"doctor"});
    EXPECT_EQ(fine.exitCode, 0) << fine.output;
    EXPECT_NE(fine.output.find("✓ X11 display: ok\n"), std::string::npos) << fine.output;
    EXPECT_NE(fine.output.find("✓ keyboard access (XInput2, XTest): ok\n"), std::string::npos);
    EXPECT_NE(fine.output.find("✓ microphone: ok\n"), std::string::npos);
    EXPECT_NE(fine.output.find("! speech model: none downloaded yet"), std::string::npos);

    environment["DISPLAY"] = ":4242";
    environment["PULSE_SERVER"] = "unix:" + (folder / "no-pulse").string();
    const auto broken = tovrin({"doctor"});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.output.find("✗ X11 display: cannot open :4242\n    → "), std::string::npos) << broken.output;
    EXPECT_NE(broken.output.find("✗ microphone: no sound server\n"), std::string::npos);
}

// The doctor judges the agents as the settings and the notes do: found but signed out is no
// way to write notes, and a signed-out one is named with the command that signs it in.
TEST_F(AppCommandsTest, doctorSaysWhenTheAgentsAreSignedOut) {
    const auto bin = folder / "home" / ".local" / "bin";
    const auto codexHome = folder / "home" / ".codex";
    writeToolScript(bin / "claude", "if [ \"$1\" = auth ]; then echo '{\"loggedIn\": false}'; exit 0; fi\nexit 1\n");
    struct Case {
        const char* name;
        std::string codex;
        bool hasCodexHome;
        std::string expected;
    };
    const Case cases[] = {
        {"codex says it is not logged in", "if [ \"$1\" = login ]; then echo 'Not logged in' >&2; exit 1; fi\nexit 1\n", true,
         "! agents: claude signed out, codex signed out — no agent can write notes\n    → "
         "sign in with `claude auth login` or `codex login`"},
        // What codex answers in a home where it was never set up: its folder is missing.
        {"codex has no home folder",
         "if [ \"$1\" = login ]; then echo \"Error loading configuration: CODEX_HOME points to \\\"$CODEX_HOME\\\", but "
         "that path does not exist\" >&2; exit 1; fi\nexit 1\n",
         false,
         "! agents: claude signed out, codex signed out — no agent can write notes\n    → "
         "sign in with `claude auth login` or `codex login`"},
        {"codex is logged in", "if [ \"$1\" = login ]; then echo 'Logged in using ChatGPT' >&2; exit 0; fi\nexit 1\n", true,
         "✓ agents: claude signed out, codex ready\n    → sign in with `claude auth login`, or with Sign In… in "
         "Settings › Recording\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(codexHome);
        if (c.hasCodexHome) std::filesystem::create_directories(codexHome);
        writeToolScript(bin / "codex", c.codex);
        const auto report = tovrin({"doctor"});
        EXPECT_NE(report.output.find(c.expected), std::string::npos) << report.output;
    }
}

TEST_F(AppCommandsTest, installTakesExactlyOneFlag) {
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"install"}, {"install", "--cli", "--uninstall"}}) {
        const auto result = tovrin(arguments);
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_NE(result.error.find("specify exactly one of --launch-at-login, --cli, or --uninstall"),
                  std::string::npos);
    }
}

TEST_F(AppCommandsTest, theCommandLinkNeedsAnInstalledProgram) {
    environment["TOVRIN_CLI_LINK_FOLDER"] = (folder / "bin").string();
    std::filesystem::create_directories(folder / "bin");
    const auto fromBuild = tovrin({"install", "--cli"});
    EXPECT_EQ(fromBuild.exitCode, 1);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "bin"));

    const auto program = installedCopy();
    const auto first = ChildProcess::run(program, {"install", "--cli"}, environment, 60s);
    EXPECT_EQ(first.exitCode, 0) << first.error;
    EXPECT_EQ(std::filesystem::read_symlink(folder / "bin" / "tovrin"), program);
    EXPECT_EQ(std::filesystem::read_symlink(folder / "bin" / "orvel"), program);
    EXPECT_TRUE(std::filesystem::exists(folder / "home" / ".local" / "share" / "applications" / "tovrin.desktop"));

    const auto second = ChildProcess::run(program, {"install", "--cli"}, environment, 60s);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.output.find("already points to " + program.string()), std::string::npos) << second.output;

    // Run through its link, the program is still itself.
    const auto throughLink = ChildProcess::run(folder / "bin" / "tovrin", {"--version"}, environment, 60s);
    EXPECT_EQ(throughLink.exitCode, 0);
    EXPECT_NE(throughLink.output, "dev\n");

    const auto uninstall = ChildProcess::run(program, {"install", "--uninstall"}, environment, 60s);
    EXPECT_EQ(uninstall.exitCode, 0) << uninstall.error;
    EXPECT_FALSE(Paths::fileType(folder / "bin" / "tovrin"));
    EXPECT_FALSE(Paths::fileType(folder / "home" / ".local" / "share" / "applications" / "tovrin.desktop"));
}

// The desktop's own tools name the program as the handler of its links once the command link is
// installed, and no longer after its removal; another program's handler stays.
TEST_F(AppCommandsTest, theCommandLinkMakesTheProgramTheDesktopsLinkHandler) {
    for (const char* tool : {"/usr/bin/gio", "/usr/bin/xdg-mime"})
        if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps)";
    environment["TOVRIN_CLI_LINK_FOLDER"] = (folder / "bin").string();
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::create_directories(folder / "home" / ".config");
    writeFileAtomically(folder / "home" / ".config" / "mimeapps.list",
                        "[Default Applications]\ntext/html=firefox.desktop\n");
    const auto handler = [&](const std::string& type) {
        return ChildProcess::run("/usr/bin/xdg-mime", {"query", "default", type}, environment, 20s).output;
    };
    const auto gio = [&](const std::string& type) {
        return ChildProcess::run("/usr/bin/gio", {"mime", type}, environment, 20s).output;
    };

    const auto program = installedCopy();
    const auto install = ChildProcess::run(program, {"install", "--cli"}, environment, 60s);
    ASSERT_EQ(install.exitCode, 0) << install.error;
    for (const char* type : {"x-scheme-handler/tovrin", "x-scheme-handler/tovrin-auth"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(handler(type), "tovrin.desktop\n");
        EXPECT_NE(gio(type).find(": tovrin.desktop"), std::string::npos) << gio(type);
    }

    const auto uninstall = ChildProcess::run(program, {"install", "--uninstall"}, environment, 60s);
    EXPECT_EQ(uninstall.exitCode, 0) << uninstall.error;
    EXPECT_EQ(handler("x-scheme-handler/tovrin"), "");
    EXPECT_EQ(gio("x-scheme-handler/tovrin").find("tovrin.desktop"), std::string::npos);
    EXPECT_EQ(readFile(folder / "home" / ".config" / "mimeapps.list"),
              "[Default Applications]\ntext/html=firefox.desktop\n");
}

TEST_F(AppCommandsTest, modelsListsTheCatalogueAndTheGroupShowsItsHelp) {
    const auto group = tovrin({"models"});
    EXPECT_EQ(group.exitCode, 0);
    EXPECT_NE(group.output.find("download"), std::string::npos);
    const auto list = tovrin({"models", "list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.output.find("★ whisper-base.en"), std::string::npos) << list.output;
    const auto unknown = tovrin({"models", "download", "no-such-model"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.output.find("unknown model: no-such-model"), std::string::npos);
}

} // namespace
} // namespace tovrin
