#include "Platform/Linux/FFmpegMediaPlayer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <thread>

#include "Support/ChildProcess.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

fs::path makeClip(const fs::path& folder, const std::string& name, bool withSound, int seconds) {
    const fs::path file = folder / name;
    std::vector<std::string> arguments{"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                       "testsrc=size=160x90:rate=30:duration=" + std::to_string(seconds)};
    if (withSound) {
        const std::vector<std::string> sound{"-f",    "lavfi", "-i", "sine=frequency=440:duration=" + std::to_string(seconds),
                                             "-c:a", "aac",   "-shortest"};
        arguments.insert(arguments.end(), sound.begin(), sound.end());
    }
    for (const char* argument : {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "90"}) arguments.emplace_back(argument);
    arguments.push_back(file.string());
    const auto made = ChildProcess::run("/usr/bin/ffmpeg", arguments);
    EXPECT_EQ(made.exitCode, 0) << made.error;
    return file;
}

TEST(FFmpegMediaPlayer, anExactSeekPlaysFromTheTargetAndAPauseStopsTheTicks) {
    if (!std::getenv("TOVRIN_TEST_PULSE")) GTEST_SKIP() << "needs the PulseAudio server of scripts/test-env";
    TemporaryFolder folder;
    const fs::path clip = makeClip(folder.path(), "clip.mp4", true, 6);
    ManualMainQueue queue;
    auto player = openFFmpegMediaPlayer(clip, queue);
    ASSERT_NE(player, nullptr);
    std::vector<double> ticks;
    int pictures = 0;
    player->onTick = [&](double at) { ticks.push_back(at); };
    player->onFrame = [&](const MediaReader::Picture& picture) {
        ++pictures;
        EXPECT_EQ(picture.width, 160);
    };
    EXPECT_EQ(player->status(), PlaybackStatus::paused);
    player->seek(3.7, true);
    player->play();
    queue.runUntil([&] { return ticks.size() >= 3; });
    EXPECT_GE(ticks.front(), 3.7);
    EXPECT_LT(ticks.front(), 4.1) << "playback started well after the target";
    EXPECT_EQ(player->status(), PlaybackStatus::playing);
    EXPECT_GT(pictures, 0);

    player->pause();
    EXPECT_EQ(player->status(), PlaybackStatus::paused);
    const double pausedAt = player->position();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    queue.runPending();
    ticks.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    queue.runPending();
    EXPECT_TRUE(ticks.empty()) << "ticks went on after the pause";
    EXPECT_NEAR(player->position(), pausedAt, 0.2);
}

TEST(FFmpegMediaPlayer, aVideoWithoutSoundIsPacedByTheClockToItsEnd) {
    TemporaryFolder folder;
    const fs::path clip = makeClip(folder.path(), "silent.mp4", false, 2);
    ManualMainQueue queue;
    auto player = openFFmpegMediaPlayer(clip, queue);
    ASSERT_NE(player, nullptr);
    bool ended = false;
    int pictures = 0;
    double last = 0;
    player->onTick = [&](double at) { last = at; };
    player->onEnd = [&] { ended = true; };
    player->onFrame = [&](const MediaReader::Picture&) { ++pictures; };
    const auto started = std::chrono::steady_clock::now();
    player->play();
    queue.runUntil([&] { return last > 0.6; });
    player->pause();
    const double pausedAt = player->position();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    queue.runPending();
    player->play();
    queue.runUntil([&] { return last > pausedAt + 0.15; });
    EXPECT_NEAR(player->position(), pausedAt + 0.2, 0.2) << "resuming lost the place";
    queue.runUntil([&] { return ended; });
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GT(took, 1.5) << "the pictures were not paced";
    EXPECT_GT(pictures, 30);
    EXPECT_GT(last, 1.7);
    EXPECT_EQ(player->status(), PlaybackStatus::paused);
}

// Played from the start to its end, a clip accounts for each of its pictures in its log (a
// picture late under load may be dropped), and its last ones, decoded ahead of the clock
// when the file runs out, are shown when the clock reaches them, not all at once.
TEST(FFmpegMediaPlayer, playedToItsEndAClipShowsItsLastPicturesInTime) {
    setenv("TOVRIN_PLAYBACK_LOG", "1", 1);
    for (const bool withSound : {false, true}) {
        SCOPED_TRACE(withSound ? "with sound" : "without sound");
        if (withSound && !std::getenv("TOVRIN_TEST_PULSE")) {
            unsetenv("TOVRIN_PLAYBACK_LOG");
            GTEST_SKIP() << "the clip with sound needs the PulseAudio server of scripts/test-env";
        }
        TemporaryFolder folder;
        const fs::path clip = makeClip(folder.path(), "clip.mp4", withSound, 2);
        ManualMainQueue queue;
        queue.realTimeLimit = std::chrono::milliseconds(20000);
        LogCapture log;
        auto player = openFFmpegMediaPlayer(clip, queue);
        ASSERT_NE(player, nullptr);
        bool ended = false;
        int pictures = 0;
        int afterTheEnd = 0;
        player->onEnd = [&] { ended = true; };
        player->onFrame = [&](const MediaReader::Picture&) { ++(ended ? afterTheEnd : pictures); };
        player->play();
        queue.runUntil([&] { return ended; });
        queue.runPending();
        EXPECT_EQ(afterTheEnd, 0);
        int shown = 0;
        int dropped = 0;
        double lastPicture = -1;
        double lastClock = -1;
        for (const std::string& line : log.lines()) {
            double picture = 0;
            double clock = 0;
            if (std::sscanf(line.c_str(), "media playback: showed the picture of %lf s at %lf s", &picture, &clock) == 2) {
                ++shown;
                lastPicture = picture;
                lastClock = clock;
            } else if (line.starts_with("media playback: dropped")) {
                ++dropped;
            }
        }
        EXPECT_EQ(shown, pictures) << "each picture shown is logged";
        EXPECT_EQ(shown + dropped, 60) << "every picture of the clip is shown or dropped";
        EXPECT_NEAR(lastPicture, 59.0 / 30, 0.01) << "the clip's last picture is the last shown";
        EXPECT_TRUE(std::isfinite(lastClock)) << "the last picture was shown before its time";
        EXPECT_GE(lastClock, lastPicture - 0.001) << "the last picture was shown before its time";
    }
    unsetenv("TOVRIN_PLAYBACK_LOG");
}

// What a damaged record or a teammate's entry can put on the scrubber: every seek lands in
// the clip, and the picture there is shown.
TEST(FFmpegMediaPlayer, aSeekOutsideTheMediaLandsAtItsStartOrItsEnd) {
    TemporaryFolder folder;
    const fs::path clip = makeClip(folder.path(), "silent.mp4", false, 2);
    ManualMainQueue queue;
    auto player = openFFmpegMediaPlayer(clip, queue);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->length());
    const double length = *player->length();
    EXPECT_NEAR(length, 2.0, 0.05);
    int pictures = 0;
    player->onFrame = [&](const MediaReader::Picture&) { ++pictures; };
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double requested;
        double lands;
    } cases[] = {{std::numeric_limits<double>::quiet_NaN(), 0}, {-infinity, 0}, {-5, 0},      {1.5, 1.5},
                 {infinity, length},                          {1e300, length}, {1e18, length}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        const int before = pictures;
        player->seek(c.requested, true);
        EXPECT_EQ(player->position(), c.lands);
        queue.runUntil([&] { return pictures > before; });
        EXPECT_EQ(player->status(), PlaybackStatus::paused);
    }
}

TEST(FFmpegMediaPlayer, opensOnlyLocalMPEG4Files) {
    TemporaryFolder folder;
    std::ofstream(folder / "notes.mp4") << "not a video\n";
    std::ofstream(folder / "list.mp4") << "#EXTM3U\n#EXTINF:1,\nhttp://127.0.0.1:9/a.ts\n#EXT-X-ENDLIST\n";
    const auto wav = folder / "tone.wav";
    ASSERT_EQ(ChildProcess::run("/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                                    "sine=duration=0.5", wav.string()})
                  .exitCode,
              0);
    ManualMainQueue queue;
    for (const char* name : {"missing.mp4", "notes.mp4", "list.mp4", "tone.wav"})
        EXPECT_EQ(openFFmpegMediaPlayer(folder / name, queue), nullptr) << name;
}

} // namespace
} // namespace tovrin
