// Times the tray application's start over libraries of 200, 2,000 and 10,000 recordings, as a
// user starts it, side by side with `cat` of the same files, in one run:
//
//   ready    from the spawn of `tovrin --skip-doctor` to its banner line ("· ^C to quit"),
//            beside `find -exec cat` of every recording.json (whole process)
//   window   from ready, a second `tovrin` handing over the link that opens the newest
//            recording, to the daemon's "recordings: showing" line, beside `find -exec cat`
//            of every recording.json and summary.md (whole process)
//
// An empty library's start is printed first: the program's own cost before any recording.
// Each figure is the median of three fresh starts, in milliseconds. The library is written as
// the program writes it (folders named by date, each with its record, transcript and notes).
// Run it inside scripts/test-env, which gives it the X server, session bus and sound server.
//
//   scripts/test-env build/Benchmarks/library_startup [COUNT...]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tovrin;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The environment of this process with `changes` laid over it, as posix_spawn takes it.
class Environment {
public:
    explicit Environment(const std::map<std::string, std::string>& changes) {
        for (char** entry = environ; *entry; ++entry) {
            const std::string line = *entry;
            const auto name = line.substr(0, line.find('='));
            if (!changes.contains(name)) m_lines.push_back(line);
        }
        for (const auto& [name, value] : changes)
            m_lines.push_back(name + "=" + value);
        for (auto& line : m_lines)
            m_pointers.push_back(line.data());
        m_pointers.push_back(nullptr);
    }
    char** get() { return m_pointers.data(); }

private:
    std::vector<std::string> m_lines;
    std::vector<char*> m_pointers;
};

