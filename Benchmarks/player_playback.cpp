// Plays ten seconds of 1080p30 H.264 with AAC through the recordings' media player (FFmpeg
// decoding, pictures converted to RGBA, sound into PulseAudio) and compares the CPU time it
// took with `ffplay -autoexit` playing the same file. Run it under scripts/test-env.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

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

    if (!std::filesystem::exists("/usr/bin/ffplay")) {
        std::printf("ffplay is not installed: no comparison\n");
        return 0;
    }
    const double childrenBefore = cpuOf(RUSAGE_CHILDREN);
    const auto played = ChildProcess::run("/usr/bin/ffplay", {"-loglevel", "error", "-autoexit", video.string()});
    const double theirs = cpuOf(RUSAGE_CHILDREN) - childrenBefore;
    std::printf("ffplay -autoexit: %.2f s CPU (exit %d)\n", theirs, played.exitCode);
    std::printf("ratio: %.2f (goal at most 1.5)\n", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
