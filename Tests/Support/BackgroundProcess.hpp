#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// A program that runs beside a test: standard input is /dev/null, standard output and error
// go to files in `folder`, which the test reads while it runs. The environment is this
// process's with `environment` laid over it. A program still running when the object goes is
// killed.
class BackgroundProcess {
public:
    using Environment = std::map<std::string, std::string>;

    BackgroundProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const Environment& environment, const std::filesystem::path& folder);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    pid_t pid() const { return m_pid; }
    std::string output() const;
    std::string error() const;

    // Waits until standard error holds `text`; false when it did not come in time or the
    // program ended without it.
    bool waitForError(const std::string& text, std::chrono::milliseconds timeLimit = std::chrono::seconds(20));

    void signal(int signalNumber);
    // The exit status once the program ended by itself, or none after `timeLimit` (it then
    // goes on running). -1 when a signal ended it.
    std::optional<int> wait(std::chrono::milliseconds timeLimit = std::chrono::seconds(20));

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::filesystem::path m_outputFile;
    std::filesystem::path m_errorFile;
};

} // namespace tovrin
