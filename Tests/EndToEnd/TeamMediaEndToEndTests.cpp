// A teammate's recording as the detail screen meets it: shared to s3rver through the real S3
// client, its notes downloaded into the screen, and its media streamed from a presigned
// address (and from a local HTTPS server trusted through TOVRIN_TEST_CA) into the test
// session's speaker.
#include <gtest/gtest.h>

#include <QApplication>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Recordings/PlayerController.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Team/HttpSession.hpp"
#include "OrvelCore/Team/TeamKeychain.hpp"
#include "OrvelCore/Team/TeamSyncModel.hpp"
#include "OrvelCore/Theme/AudioPeaksStore.hpp"
#include "OrvelUI/Recordings/RecordingDetailView.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Platform/Linux/PulseAudioFilePlayers.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/S3rverProcess.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/StaticHTTPSServer.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/SpeakerMonitor.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

class TeamMediaEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("TOVRIN_TEST_PULSE")) GTEST_SKIP() << "needs the PulseAudio server of scripts/test-env";
        queue.setNow(std::chrono::system_clock::now());
    }

    // Three seconds of test pictures with a 440 Hz tone, as H.264 and AAC.
    fs::path makeVideo(const fs::path& file) {
        fs::create_directories(file.parent_path());
        const auto made = ChildProcess::run(
            "/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=size=320x180:rate=30:duration=3", "-f", "lavfi", "-i",
                                "sine=frequency=440:duration=3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "30",
                                "-c:a", "aac", "-shortest", file.string()});
        EXPECT_EQ(made.exitCode, 0) << made.error;
        return file;
    }

    // Plays the stream at `address` to its end; what the speaker's monitor heard, and how many
    // pictures came.
    std::pair<float, std::uint64_t> playToTheEnd(const std::string& address) {
        MediaPlayerController controller(queue, renderQueue, reader, players);
        controller.setStream(address);
        const float heard = heardWhile(folder.path(), [&] {
            controller.play(std::nullopt);
            queue.runUntil([&] { return controller.time() > 1.0; });
            queue.runUntil([&] { return !controller.playing(); });
        });
        EXPECT_EQ(controller.time(), 0) << "the end rewinds";
        return {heard, controller.frameCount()};
    }

    TemporaryFolder folder;
    ManualMainQueue queue;
    FFmpegMediaReader reader;
    PulseAudioFilePlayers players{reader, &queue};
    SerialQueue renderQueue{"poster rendering"};
};

TEST_F(TeamMediaEndToEnd, aRecordingSharedToABucketShowsItsNotesAndStreamsFromThere) {
    if (!S3rverProcess::available(TOVRIN_SOURCE_DIR))
        GTEST_SKIP() << "s3rver is not installed (scripts/install-deps installs it)";
    S3rverProcess server(TOVRIN_SOURCE_DIR, folder / "s3rver");
    ASSERT_TRUE(server.running()) << server.log();

    SettingsStore settings{folder / "settings.json"};
    Settings team = settings.current();
    team.team.endpoint = server.endpoint();
    team.team.bucket = "team";
    team.team.memberName = "Ana Lima";
    settings.save(team);
    MemoryKeychain keychain;
    TeamKeychain(keychain).saveKeys({S3rverProcess::accessKey, S3rverProcess::secretKey});
    RecordingLibrary library{folder / "Recordings"};
    RecordingInfo info = library.create(std::chrono::system_clock::now() - 1h, RecordingInfo::Kind::screen);
    info.title = "Onboarding review";
    info.duration = 3;
    info.transcript = RecordingInfo::Stage::done;
    info.summary = RecordingInfo::Stage::done;
    library.save(info);
    makeVideo(library.file(info.id, info.videoFile));
    const std::string notes = "## Tasks\n\n- Redraw the onboarding screens [0:02]\n";
    std::ofstream(library.file(info.id, "summary.md")) << notes;
    std::ofstream(library.file(info.id, "transcript.md")) << "# Onboarding review\n\n**[0:00]** Hello.\n";

    HttpSession session(queue);
    TeamSyncModel sync{TeamSyncModel::Services{queue, queue, settings, library, keychain,
                                               TeamSyncModel::s3Buckets(session, queue), nullptr, nullptr}};
    std::optional<bool> shared;
    sync.setShared(info.id, true, [&](bool succeeded) { shared = succeeded; });
    queue.runUntil([&] { return shared.has_value(); });
    ASSERT_TRUE(*shared) << sync.lastError().value_or("");
    ASSERT_EQ(sync.shared().size(), 1u);
    const SharedEntry entry = sync.shared()[0];

    // The detail screen of the entry, as a teammate opens it.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name};
    QApplication application(argc, argv);
    ThemeEnvironment theme(queue, queue);
    RecordingLive live{queue};
    RecordingsModel model{library, settings, live, queue, queue};
    model.team = &sync;
    const OpenRecording opened = OpenRecording::ofTeam(entry.id());
    model.opened = opened;
    AudioPeaksStore peaks{queue, reader};
    {
        RecordingDetailView view(model, opened, RecordingDetailServices{queue, renderQueue, reader, players, nullptr, &peaks});
        view.resize(1000, 720);
        view.show();
        queue.runUntil([&] {
            return view.shownNotesState() == NotesColumnState::notes && view.player().poster().has_value();
        });
        EXPECT_EQ(view.player().poster()->width, 320) << "the poster is read from the stream";
        EXPECT_EQ(view.detail().summaryMarkdown(), notes);
        ASSERT_TRUE(view.player().stream());
        EXPECT_TRUE(view.player().stream()->starts_with(server.endpoint() + "/team/"));
        EXPECT_NE(view.player().stream()->find("X-Amz-Signature="), std::string::npos);
    }

    std::optional<Result<std::string>> address;
    sync.mediaURL(entry, [&](Result<std::string> url) { address = std::move(url); });
    queue.runUntil([&] { return address.has_value(); });
    ASSERT_TRUE(address->ok());
    const auto [heard, pictures] = playToTheEnd(address->value());
    EXPECT_GT(heard, 0.1f) << "the monitor of ci_speaker heard nothing of the stream";
    EXPECT_GT(pictures, 30u);
}

TEST_F(TeamMediaEndToEnd, aRecordingStreamsOverHTTPSFromAServerTrustedThroughTheTestAuthority) {
    fs::create_directories(folder / "tls");
    StaticHTTPSServer server(folder / "tls");
    server.put("/members/ana/r1/r1.mp4", contents(makeVideo(folder / "clip" / "r1.mp4")), "video/mp4");
    const ScopedEnvironment trusted(std::map<std::string, std::string>{{"TOVRIN_TEST_CA", server.authorityFile().string()}});
    const auto [heard, pictures] = playToTheEnd(server.baseURL() + "/members/ana/r1/r1.mp4?X-Amz-Signature=abc");
    EXPECT_GT(heard, 0.1f) << "the monitor of ci_speaker heard nothing of the stream";
    EXPECT_GT(pictures, 30u);
    EXPECT_FALSE(server.requests().empty());

    // Without the authority the same address is refused by the TLS check: nothing plays.
    const ScopedEnvironment untrusted(std::map<std::string, std::string>{{"TOVRIN_TEST_CA", ""}});
    MediaPlayerController controller(queue, renderQueue, reader, players);
    controller.setStream(server.baseURL() + "/members/ana/r1/r1.mp4");
    controller.play(std::nullopt);
    queue.runUntil([&] { return !controller.playing(); });
    EXPECT_EQ(controller.frameCount(), 0u);
}

} // namespace
} // namespace tovrin
