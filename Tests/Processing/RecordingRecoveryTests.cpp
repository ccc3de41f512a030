#include "OrvelCore/Processing/RecordingRecovery.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/Files.hpp"
#include "Support/FakeMediaReader.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Probe = RecordingRecovery::Probe;
using namespace std::chrono_literals;

class RecordingRecoveryTest : public testing::Test {
protected:
    TemporaryFolder root;
    RecordingRecovery recovery{RecordingLibrary{root.path()}};
    Date now = std::chrono::system_clock::now();
    std::map<std::string, Probe> probes; // by media file name
    std::vector<std::string> probed;
    std::vector<std::string> asked;
    std::set<std::string> active;
    LogCapture log;

    // A media file of `bytes` bytes last changed `age` before now.
    std::filesystem::path media(const std::string& folder, const std::string& name, std::chrono::seconds age = 60s,
                                std::size_t bytes = 10) {
        std::filesystem::create_directories(root / folder);
        const auto file = root / folder / name;
        std::ofstream(file) << std::string(bytes, 'x');
        const auto when = std::chrono::duration_cast<std::chrono::nanoseconds>((now - age).time_since_epoch());
        const timespec times[2] = {{time_t(when.count() / 1000000000), long(when.count() % 1000000000)},
                                   {time_t(when.count() / 1000000000), long(when.count() % 1000000000)}};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        return file;
    }

    void record(const RecordingInfo& info) { RecordingLibrary{root.path()}.save(info); }

    std::vector<RecordingInfo> recover() {
        return recovery.recover(
            now,
            [this](const std::string& name) {
                asked.push_back(name);
                return active.count(name) > 0;
            },
            [this](const std::filesystem::path& file) -> std::optional<Probe> {
                probed.push_back(file.filename().string());
                const auto found = probes.find(file.filename().string());
                if (found == probes.end()) return std::nullopt;
                return found->second;
            });
    }
};

TEST_F(RecordingRecoveryTest, findsNothingInAnEmptyOrMissingRoot) {
    EXPECT_TRUE(recover().empty());
    RecordingRecovery missing{RecordingLibrary{root / "absent"}};
    EXPECT_TRUE(missing
                    .recover(
                        now, [](const std::string&) { return false; }, [](const auto&) { return std::nullopt; })
                    .empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(RecordingRecoveryTest, rebuildsTheRecordOfAFolderWithOnlyItsMedia) {
    media("2025-01-02 10.00.00", "Tovrin 2025-01-02 10.00.00.mp4", 60s, 1500000);
    probes["Tovrin 2025-01-02 10.00.00.mp4"] = {72.5, 1920, 1080, {1, 2}};
    const auto saved = recover();
    ASSERT_EQ(saved.size(), 1u);
    const RecordingInfo& info = saved[0];
    EXPECT_EQ(info.id, "2025-01-02 10.00.00");
    EXPECT_EQ(info.kind, RecordingInfo::Kind::screen);
    EXPECT_EQ(posixDateString(info.createdAt, "yyyy-MM-dd HH.mm.ss"), "2025-01-02 10.00.00");
    EXPECT_EQ(info.videoFile, "Tovrin 2025-01-02 10.00.00.mp4");
    EXPECT_EQ(info.duration, 72.5);
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 1080);
    EXPECT_EQ(info.bytes, 1500000);
    EXPECT_TRUE(info.hasMicrophone);
    EXPECT_TRUE(info.hasSystemAudio);
    EXPECT_TRUE(info.partial);
    EXPECT_EQ(info.transcript, RecordingInfo::Stage::pending);
    EXPECT_EQ(info.issues, (std::vector<CaptureIssue>{{CaptureIssue::Kind::recovered, 72.5, std::nullopt}}));
    EXPECT_EQ(RecordingLibrary{root.path()}.load(info.id), info);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"recovery: 2025-01-02 10.00.00: recovered 1:12 · 1 MB"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"2025-01-02 10.00.00", "2025-01-02 10.00.00"}));
}

