#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Recordings/PlayerController.hpp"
#include "OrvelCore/Theme/AudioPlayerCardModel.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Platform/Linux/PulseAudioFilePlayers.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/SpeakerMonitor.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class PlayerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("TOVRIN_TEST_PULSE")) GTEST_SKIP() << "needs the PulseAudio server of scripts/test-env";
    }

    // Ten seconds of numbered test pictures with a 440 Hz tone, as H.264 and AAC.
    fs::path makeVideo(const std::string& name) {
        const fs::path file = folder / name;
        const auto made = ChildProcess::run(
            "/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=10",
                                "-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-c:v", "libx264", "-pix_fmt",
                                "yuv420p", "-g", "60", "-c:a", "aac", "-shortest", file.string()});
        EXPECT_EQ(made.exitCode, 0) << made.error;
        return file;
    }

    TemporaryFolder folder;
    ManualMainQueue queue;
    FFmpegMediaReader reader;
    PulseAudioFilePlayers players{reader, &queue};
    SerialQueue renderQueue{"poster rendering"};
};

TEST_F(PlayerEndToEnd, aVideoShowsItsPosterPlaysIntoTheSpeakerAndRewindsAtItsEnd) {
    const fs::path video = makeVideo("talk.mp4");
    MediaPlayerController controller(queue, renderQueue, reader, players);
    controller.setUrl(video);
    controller.preparePoster();
    queue.runUntil([&] { return controller.poster().has_value(); });
    EXPECT_EQ(controller.poster()->width, 320);
    EXPECT_EQ(controller.posterTime(), 1.0);

    int ticks = 0;
    const Connection counting = controller.changed.connect([&] { ++ticks; });
    const float heard = heardWhile(folder.path(), [&] {
        controller.play(8.0);
        queue.runUntil([&] { return controller.frame().has_value() && controller.time() > 8.3; });
        queue.runUntil([&] { return !controller.playing(); });
    });
    EXPECT_GT(heard, 0.1f) << "the monitor of ci_speaker heard nothing";
    EXPECT_EQ(controller.time(), 0) << "the end rewinds";
    EXPECT_GT(ticks, 10);
    EXPECT_EQ(controller.frame()->width, 320);

    // A pause silences the speaker at once.
    controller.play(2.0);
    queue.runUntil([&] { return controller.time() > 2.3; });
    controller.pausePlayer();
    controller.setPlaying(false);
    std::this_thread::sleep_for(300ms);
    const float afterPause = heardWhile(folder.path(), [] { std::this_thread::sleep_for(600ms); });
    EXPECT_LT(afterPause, 0.01f) << "the speaker still played after the pause";
    EXPECT_NEAR(controller.player()->position(), 2.3, 0.5);
}

// A teammate's entry or a damaged record that claims 1e300 s puts that on the scrubber: a
// click there lands at the media's end, playback ends, and the main queue gets a tick or two,
// not an endless stream of them.
TEST_F(PlayerEndToEnd, aScrubToAnAbsurdTimeEndsPlaybackWithoutFloodingTheMainQueue) {
    const fs::path video = makeVideo("talk.mp4");
    auto controller = std::make_unique<MediaPlayerController>(queue, renderQueue, reader, players);
    controller->setUrl(video);
    int changes = 0;
    const Connection counting = controller->changed.connect([&] { ++changes; });
    controller->play(2.0);
    queue.runUntil([&] { return controller->time() > 2.2; });
    ASSERT_TRUE(controller->length());
    EXPECT_NEAR(*controller->length(), 10.0, 0.1);

    changes = 0;
    AudioPlayerCardModel::scrub(*controller, 1e300);
    constexpr int flood = 1000;
    queue.runUntil([&] { return !controller->playing() || changes > flood; });
    const std::size_t waiting = queue.pendingTaskCount();
    EXPECT_LE(changes, 20) << "ticks flooded the main queue";
    EXPECT_LE(waiting, 20u);
    if (changes > flood) {
        // A clock that runs away never lets its player's thread stop: leave it to the end of
        // the run rather than wait for it.
        (void)controller.release();
        return;
    }
    EXPECT_FALSE(controller->playing());
    EXPECT_EQ(controller->time(), 0) << "the end rewinds";
}

TEST_F(PlayerEndToEnd, filesThatAreNoPlayableVideoGiveNoPosterAndOneLogLine) {
    const fs::path whole = makeVideo("whole.mp4");
    const fs::path cut = folder / "cut.mp4";
    fs::copy_file(whole, cut);
    fs::resize_file(cut, fs::file_size(whole) / 2);
    std::ofstream(folder / "notes.mp4") << "these are notes, not a video\n";
    std::ofstream(folder / "stream.mp4") << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" << whole.string()
                                         << "\n#EXT-X-ENDLIST\n";
    for (const char* name : {"cut.mp4", "notes.mp4", "stream.mp4"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        MediaPlayerController controller(queue, renderQueue, reader, players);
        controller.setUrl(folder / name);
        controller.preparePoster();
        queue.runUntil([] { return SerialQueue::outstandingTasks() == 0; });
        queue.runPending();
        EXPECT_FALSE(controller.poster());
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(players.openMedia(folder / name), nullptr) << "nor does it play";
    }
}

} // namespace
} // namespace tovrin
