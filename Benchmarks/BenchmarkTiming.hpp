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
#include <functional>
#include <iostream>
#include <string>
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

// Starts a program with its output thrown away; false if it cannot start.
inline bool spawnQuietly(const std::vector<std::string>& arguments, pid_t& child) {
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const bool spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

// Runs a program with its output thrown away and waits for it; a program that cannot start
// ends the benchmark.
inline void runQuietly(const std::vector<std::string>& arguments) {
    pid_t child = 0;
    if (!spawnQuietly(arguments, child)) {
        std::cerr << "cannot start " << arguments[0] << "\n";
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
    if (!spawnQuietly(arguments, child)) return {};
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return {};
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
            static_cast<double>(usage.ru_maxrss) / 1024.0, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

} // namespace tovrin::bench
