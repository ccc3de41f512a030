#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tovrin {

// Runs a program to its end for a test: standard input is /dev/null (so it is not a
// terminal), standard output and error are collected. The environment is this process's with
// `environment` laid over it. A program still running after `timeLimit` is killed, and the
// result says so.
struct ChildProcess {
    struct Result {
        int exitCode = -1; // -1 when the program did not exit by itself
        int signal = 0;    // the signal that ended it, when one did
        std::string output;
        std::string error;
    };

    using Environment = std::map<std::string, std::string>;

    static Result run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const Environment& environment = {},
                      std::chrono::milliseconds timeLimit = std::chrono::seconds(60));

    // HOME and every XDG folder inside `root` (home at root/home), for a program that must
    // not touch the real home folder.
    static Environment homeIn(const std::filesystem::path& root);
};

} // namespace tovrin
