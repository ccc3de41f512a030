// Screen recording cost: the CPU time one recorded minute of a 1920x1080 screen takes, and
// the frames dropped after the start, for Tovrin's recorder and for the ffmpeg command line
// recording the same X screen and sound server monitor with the same encoder preset.
//
//   CaptureRecordingBenchmark [--seconds N] [--rounds R] [--content window|busy]
//       starts its own 1920x1080 Xvfb with moving content and records it N seconds (default
//       20) with each recorder in turn, R rounds (default 3); prints one line per run and the
//       medians. Needs a sound server with a default output (run it under scripts/test-env).
//   CaptureRecordingBenchmark record --display :N --seconds S --output FILE [--microphone]
//       one recording with Tovrin's recorder (for timing from outside).
//   CaptureRecordingBenchmark animate --display :N [--content window|busy]
//       draws moving content on the display until it is killed.
//
// Output lines are "key=value" pairs separated by spaces.

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <fcntl.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "OrvelCore/Capture/ScreenRecorder.hpp"
#include "Platform/Linux/FFmpegMediaWriter.hpp"
#include "Platform/Linux/LinuxCapturePermissions.hpp"
#include "Platform/Linux/PulseAudioDevices.hpp"
#include "Platform/Linux/PulseAudioSource.hpp"
#include "Platform/Linux/X11ScreenSource.hpp"

extern char** environ;

