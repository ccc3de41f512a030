#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "OrvelCore/Engines/EngineHost.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/ToolScript.hpp"

namespace tovrin {

// A user session inside a temporary folder: a home folder, a private runtime folder, a login
// shell that answers what the test tells it and records how it was asked, and a terminal
// opener that only records the scripts it was given.
class EngineTestHost : public ::testing::Test {
protected:
    ManualMainQueue queue;
    TemporaryFolder folder;
    std::filesystem::path home = folder / "home";
    std::filesystem::path scratch = folder / "run";
    std::filesystem::path shellLog = folder / "shell.log";
    std::filesystem::path shellAnswer = folder / "shell.answer";
    std::vector<std::filesystem::path> opened;
    EngineHost host{queue, {}, home, scratch, nullptr};

    void SetUp() override {
        std::filesystem::create_directories(home);
        std::filesystem::create_directory(scratch);
        std::filesystem::permissions(scratch, std::filesystem::perms::owner_all);
        const auto shell = writeToolScript(folder / "shells" / "zsh",
                                           "printf '%s\\n' \"$@\" >> " + shellQuoted(shellLog.string()) +
                                               "\necho --- >> " + shellQuoted(shellLog.string()) + "\ncat " +
                                               shellQuoted(shellAnswer.string()) + " 2>/dev/null");
        host.environment = {{"HOME", home.string()}, {"PATH", "/usr/bin:/bin"}, {"SHELL", shell.string()}};
        host.openInTerminal = [this](const std::filesystem::path& script) { opened.push_back(script); };
    }

    // What the fake login shell prints next time.
    void answerFromShell(const std::string& output) { std::ofstream(shellAnswer, std::ios::trunc) << output; }

    // How many times the fake login shell ran.
    int shellRuns() const {
        std::ifstream log(shellLog);
        std::string line;
        int runs = 0;
        while (std::getline(log, line))
            runs += line == "---";
        return runs;
    }
    std::string shellLogText() const {
        std::ifstream log(shellLog);
        std::stringstream text;
        text << log.rdbuf();
        return text.str();
    }

    // Starts an asynchronous operation and turns the main queue until its completion arrives.
    template <class T, class Start>
    T await(Start start) {
        std::optional<T> got;
        start([&](T value) { got = std::move(value); });
        queue.runUntil([&] { return got.has_value(); });
        return std::move(*got);
    }

    // A named pipe that a fake tool writes to when it reaches a given point ("echo > path"),
    // so that a test moves virtual time only once the tool is there.
    class Rendezvous {
    public:
        explicit Rendezvous(std::filesystem::path path)
            : m_path(std::move(path)) {
            if (::mkfifo(m_path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
            m_reader = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
        }
        ~Rendezvous() { ::close(m_reader); }
        Rendezvous(const Rendezvous&) = delete;
        Rendezvous& operator=(const Rendezvous&) = delete;
        const std::filesystem::path& path() const { return m_path; }
        std::string shellPath() const { return shellQuoted(m_path.string()); }

        // Runs the queue's posted tasks while waiting (up to 10 s) for the tool to arrive.
        bool reached(ManualMainQueue& queue) const {
            pollfd ready{m_reader, POLLIN, 0};
            for (int turn = 0; turn < 1000; ++turn) {
                queue.runPending();
                if (::poll(&ready, 1, 10) == 1 && (ready.revents & POLLIN)) return true;
            }
            return false;
        }

    private:
        std::filesystem::path m_path;
        int m_reader = -1;
    };

    // Entries of a fake tool's invocation log, one per line.
    static std::vector<std::string> linesOf(const std::filesystem::path& file) {
        std::ifstream stream(file);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(stream, line))
            lines.push_back(line);
        return lines;
    }
};

} // namespace tovrin