TEST_F(RecordingRecoveryTest, datesFoldersByTheirNameElseByTheFile) {
    EXPECT_EQ(RecordingRecovery::folderDate("2025-01-02 10.00.00 2"),
              RecordingRecovery::folderDate("2025-01-02 10.00.00"));
    EXPECT_TRUE(RecordingRecovery::folderDate("2025-01-02 10.00.00"));
    EXPECT_FALSE(RecordingRecovery::folderDate("Meeting notes"));
    EXPECT_FALSE(RecordingRecovery::folderDate("2025-13-02 10.00.00"));
    const auto file = media("Meeting notes", "x.mp4");
    const RecordingInfo rebuilt = RecordingRecovery::rebuiltRecord("Meeting notes", file);
    EXPECT_LE(rebuilt.createdAt, std::chrono::system_clock::now());
    EXPECT_GT(rebuilt.createdAt, now - 1h);
}

TEST_F(RecordingRecoveryTest, choosesTheMediaFileOfAFolder) {
    media("one", "a.mp4");
    media("one", "Orvel x.mp4");
    media("one", "notes.txt");
    EXPECT_EQ(RecordingRecovery::mediaFile(root / "one"), root / "one" / "Orvel x.mp4");
    media("two", "b.MP4");
    media("two", "a.m4a");
    EXPECT_EQ(RecordingRecovery::mediaFile(root / "two"), root / "two" / "a.m4a");
    EXPECT_EQ(RecordingRecovery::rebuiltRecord("two", root / "two" / "a.m4a").kind, RecordingInfo::Kind::audio);
    std::filesystem::create_directories(root / "three");
    EXPECT_EQ(RecordingRecovery::mediaFile(root / "three"), std::nullopt);
}

TEST_F(RecordingRecoveryTest, leavesMediaStillBeingWritten) {
    media("young", "Tovrin a.mp4", 14s);
    media("old", "Tovrin b.mp4", 15s);
    probes["Tovrin a.mp4"] = probes["Tovrin b.mp4"] = {5, 0, 0, {1}};
    const auto saved = recover();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, "old");
    EXPECT_TRUE(log.contains("recovery: young: still being written; left for now"));
    EXPECT_EQ(probed, (std::vector<std::string>{"Tovrin b.mp4"}));
}

TEST_F(RecordingRecoveryTest, marksMediaWithNothingReadableAsFailedOnce) {
    media("short", "Tovrin a.mp4");
    media("enough", "Tovrin b.mp4");
    media("broken", "Tovrin c.mp4");
    probes["Tovrin a.mp4"] = {0.2, 0, 0, {1}};
    probes["Tovrin b.mp4"] = {0.21, 0, 0, {1}};
    const auto saved = recover();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, "enough");
    EXPECT_TRUE(log.contains("warning: recovery: short: nothing readable in Tovrin a.mp4; marked as failed"));
    EXPECT_TRUE(log.contains("warning: recovery: broken: nothing readable in Tovrin c.mp4; marked as failed"));
    for (const std::string id : {"short", "broken"}) {
        SCOPED_TRACE(id);
        const auto marked = RecordingLibrary{root.path()}.load(id);
        ASSERT_TRUE(marked);
        EXPECT_EQ(marked->duration, 0);
        EXPECT_FALSE(marked->writing);
        EXPECT_EQ(marked->transcript, RecordingInfo::Stage::failed);
        EXPECT_EQ(marked->summary, RecordingInfo::Stage::failed);
        ASSERT_EQ(marked->issues.size(), 1u);
        EXPECT_EQ(marked->issues[0].detail, std::string(RecordingRecovery::nothingReadable));
    }

    // The next start does not try them again.
    probed.clear();
    EXPECT_TRUE(recover().empty());
    EXPECT_TRUE(probed.empty()) << ::testing::PrintToString(probed);
}

