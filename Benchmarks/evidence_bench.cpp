// Whole-process time and peak memory of evidence cards and GIFs against the ffmpeg command
// line on the same file and moment: a card against one frame written as PNG, a GIF against
// ffmpeg's palette filters (no dithering) over the same 3 seconds at 800 pixels and 10 frames
// a second. The moment lies 8 seconds past the file's only key frame, so both decode those
// seconds. Prints one line per figure: "<what> <resolution> median_s=<s> peak_rss_mb=<mb>".
//
// Usage: evidence_bench [path to tovrin] (default: the tovrin beside this program's folder).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Run {
    double seconds = 0;
    long peakKilobytes = 0;
    int status = -1;
};

// Runs the program with a clean environment but for HOME, and measures the child alone.
Run measure(const std::vector<std::string>& command, const std::string& home) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> arguments;
        for (const auto& argument : command)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        setenv("HOME", home.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execvp(arguments[0], arguments.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKilobytes = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void report(const std::string& what, const std::string& resolution, std::vector<Run> runs) {
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    long peak = 0;
    bool failed = false;
    for (const auto& run : runs) {
        peak = std::max(peak, run.peakKilobytes);
        failed = failed || run.status != 0;
    }
    std::printf("%s %s median_s=%.3f peak_rss_mb=%.1f%s\n", what.c_str(), resolution.c_str(),
                runs[runs.size() / 2].seconds, peak / 1024.0, failed ? " FAILED" : "");
    std::fflush(stdout);
}

int system(const std::string& command) {
    return std::system(command.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    const std::string tovrin = argc > 1 ? argv[1] : (self.parent_path().parent_path() / "tovrin").string();
    char pattern[] = "/tmp/evidence-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::string home = root + "/home";
    constexpr int runs = 5;

    for (const auto& [name, size] : {std::pair{"1080p", "1920x1080"}, std::pair{"4K", "3840x2160"}}) {
        const std::string folder = home + "/Videos/Tovrin/" + name;
        std::filesystem::create_directories(folder);
        const std::string video = folder + "/screen.mp4";
        if (system("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=" + std::string(size) +
                   ":rate=30:duration=12 -c:v libx264 -preset veryfast -g 1000 -pix_fmt yuv420p " + video) != 0) {
            std::fprintf(stderr, "ffmpeg could not make the %s video\n", name);
            return 1;
        }
        std::ofstream(folder + "/recording.json")
            << R"({"id":")" << name
            << R"(","createdAt":"2025-03-04T10:00:00Z","kind":"screen","videoFile":"screen.mp4","title":"Bench",)"
            << R"("transcript":"done","summary":"done"})";
        std::ofstream(folder + "/summary.md") << "# Bench\n\n## Tasks\n\n- The moment [0:08]\n";

        // The item at 8 s: its card shows 8 s, its GIF the window from 6.2 s to 9.2 s.
        std::vector<Run> card, cardFFmpeg, gif, gifFFmpeg, ffmpegThreads;
        for (int index = 0; index < runs; ++index) {
            card.push_back(measure({tovrin, "evidence", name, "--item", "1"}, home));
            cardFFmpeg.push_back(
                measure({"ffmpeg", "-y", "-ss", "8", "-i", video, "-frames:v", "1", root + "/frame.png"}, home));
            ffmpegThreads.push_back(measure(
                {"ffmpeg", "-y", "-threads", "4", "-ss", "8", "-i", video, "-frames:v", "1", root + "/frame.png"},
                home));
            gif.push_back(measure({tovrin, "evidence", name, "--item", "1", "--gif"}, home));
            gifFFmpeg.push_back(
                measure({"ffmpeg", "-y", "-ss", "6.2", "-t", "3", "-i", video, "-vf",
                         "fps=10,scale=800:-2,split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=none", "-loop", "0",
                         root + "/clip.gif"},
                        home));
        }
        report("card", name, card);
        report("ffmpeg_frame_png", name, cardFFmpeg);
        report("ffmpeg_frame_png_threads4", name, ffmpegThreads);
        report("card_and_gif", name, gif);
        report("ffmpeg_palette_gif", name, gifFFmpeg);
    }
    std::filesystem::remove_all(root);
    return 0;
}