// A program whose standard error is read through a pipe, so a line is seen the moment it is
// written; standard input and output are /dev/null.
class Program {
public:
    Program(const std::vector<std::string>& arguments, Environment& environment) {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) std::exit(1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environment.get()) != 0) {
            std::cerr << "cannot start " << arguments[0] << "\n";
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        m_error = pipeEnds[0];
    }
    ~Program() {
        stop();
        ::close(m_error);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Reads standard error until it holds `text`; false when the program ends first or 60 s pass.
    bool waitFor(const std::string& text) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (m_text.find(text, m_searched) == std::string::npos) {
            m_searched = m_text.size() > text.size() ? m_text.size() - text.size() : 0;
            pollfd descriptor{.fd = m_error, .events = POLLIN, .revents = 0};
            if (Clock::now() > deadline || ::poll(&descriptor, 1, 1000) < 0) return false;
            if (!(descriptor.revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const auto got = ::read(m_error, buffer, sizeof buffer);
            if (got <= 0) return false;
            m_text.append(buffer, std::size_t(got));
        }
        m_searched = m_text.find(text, m_searched) + text.size();
        return true;
    }
    const std::string& text() const { return m_text; }

    // Reads standard error to its end and waits for the program.
    void finish() {
        char buffer[4096];
        while (true) {
            const auto got = ::read(m_error, buffer, sizeof buffer);
            if (got <= 0) break;
            m_text.append(buffer, std::size_t(got));
        }
        int status = 0;
        if (m_pid > 0) ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    void stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_error = -1;
    std::string m_text;
    std::size_t m_searched = 0;
};

void runToEnd(const std::vector<std::string>& arguments, Environment& environment) {
    Program program(arguments, environment);
    program.finish();
}

struct Library {
    fs::path home;
    std::string newest;
};

// `count` finished screen recordings a minute apart, in the folders the program makes.
Library writeLibrary(const fs::path& home, int count) {
    const RecordingLibrary library{home / "Videos" / "Tovrin"};
    Library written{.home = home, .newest = {}};
    const auto now = std::chrono::system_clock::now();
    for (int i = 0; i < count; ++i) {
        RecordingInfo info = library.create(now - std::chrono::minutes(i + 1), RecordingInfo::Kind::screen);
        info.duration = 1800 + i % 600;
        info.width = 1920;
        info.height = 1080;
        info.bytes = 250'000'000;
        info.hasMicrophone = true;
        info.hasSystemAudio = true;
        info.title = "Weekly planning " + std::to_string(i);
        info.source = "Firefox";
        info.transcript = RecordingInfo::Stage::done;
        info.summary = RecordingInfo::Stage::done;
        info.transcriptModel = "base";
        info.language = "en";
        library.save(info);
        RecordingLibrary::writePrivate("# Transcript\n\n**[00:01] Ana:** We should review the plan before Friday.\n",
                                       library.file(info.id, "transcript.md"));
        RecordingLibrary::writePrivate("# Notes\n\n## Summary\nThe plan is on track.\n\n## Action items\n"
                                       "- [ ] Ana sends the deck\n",
                                       library.file(info.id, "summary.md"));
        if (i == 0) written.newest = info.id;
    }
    return written;
}

std::string linkID(const std::string& id) {
    std::string escaped;
    for (const char c : id)
        escaped += c == ' ' ? std::string("%20") : std::string(1, c);
    return escaped;
}

struct Figures {
    double ready = 0;
    double window = 0;
};

// One fresh start of the daemon over the library, then the link that opens its newest recording.
std::optional<Figures> startOnce(const std::string& program, const Library& library) {
    Environment environment({{"HOME", library.home.string()},
                             {"XDG_CONFIG_HOME", (library.home / ".config").string()},
                             {"XDG_CACHE_HOME", (library.home / ".cache").string()},
                             {"XDG_DATA_HOME", (library.home / ".local" / "share").string()},
                             {"XDG_STATE_HOME", (library.home / ".local" / "state").string()},
                             {"XDG_VIDEOS_DIR", (library.home / "Videos").string()},
                             {"TOVRIN_MODELHUB_URL", "http://127.0.0.1:9/"},
                             {"QT_QPA_PLATFORM", "xcb"}});
    Figures figures;
    const auto started = Clock::now();
    Program daemon({program, "--skip-doctor"}, environment);
    if (!daemon.waitFor("· ^C to quit")) {
        std::cerr << "the daemon did not start:\n" << daemon.text() << "\n";
        return std::nullopt;
    }
    figures.ready = millisecondsSince(started);
    if (!library.newest.empty()) {
        const auto asked = Clock::now();
        runToEnd({program, "tovrin://recordings/open?id=" + linkID(library.newest)}, environment);
        if (!daemon.waitFor("recordings: showing " + library.newest)) {
            std::cerr << "the window did not open:\n" << daemon.text() << "\n";
            return std::nullopt;
        }
        figures.window = millisecondsSince(asked);
    }
    return figures;
}

// `find -exec cat {} +` of the library's files of the names given, in milliseconds.
double catFiles(const Library& library, const std::vector<std::string>& names) {
    std::vector<std::string> arguments{"find", (library.home / "Videos" / "Tovrin").string(), "("};
    for (const auto& name : names) {
        if (arguments.back() != "(") arguments.push_back("-o");
        arguments.insert(arguments.end(), {"-name", name});
    }
    arguments.insert(arguments.end(), {")", "-exec", "cat", "{}", "+"});
    Environment environment({});
    const auto started = Clock::now();
    runToEnd(arguments, environment);
    return millisecondsSince(started);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        std::cerr << "run inside scripts/test-env: the daemon needs the X server and session bus\n";
        return 2;
    }
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {200, 2000, 10000};
    const std::string program = TOVRIN_EXECUTABLE;
    ScratchFolder scratch(fs::temp_directory_path(), "library-startup-");

    auto measure = [&](const Library& library) -> std::optional<Figures> {
        std::vector<double> ready, window;
        startOnce(program, library); // the program's own files into the page cache
        for (int round = 0; round < 3; ++round) {
            const auto figures = startOnce(program, library);
            if (!figures) return std::nullopt;
            ready.push_back(figures->ready);
            window.push_back(figures->window);
        }
        return Figures{median(ready), median(window)};
    };

    const Library empty = writeLibrary(scratch.path() / "empty", 0);
    const auto base = measure(empty);
    if (!base) return 1;
    std::printf("%-8s %10s %10s %12s %10s %10s %12s\n", "count", "ready", "cat json", "ready/cat", "window",
                "cat both", "window/cat");
    std::printf("%-8d %8.1f ms %10s %12s %10s %10s %12s\n", 0, base->ready, "-", "-", "-", "-", "-");
    for (const int count : counts) {
        const Library library = writeLibrary(scratch.path() / ("library-" + std::to_string(count)), count);
        const std::vector<std::string> records{"recording.json"}, both{"recording.json", "summary.md"};
        catFiles(library, both);
        const auto ours = measure(library);
        if (!ours) return 1;
        std::vector<double> catRecords, catBoth;
        for (int round = 0; round < 3; ++round) {
            catRecords.push_back(catFiles(library, records));
            catBoth.push_back(catFiles(library, both));
        }
        const double theirsReady = median(catRecords), theirsWindow = median(catBoth);
        std::printf("%-8d %8.1f ms %7.1f ms %12.2f %7.1f ms %7.1f ms %12.2f\n", count, ours->ready, theirsReady,
                    ours->ready / theirsReady, ours->window, theirsWindow, ours->window / theirsWindow);
        std::printf("%-8s %8.1f ms past the empty library's start\n", "", ours->ready - base->ready);
        std::fflush(stdout);
    }
    return 0;
}