TEST_F(RecordingRecoveryTest, aLinkedRecordingFolderIsSkippedAndNothingIsWrittenIntoIt) {
    const auto target = root / "elsewhere";
    media("elsewhere", "Tovrin a.mp4");
    std::filesystem::create_directories(root / "library");
    std::filesystem::create_symlink(target, root / "library" / "2025-01-02 10.00.00");
    probes["Tovrin a.mp4"] = {5, 0, 0, {1}};
    const RecordingRecovery linked{RecordingLibrary{root / "library"}};
    const auto saved = linked.recover(
        now, [](const std::string&) { return false; },
        [this](const std::filesystem::path& file) { return probes.at(file.filename().string()); });
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(log.contains("recovery: 2025-01-02 10.00.00 is a symbolic link, not a recording folder; skipped"));
    EXPECT_FALSE(std::filesystem::exists(target / "recording.json"));
}

TEST_F(RecordingRecoveryTest, probingCountsWhatDecodesNotWhatTheFileClaims) {
    struct Case {
        const char* what;
        MediaReader::Decoded decoded;
        std::optional<double> length; // none: nothing to recover
    };
    const std::vector<Case> cases{
        {"nothing decodes", {.videoFrames = 0, .audioSamples = 0, .end = 0}, std::nullopt},
        {"pictures up to 2 s", {.videoFrames = 60, .audioSamples = 0, .end = 2}, 2.0},
        {"sound alone", {.videoFrames = 0, .audioSamples = 48000, .end = 1}, 1.0},
        {"decodes past the packets", {.videoFrames = 300, .audioSamples = 480000, .end = 12}, 8.0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        FakeMediaReader reader;
        const auto file = root / "a.mp4";
        reader.files[file] = {.info = MediaReader::Info{.duration = 8, .width = 640, .height = 480, .audioChannels = {1}},
                              .decoded = test.decoded};
        const auto probe = RecordingRecovery::probeMedia(reader, file);
        ASSERT_EQ(probe.has_value(), test.length.has_value());
        if (!probe) continue;
        EXPECT_EQ(probe->duration, *test.length);
        EXPECT_EQ(probe->width, test.decoded.videoFrames > 0 ? 640 : 0);
    }
}

TEST_F(RecordingRecoveryTest, completesARecordWithoutLengthInPlace) {
    media("screen", "Tovrin s.mp4");
    media("voice", "Tovrin v.m4a");
    RecordingInfo screen;
    screen.id = "screen";
    screen.videoFile = "Tovrin s.mp4";
    screen.title = "Design review";
    screen.meeting = "Zoom";
    screen.writing = true;
    screen.summary = RecordingInfo::Stage::done;
    screen.issues = {{CaptureIssue::Kind::recovered, 3, "earlier"}};
    screen.otherFields = {{"newerKey", 7}};
    record(screen);
    RecordingInfo voice;
    voice.id = "voice";
    voice.kind = RecordingInfo::Kind::voiceNote;
    voice.videoFile = "Tovrin v.m4a";
    record(voice);
    probes["Tovrin s.mp4"] = probes["Tovrin v.m4a"] = {9, 640, 480, {2}};

    const auto saved = recover();
    ASSERT_EQ(saved.size(), 1u);
    RecordingInfo expected = screen;
    expected.duration = 9;
    expected.width = 640;
    expected.height = 480;
    expected.bytes = 10;
    expected.hasSystemAudio = true;
    expected.partial = true;
    expected.summary = RecordingInfo::Stage::pending;
    EXPECT_EQ(saved[0], expected);
    EXPECT_EQ(RecordingLibrary{root.path()}.load("voice"), voice);
}

// The stop leaves a mark beside the media when a full disk keeps its record from being saved:
// the recovery names that reason, whether the record of the start is there or not, and takes
// the mark away once the record is written. Without a mark it was a crash.
TEST_F(RecordingRecoveryTest, aRecordAFullDiskKeptFromBeingSavedIsRecoveredForThatReason) {
    struct Case {
        std::string id;
        bool recordOfTheStart;
        bool marked;
        std::optional<std::string> detail;
        std::string logged;
    };
    const std::vector<Case> cases{
        {"2025-01-02 10.00.00", true, true, std::string(CaptureIssue::diskFullAtStop),
         " · its record was not saved, the disk was full"},
        {"2025-01-02 11.00.00", false, true, std::string(CaptureIssue::diskFullAtStop),
         " · its record was not saved, the disk was full"},
        {"2025-01-02 12.00.00", true, false, std::nullopt, ""},
    };
    const RecordingLibrary library{root.path()};
    for (const Case& c : cases) {
        const std::string name = "Tovrin " + c.id + ".mp4";
        media(c.id, name);
        probes[name] = {25, 640, 480, {1}};
        if (c.recordOfTheStart) {
            RecordingInfo started;
            started.id = c.id;
            started.videoFile = name;
            started.writing = true;
            record(started);
        }
        if (c.marked) {
            ASSERT_TRUE(library.markDiskFull(c.id));
        }
    }

    const auto saved = recover();
    ASSERT_EQ(saved.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(saved[index].issues, (std::vector<CaptureIssue>{{CaptureIssue::Kind::recovered, 25, c.detail}}));
        EXPECT_EQ(library.load(c.id)->issues, saved[index].issues);
        EXPECT_FALSE(library.isMarkedDiskFull(c.id));
        EXPECT_FALSE(std::filesystem::exists(root / c.id / RecordingLibrary::diskFullMarkName));
        const auto lines = log.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "recovery: " + c.id + ": recovered 0:25 · 0 MB" + c.logged),
                  lines.end());
    }
    EXPECT_TRUE(recover().empty()) << "recovered twice";
}

