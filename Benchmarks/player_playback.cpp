// Plays ten seconds of 1080p30 H.264 with AAC through the recordings' media player (FFmpeg
// decoding, pictures converted to RGBA, sound into PulseAudio) and compares the CPU time it
// took with ffmpeg doing the same work at the file's own pace: every picture decoded and
// converted to RGBA (drawn nowhere, as the player here draws nothing) and the sound played
// into PulseAudio. The player logs each picture it shows or
// drops with where the sound's clock stood (TOVRIN_PLAYBACK_LOG); the benchmark counts the
// dropped ones and how far the shown ones were from the sound. Run it under scripts/test-env.
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Log.hpp"

#include "Platform/Linux/FFmpegMediaPlayer.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

using namespace tovrin;

namespace {

double seconds(const timeval& value) { return static_cast<double>(value.tv_sec) + value.tv_usec / 1e6; }

double cpuOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main() {
    TemporaryFolder folder;
    const auto video = folder / "full-hd.mp4";
    const auto made = ChildProcess::run(
        "/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=10",
                            "-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-c:v", "libx264", "-preset", "veryfast",
                            "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", video.string()});
    if (made.exitCode != 0) {
        std::fprintf(stderr, "cannot make the video: %s\n", made.error.c_str());
        return 1;
    }
    setenv("TOVRIN_PLAYBACK_LOG", "1", 1);
    std::mutex linesLock;
    std::vector<double> distances; // shown pictures: the clock less the picture's time, in ms
    int dropped = 0;
    Log::setWriter([&](std::string_view line) {
        double picture = 0;
        double clock = 0;
        const std::string text(line);
        std::lock_guard lock(linesLock);
        if (std::sscanf(text.c_str(), "media playback: showed the picture of %lf s at %lf s", &picture, &clock) == 2)
            distances.push_back((clock - picture) * 1000);
        else if (text.starts_with("media playback: dropped"))
            ++dropped;
        else
            std::fprintf(stderr, "%s\n", text.c_str());
    });
    const double before = cpuOf(RUSAGE_SELF);
    ManualMainQueue queue;
    queue.realTimeLimit = std::chrono::milliseconds(60000);
    auto player = openFFmpegMediaPlayer(video, queue);
    if (!player) return 1;
    bool ended = false;
    int pictures = 0;
    player->onEnd = [&] { ended = true; };
    player->onFrame = [&](const MediaReader::Picture&) { ++pictures; };
    player->play();
    queue.runUntil([&] { return ended; });
    const double ours = cpuOf(RUSAGE_SELF) - before;
    std::printf("media player: %.2f s CPU for 10 s of 1080p30 (%d pictures shown)\n", ours, pictures);
    {
        std::lock_guard lock(linesLock);
        std::vector<double> sorted = distances;
        std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
        const auto beyond = std::count_if(sorted.begin(), sorted.end(), [](double d) { return std::abs(d) > 45; });
        std::printf("as the player logged them: %zu shown, %d dropped (goal 0); distance to the sound clock "
                    "median %.1f ms, 99th %.1f ms, furthest %.1f ms; %ld beyond 45 ms (goal 0)\n",
                    sorted.size(), dropped, sorted.empty() ? 0.0 : sorted[sorted.size() / 2],
                    sorted.empty() ? 0.0 : sorted[sorted.size() * 99 / 100], sorted.empty() ? 0.0 : sorted.back(),
                    static_cast<long>(beyond));
    }
    Log::setWriter({});

    if (!std::filesystem::exists("/usr/bin/ffmpeg")) {
        std::printf("ffmpeg is not installed: no comparison\n");
        return 0;
    }
    const double childrenBefore = cpuOf(RUSAGE_CHILDREN);
    const auto played = ChildProcess::run("/usr/bin/ffmpeg", {"-loglevel", "error", "-re", "-i", video.string(), "-map",
                                                              "0:v", "-pix_fmt", "rgba", "-f", "null", "-", "-map",
                                                              "0:a", "-f", "pulse", "default"});
    const double theirs = cpuOf(RUSAGE_CHILDREN) - childrenBefore;
    std::printf("ffmpeg -re, pictures to RGBA and sound to PulseAudio: %.2f s CPU (exit %d)\n", theirs,
                played.exitCode);
    std::printf("ours/theirs: %.2f\n", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
