#include "Platform/Linux/PulseAudioFilePlayers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/SpeakerMonitor.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

bool waitFor(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!flag && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    return flag;
}

TEST(PulseAudioFilePlayers, aKeptFilePlaysIntoTheDefaultSinkToItsEnd) {
    if (!std::getenv("TOVRIN_TEST_PULSE")) GTEST_SKIP() << "needs the PulseAudio server of scripts/test-env";
    TemporaryFolder folder;
    const auto tone = folder / "tone.m4a";
    const auto made = ChildProcess::run("/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                                   "sine=frequency=440:duration=0.6", "-c:a", "aac", tone.string()});
    ASSERT_EQ(made.exitCode, 0) << made.error;
    std::ofstream(folder / "notes.txt") << "not a sound";

    FFmpegMediaReader reader;
    PulseAudioFilePlayers players(reader);
    EXPECT_EQ(players.open(folder / "missing.m4a"), nullptr);
    EXPECT_EQ(players.open(folder / "notes.txt"), nullptr);

    auto player = players.open(tone);
    ASSERT_NE(player, nullptr);
    std::atomic<bool> finished = false;
    player->onFinished = [&] { finished = true; };
    const float heard = heardWhile(folder.path(), [&] {
        player->play();
        EXPECT_TRUE(waitFor(finished, 20s)) << "the sound never reported its end";
        std::this_thread::sleep_for(200ms);
    });
    EXPECT_GT(heard, 0.1f) << "the monitor of ci_speaker heard nothing";

    // A stopped sound reports no end.
    auto stopped = players.open(tone);
    std::atomic<bool> ended = false;
    stopped->onFinished = [&] { ended = true; };
    stopped->play();
    stopped->stop();
    EXPECT_FALSE(waitFor(ended, 1s));
}

} // namespace
} // namespace tovrin