TEST_F(RecordingRecoveryTest, setsTheAudioFlagsFromTheChannels) {
    struct Case {
        const char* name;
        RecordingInfo::Kind kind;
        std::vector<int> channels;
        bool microphone;
        bool systemAudio;
    };
    const Case cases[] = {
        {"screen, mono and stereo", RecordingInfo::Kind::screen, {1, 2}, true, true},
        {"screen, stereo", RecordingInfo::Kind::screen, {2}, false, true},
        {"screen, no audio", RecordingInfo::Kind::screen, {}, false, false},
        {"audio, stereo", RecordingInfo::Kind::audio, {2}, true, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "case " + std::to_string(index++);
        media(name, "Tovrin.mp4");
        RecordingInfo info;
        info.id = name;
        info.kind = c.kind;
        info.videoFile = "Tovrin.mp4";
        record(info);
        probes["Tovrin.mp4"] = {4, 0, 0, c.channels};
        const auto saved = recovery.recover(
            now, [](const std::string&) { return false; },
            [&](const auto&) { return std::optional<Probe>(probes["Tovrin.mp4"]); });
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].hasMicrophone, c.microphone);
        EXPECT_EQ(saved[0].hasSystemAudio, c.systemAudio);
    }
}

TEST_F(RecordingRecoveryTest, neverRewritesADamagedRecord) {
    media("damaged", "Tovrin a.mp4");
    writeFileAtomically(root / "damaged" / "recording.json", "{\"duration\": \"long\"");
    probes["Tovrin a.mp4"] = {5, 0, 0, {1}};
    EXPECT_TRUE(recover().empty());
    EXPECT_EQ(readFile(root / "damaged" / "recording.json"), "{\"duration\": \"long\"");
}