namespace tovrin {
namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int framesPerSecond = 30; // the recording settings' default

// The main queue of a program without an event loop: tasks run when `runUntil` turns it.
class PlainMainQueue final : public MainQueue {
public:
    void post(Task task) override {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_all();
    }
    TimerID after(std::chrono::nanoseconds, Task) override { return 0; }
    TimerID every(std::chrono::nanoseconds, Task) override { return 0; }
    void cancel(TimerID) override {}
    bool isMainThread() const override { return std::this_thread::get_id() == m_main; }
    void runUntil(const std::function<bool()>& done) override {
        while (!done()) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    std::thread::id m_main = std::this_thread::get_id();
};

std::string option(int argc, char** argv, const std::string& name, const std::string& fallback) {
    for (int index = 1; index + 1 < argc; ++index) {
        if (argv[index] == name) return argv[index + 1];
    }
    return fallback;
}

bool flag(int argc, char** argv, const std::string& name) {
    for (int index = 1; index < argc; ++index) {
        if (argv[index] == name) return true;
    }
    return false;
}

int record(int argc, char** argv) {
    const std::string display = option(argc, argv, "--display", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    const double seconds = std::stod(option(argc, argv, "--seconds", "20"));
    const std::filesystem::path output = option(argc, argv, "--output", "recording.mp4");
    std::filesystem::remove(output);

    PlainMainQueue queue;
    SystemClock clock;
    PulseConnection connection;
    PulseAudioDevices devices(connection);
    PulseAudioSource audio(connection);
    X11ScreenSource screens(display.c_str());
    FFmpegMediaWriterFactory writers;
    LinuxCapturePermissions permissions;
    ScreenRecorder recorder({queue, clock, audio, devices, screens, writers, permissions});

    ScreenRecorder::Options options;
    options.microphone = flag(argc, argv, "--microphone");
    options.systemAudio = true;
    options.framesPerSecond = framesPerSecond;
    options.maxDimension = 1920;
    std::optional<Result<void>> started;
    recorder.start(output, options, [&](Result<void> result) { started = result; });
    queue.runUntil([&] { return started.has_value(); });
    try {
        started->value();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot record: %s\n", error.what());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::optional<MediaRecorder::Summary> summary;
    recorder.finish([&](MediaRecorder::Summary value) { summary = value; });
    queue.runUntil([&] { return summary.has_value(); });
    std::printf("recorded seconds=%.3f frames=%lld dropped=%lld size=%dx%d\n", summary->duration,
                static_cast<long long>(summary->videoFrames), static_cast<long long>(summary->droppedFrames),
                summary->width, summary->height);
    return 0;
}

// Moving content on a still desktop: a window-sized area (half the screen's width and height)
// whose rows of coloured blocks scroll and whose specks change, redrawn 30 times a second;
// "--content busy" moves the whole screen 60 times a second instead. Each frame is drawn off
// screen and shown with one copy, so a grab never sees half a frame.
int animate(int argc, char** argv) {
    const std::string display = option(argc, argv, "--display", "");
    const bool busy = option(argc, argv, "--content", "window") == "busy";
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t background[] = {screen->black_pixel};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, background);
    xcb_map_window(connection, window);
    const xcb_pixmap_t canvas = xcb_generate_id(connection);
    xcb_create_pixmap(connection, screen->root_depth, canvas, window, width, height);
    const xcb_gcontext_t context = xcb_generate_id(connection);
    xcb_create_gc(connection, context, window, 0, nullptr);
    std::mt19937 random(7);
    std::vector<std::uint32_t> colours(64);
    for (auto& colour : colours)
        colour = random() & 0xFFFFFF;

    const auto fill = [&](std::uint32_t colour, int x, int y, int w, int h) {
        xcb_change_gc(connection, context, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t rectangle{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                        static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
        xcb_poly_fill_rectangle(connection, canvas, context, 1, &rectangle);
    };
    const auto blocks = [&](int left, int top, int areaWidth, int areaHeight, int shift) {
        for (int row = 0; row < areaHeight / 40; ++row) {
            for (int column = -1; column <= areaWidth / 120; ++column) {
                fill(colours[static_cast<std::size_t>(row * 7 + column + 1) % colours.size()],
                     left + column * 120 + (row % 2 ? shift : -shift), top + row * 40, 112, 34);
            }
        }
    };
    blocks(0, 0, width, height, 0); // the still desktop
    const int areaLeft = busy ? 0 : width / 4;
    const int areaTop = busy ? 0 : height / 4;
    const int areaWidth = busy ? width : width / 2;
    const int areaHeight = busy ? height : height / 2;
    for (long frame = 0;; ++frame) {
        fill(0, areaLeft, areaTop, areaWidth, areaHeight);
        blocks(areaLeft, areaTop, areaWidth, areaHeight, static_cast<int>((frame * 6) % 120));
        for (int index = 0; index < 40; ++index) {
            fill(random() & 0xFFFFFF, areaLeft + static_cast<int>(random() % areaWidth),
                 areaTop + static_cast<int>(random() % areaHeight), static_cast<int>(random() % 60 + 4),
                 static_cast<int>(random() % 30 + 4));
        }
        xcb_copy_area(connection, canvas, window, context, 0, 0, 0, 0, width, height);
        xcb_flush(connection);
        std::this_thread::sleep_for(std::chrono::milliseconds(busy ? 500 / framesPerSecond : 1000 / framesPerSecond));
        if (xcb_connection_has_error(connection)) return 0;
    }
}

pid_t spawn(const std::vector<std::string>& arguments, const char* output = nullptr, const char* errors = nullptr) {
    std::vector<char*> pointers;
    for (const auto& argument : arguments)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors ? errors : "/dev/null",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int status = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return status == 0 ? pid : -1;
}

struct Run {
    double cpuSeconds = 0;
    double wallSeconds = 0;
};

Run waitFor(pid_t pid, std::chrono::steady_clock::time_point started) {
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const auto seconds = [](const timeval& value) { return double(value.tv_sec) + value.tv_usec / 1e6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int compare(int argc, char** argv) {
    const double seconds = std::stod(option(argc, argv, "--seconds", "20"));
    const int rounds = std::stoi(option(argc, argv, "--rounds", "3"));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tovrin-capture-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    // Our own X server of the size under test; its number comes back through a pipe.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return 1;
    const pid_t xvfb = ::fork();
    if (xvfb == 0) {
        ::dup2(pipeEnds[1], 3);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        const std::string screenSize = std::to_string(width) + "x" + std::to_string(height) + "x24";
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screenSize.c_str(), "-nolisten", "tcp", nullptr);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    char number[32] = {};
    const ssize_t read = ::read(pipeEnds[0], number, sizeof number - 1);
    ::close(pipeEnds[0]);
    if (read <= 0) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const std::string display = ":" + std::string(number, std::strcspn(number, "\n"));
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string content = option(argc, argv, "--content", "window");
    const pid_t animator = spawn({self, "animate", "--display", display, "--content", content});
    // An idle null sink renders in blocks of two seconds, which would hold back the first
    // sound of every run (and make the ffmpeg command line repeat frames to wait for it): a
    // small recorder keeps the speakers' monitor running with a short latency.
    const char* monitor = "@DEFAULT_MONITOR@";
    const pid_t keeper = spawn({"parec", "--latency-msec=10", "--raw", "-d", monitor}, "/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::system("pactl suspend-sink @DEFAULT_SINK@ 1; pactl suspend-sink @DEFAULT_SINK@ 0");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> dropped;
    for (int round = 0; round < rounds; ++round) {
        const auto ourOutput = (folder / "tovrin.txt").string();
        auto started = std::chrono::steady_clock::now();
        const pid_t recorder = spawn({self, "record", "--display", display, "--seconds", std::to_string(seconds),
                                      "--output", (folder / "tovrin.mp4").string()},
                                     ourOutput.c_str());
        const Run our = waitFor(recorder, started);
        long long frames = 0, lost = 0;
        if (FILE* report = std::fopen(ourOutput.c_str(), "r")) {
            double recorded = 0;
            if (std::fscanf(report, "recorded seconds=%lf frames=%lld dropped=%lld", &recorded, &frames, &lost) != 3)
                frames = -1;
            std::fclose(report);
        }
        started = std::chrono::steady_clock::now();
        const std::string duration = std::to_string(seconds);
        const auto ffmpegErrors = (folder / "ffmpeg.txt").string();
        const pid_t ffmpeg = spawn({"ffmpeg",
                                    "-y",
                                    "-nostdin",
                                    "-loglevel",
                                    "error",
                                    "-stats",
                                    "-f",
                                    "x11grab",
                                    "-framerate",
                                    std::to_string(framesPerSecond),
                                    "-video_size",
                                    std::to_string(width) + "x" + std::to_string(height),
                                    "-i",
                                    display,
                                    "-f",
                                    "pulse",
                                    "-i",
                                    monitor,
                                    "-c:v",
                                    "libx264",
                                    "-preset",
                                    "ultrafast",
                                    "-pix_fmt",
                                    "yuv420p",
                                    "-c:a",
                                    "aac",
                                    "-t",
                                    duration,
                                    (folder / "ffmpeg.mp4").string()},
                                   nullptr, ffmpegErrors.c_str());
        const Run their = waitFor(ffmpeg, started);
        // The command line's own count of repeated and dropped frames, from its last progress line.
        long long repeated = -1, skipped = -1;
        if (FILE* progress = std::fopen(ffmpegErrors.c_str(), "r")) {
            std::string text;
            char chunk[4096];
            while (std::size_t got = std::fread(chunk, 1, sizeof chunk, progress))
                text.append(chunk, got);
            std::fclose(progress);
            const auto dup = text.rfind("dup=");
            const auto drop = text.rfind("drop=");
            if (dup != std::string::npos) repeated = std::atoll(text.c_str() + dup + 4);
            if (drop != std::string::npos) skipped = std::atoll(text.c_str() + drop + 5);
        }
        const double perMinute = 60.0 / seconds;
        ours.push_back(our.cpuSeconds * perMinute);
        theirs.push_back(their.cpuSeconds * perMinute);
        dropped.push_back(double(lost));
        std::printf("round=%d tovrin_cpu_s_per_min=%.2f tovrin_wall_s=%.2f tovrin_frames=%lld tovrin_dropped=%lld "
                    "ffmpeg_cpu_s_per_min=%.2f ffmpeg_wall_s=%.2f ffmpeg_dup=%lld ffmpeg_drop=%lld ratio=%.3f\n",
                    round + 1, our.cpuSeconds * perMinute, our.wallSeconds, frames, lost, their.cpuSeconds * perMinute,
                    their.wallSeconds, repeated, skipped, our.cpuSeconds / std::max(their.cpuSeconds, 1e-9));
        std::fflush(stdout);
    }
    std::printf("median tovrin_cpu_s_per_min=%.2f ffmpeg_cpu_s_per_min=%.2f ratio=%.3f tovrin_dropped=%.0f\n",
                median(ours), median(theirs), median(ours) / std::max(median(theirs), 1e-9), median(dropped));

    ::kill(keeper, SIGTERM);
    ::waitpid(keeper, nullptr, 0);
    ::kill(animator, SIGTERM);
    ::waitpid(animator, nullptr, 0);
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
    std::filesystem::remove_all(folder);
    return 0;
}

} // namespace
} // namespace tovrin

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "record") return tovrin::record(argc, argv);
    if (mode == "animate") return tovrin::animate(argc, argv);
    return tovrin::compare(argc, argv);
}
