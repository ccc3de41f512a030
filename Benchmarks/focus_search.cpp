// How long the focus search takes at the dictation key's press, over accessible trees of
// growing size, never run by the tests:
//
//   scripts/test-env build/Benchmarks/focus_search [-r ROUNDS] [-n PARTS,PARTS...]
//
// For GTK 3 and GTK 4 (the test window of the dictation tests, through Debian's python3-gi),
// a window with PARTS labels above a focused password field; each round takes the focus
// snapshot the key-down takes. Prints one line a script can read per toolkit and size, the
// figures the median over the rounds with the lowest and highest in brackets:
//
//   toolkit=gtk4 parts=2000 capture_ms=41 (39-45) found=10/10 secure=10/10
//
// found counts the rounds whose snapshot named the field; a tree past the search's bounds
// (its time and its number of parts) ends the search without it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchmarkTiming.hpp"
#include "OrvelCore/Dictation/FocusSnapshot.hpp"
#include "Platform/Linux/AtspiAccessibility.hpp"

using namespace tovrin;

namespace {

bool runs(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 10;
    std::vector<int> sizes{0, 500, 2000, 6000};
    for (int index = 1; index + 1 < argc; index += 2) {
        const std::string option = argv[index];
        if (option == "-r") rounds = std::max(1, std::atoi(argv[index + 1]));
        if (option == "-n") {
            sizes.clear();
            std::stringstream list(argv[index + 1]);
            for (std::string size; std::getline(list, size, ',');)
                sizes.push_back(std::atoi(size.c_str()));
        }
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "focus_search: no X display; run it through scripts/test-env\n");
        return 1;
    }
    const std::string script = TOVRIN_SOURCE_DIR "/Tests/EndToEnd/DictationTestWindowGtk.py";
    const auto folder = std::filesystem::temp_directory_path() / ("focus-search-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    AtspiAccessibility accessibility;
    SystemClock clock;
    for (const char* toolkit : {"3", "4"}) {
        for (const int parts : sizes) {
            const auto report = folder / "report.json";
            std::filesystem::remove(report);
            pid_t window = 0;
            if (bench::spawnQuietly({"/usr/bin/python3", script, "--toolkit", toolkit, "--report", report.string(),
                                     "--focus", "password", "--filler", std::to_string(parts)},
                                    window) != 0) {
                std::fprintf(stderr, "focus_search: cannot start the GTK window\n");
                return 1;
            }
            for (int wait = 0; wait < 600 && !std::filesystem::exists(report); ++wait) {
                runs("/usr/bin/xdotool search --onlyvisible --pid " + std::to_string(window) +
                     " --name '^Dictation test window' windowfocus --sync >/dev/null 2>&1");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            // GTK joins the accessibility bus a while after its window shows.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            std::vector<double> times;
            int found = 0;
            int secure = 0;
            for (int round = 0; round < rounds; ++round) {
                const auto started = std::chrono::steady_clock::now();
                const FocusSnapshot snapshot = FocusSnapshot::capture(accessibility, clock);
                times.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
                found += snapshot.element ? 1 : 0;
                secure += snapshot.isSecure ? 1 : 0;
            }
            ::kill(window, SIGTERM);
            ::waitpid(window, nullptr, 0);
            std::sort(times.begin(), times.end());
            std::printf("toolkit=gtk%s parts=%d capture_ms=%.0f (%.0f-%.0f) found=%d/%d secure=%d/%d\n", toolkit, parts,
                        times[times.size() / 2], times.front(), times.back(), found, rounds, secure, rounds);
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