TEST_F(RecordingRecoveryTest, followsNoMediaNameOutsideItsFolder) {
    media("outside", "Tovrin a.mp4");
    std::filesystem::create_directories(root / "crafted");
    writeFileAtomically(root / "crafted" / "recording.json",
                        R"({"id": "crafted", "videoFile": "../outside/Tovrin a.mp4"})");
    probes["Tovrin a.mp4"] = {5, 0, 0, {1}};
    const auto saved = recover();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, "outside");
    EXPECT_EQ(probed, (std::vector<std::string>{"Tovrin a.mp4"}));
}

TEST_F(RecordingRecoveryTest, keepsTheFolderOfARecordWhoseIdDiffers) {
    media("copied", "Tovrin a.mp4");
    media("original", "Tovrin b.mp4");
    writeFileAtomically(root / "copied" / "recording.json", R"({"id": "original", "videoFile": "Tovrin a.mp4"})");
    probes["Tovrin a.mp4"] = probes["Tovrin b.mp4"] = {5, 0, 0, {1}};
    const auto saved = recover();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].id, "copied");
    EXPECT_EQ(saved[0].videoFile, "Tovrin a.mp4");
}

TEST_F(RecordingRecoveryTest, roundsMegabytesDown) {
    media("small", "Tovrin a.mp4", 60s, 999999);
    probes["Tovrin a.mp4"] = {3600, 0, 0, {1}};
    recover();
    EXPECT_TRUE(log.contains("recovery: small: recovered 1:00:00 · 0 MB"));
}

TEST_F(RecordingRecoveryTest, leavesTheActiveRecordingAlone) {
    media("2025-01-02 10.00.00", "Tovrin a.mp4");
    active.insert("2025-01-02 10.00.00");
    probes["Tovrin a.mp4"] = {5, 0, 0, {1}};
    EXPECT_TRUE(recover().empty());
    EXPECT_TRUE(probed.empty());

    // A recording started under that name while the probe ran is not overwritten either.
    active.clear();
    const auto saved = recovery.recover(
        now, [&, calls = 0](const std::string&) mutable { return ++calls == 2; },
        [&](const auto&) { return std::optional<Probe>(probes["Tovrin a.mp4"]); });
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(std::filesystem::exists(root / "2025-01-02 10.00.00" / "recording.json"));
}

TEST_F(RecordingRecoveryTest, logsASaveThatFails) {
    media("gone", "Tovrin a.mp4");
    probes["Tovrin a.mp4"] = {5, 0, 0, {1}};
    const auto saved = recovery.recover(
        now,
        [&, calls = 0](const std::string&) mutable {
            if (++calls == 2) std::filesystem::remove_all(root / "gone");
            return false;
        },
        [&](const auto&) { return std::optional<Probe>(probes["Tovrin a.mp4"]); });
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(log.contains("recovery: gone: cannot save recording.json: "));
}

// The application quits while recovery runs: the main thread that would answer no longer turns,
// and the recovery's thread is joined as its owner goes. The wait must end when asked to.
TEST(RecordingRecoveryMainThread, theWaitForTheMainThreadEndsWhenItsOwnerGoes) {
    for (const bool mainTurns : {true, false}) {
        SCOPED_TRACE(mainTurns ? "the main thread answers" : "the main thread is gone");
        ManualMainQueue queue;
        std::stop_source ending;
        const auto isActive = RecordingRecovery::onMainThread(
            queue, [](const std::string& name) { return name == "now"; }, ending.get_token());
        auto answer = std::make_shared<std::promise<bool>>();
        auto answered = answer->get_future();
        std::thread([isActive, answer] { answer->set_value(isActive("now")); }).detach();
        if (mainTurns) {
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (answered.wait_for(1ms) != std::future_status::ready && std::chrono::steady_clock::now() < deadline)
                queue.runPending();
        } else {
            ending.request_stop();
        }
        ASSERT_EQ(answered.wait_for(5s), std::future_status::ready) << "the wait did not end";
        EXPECT_TRUE(answered.get());
    }
}

} // namespace
} // namespace tovrin
