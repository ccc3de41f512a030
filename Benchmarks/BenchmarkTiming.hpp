#pragma once

// The timing the benchmarks share, and running the peer programs they are compared with.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace tovrin::bench {

// The best of `rounds` runs of `run`, in milliseconds; `setUp`, when given, runs untimed before each.
inline double bestOf(int rounds, const std::function<void()>& setUp, const std::function<void()>& run) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        if (setUp) setUp();
        const auto started = std::chrono::steady_clock::now();
        run();
        best = std::min(best,
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    return best;
}

inline double bestOfFive(const std::function<void()>& setUp, const std::function<void()>& run) {
    return bestOf(5, setUp, run);
}

inline double bestOfFive(const std::function<void()>& run) {
    return bestOf(5, {}, run);
}

// The middle value (the upper of the two middle ones for an even count); 0 for none.
inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// How much longer one side took than the other, as the median of the rounds' own differences
// (round by round, so a slow moment of the machine weighs on both sides of one difference), in
// words: "2.1 ms over the list" or, when ours was the quicker, "0.61 ms under the list".
inline std::string marginText(const std::vector<double>& oursMs, const std::vector<double>& theirsMs,
                              std::string_view theirs) {
    std::vector<double> differences;
    for (std::size_t round = 0; round < std::min(oursMs.size(), theirsMs.size()); ++round)
        differences.push_back(oursMs[round] - theirsMs[round]);
    const double margin = median(differences);
    std::ostringstream text;
    text << (margin < 0 ? -margin : margin) << " ms " << (margin < 0 ? "under " : "over ") << theirs;
    return text.str();
}

// Starts a program with its output thrown away, in `folder` when one is given; the error
// number of why it cannot start, or 0. A peer handed many files (cat of a large library) is
// given them relative to their folder: absolute paths under a deep temporary folder outgrow
// the room the kernel gives a program's arguments.
inline int spawnQuietly(const std::vector<std::string>& arguments, pid_t& child, const std::string& folder = {}) {
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Runs a program with its output thrown away, in `folder` when one is given, and waits for
// it; a program that cannot start ends the benchmark, saying why.
inline void runQuietly(const std::vector<std::string>& arguments, const std::string& folder = {}) {
    pid_t child = 0;
    if (const int error = spawnQuietly(arguments, child, folder); error != 0) {
        std::cerr << "cannot start " << arguments[0] << ": " << std::strerror(error) << "\n";
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// A program's whole run as its own process: wall time, peak resident memory and whether it
// succeeded.
struct ProcessRun {
    double seconds = 0;
    double peakMiB = 0;
    bool succeeded = false;
};

// Runs a program with its output thrown away, as `runQuietly` does, and measures it alone.
inline ProcessRun measuredRun(const std::vector<std::string>& arguments) {
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (spawnQuietly(arguments, child) != 0) return {};
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return {};
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
            static_cast<double>(usage.ru_maxrss) / 1024.0, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

} // namespace tovrin::bench
