// Times the tray application's start over libraries of 200, 2,000 and 10,000 recordings, as a
// user starts it, in one run:
//
//   ready    from the spawn of `tovrin --skip-doctor` to its banner line ("· ^C to quit"): a
//            whole program's start, of which the library read is one part
//   window   from ready, a second `tovrin` handing over the link that opens the newest
//            recording, to the daemon's "recordings: showing" line; within the 10 s after the
//            start, the window lists the records the start read, so it reads no record again
//   read     the library read itself, as the start makes it (every recording.json listed and
//            decoded, in this process), beside `find -exec cat` of the same files less that
//            command's run over an empty library (its own start)
//
// The program's own start over an empty library is printed beside each count (its fixed
// cost), and its window over a library of one recording (a link to a recording the library
// does not list is refused by the command before any hand-over). Only the read
// has a peer: no other program does the work of a start or of the window. The files and bytes
// of the read are printed beside it; both sides read exactly those. Each figure is the median
// of three fresh starts (of five reads), in milliseconds. The library is written as the program
// writes it (folders named by date, each with its record, transcript and notes). Run it inside
// scripts/test-env, which gives it the X server, session bus and sound server.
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

// The lowest and highest of the rounds, as "low-high".
std::string spread(const std::vector<double>& values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    char text[48];
    std::snprintf(text, sizeof text, "%.1f-%.1f", *low, *high);
    return text;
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
// written; standard input is /dev/null, standard output `output`.
class Program {
public:
    Program(const std::vector<std::string>& arguments, Environment& environment,
            const std::string& output = "/dev/null") {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) std::exit(1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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

void runToEnd(const std::vector<std::string>& arguments, Environment& environment,
              const std::string& output = "/dev/null") {
    Program program(arguments, environment, output);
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
    std::string readySpread, windowSpread;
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
    if (library.newest.empty()) return figures; // a link to no recording is refused by the command
    const auto asked = Clock::now();
    runToEnd({program, "tovrin://recordings/open?id=" + linkID(library.newest)}, environment);
    if (!daemon.waitFor("recordings: showing " + library.newest)) {
        std::cerr << "the window did not open:\n" << daemon.text() << "\n";
        return std::nullopt;
    }
    figures.window = millisecondsSince(asked);
    return figures;
}

fs::path recordingsRoot(const Library& library) {
    return library.home / "Videos" / "Tovrin";
}

// The files the read opens, and their bytes.
std::pair<int, std::uintmax_t> recordFiles(const Library& library) {
    int files = 0;
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(recordingsRoot(library))) {
        if (!entry.is_regular_file() || entry.path().filename() != RecordingLibrary::recordFileName) continue;
        ++files;
        bytes += entry.file_size();
    }
    return {files, bytes};
}

// The start's read of the library, in milliseconds, and the records it listed.
std::pair<double, std::size_t> readLibrary(const Library& library) {
    const RecordingLibrary recordings{recordingsRoot(library)};
    const auto started = Clock::now();
    const auto records = recordings.allWithUnfinished();
    return {millisecondsSince(started), records.size()};
}

// `find -exec cat {} +` of the library's files of the names given, in milliseconds; what cat
// wrote goes to `output`.
double catFiles(const Library& library, const std::vector<std::string>& names, const std::string& output = "/dev/null") {
    std::vector<std::string> arguments{"find", recordingsRoot(library).string(), "("};
    for (const auto& name : names) {
        if (arguments.back() != "(") arguments.push_back("-o");
        arguments.insert(arguments.end(), {"-name", name});
    }
    arguments.insert(arguments.end(), {")", "-exec", "cat", "{}", "+"});
    Environment environment({});
    const auto started = Clock::now();
    runToEnd(arguments, environment, output);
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
        return Figures{median(ready), median(window), spread(ready), spread(window)};
    };

    const Library empty = writeLibrary(scratch.path() / "empty", 0);
    const Library single = writeLibrary(scratch.path() / "single", 1);
    auto base = measure(empty);
    const auto oneRecording = measure(single);
    if (!base || !oneRecording) return 1;
    base->window = oneRecording->window;
    base->windowSpread = oneRecording->windowSpread;
    const std::vector<std::string> records{std::string(RecordingLibrary::recordFileName)};
    std::vector<double> catEmptyRuns;
    for (int round = 0; round < 5; ++round)
        catEmptyRuns.push_back(catFiles(empty, records));
    const double catEmpty = median(catEmptyRuns);
    std::printf("the program's own start: ready %.1f ms over an empty library; window %.1f ms over a library of one "
                "recording (spread of the rounds %s and %s ms)\n",
                base->ready, base->window, base->readySpread.c_str(), base->windowSpread.c_str());
    std::printf("find -exec cat over an empty library: %.1f ms (its own start, taken off its reads below)\n\n",
                catEmpty);
    std::printf("%-7s %11s %11s %11s %11s | %10s %10s %9s %7s %10s\n", "count", "ready", "at 0", "window",
                "at 1", "read", "cat", "read/cat", "files", "bytes");
    for (const int count : counts) {
        const Library library = writeLibrary(scratch.path() / ("library-" + std::to_string(count)), count);
        catFiles(library, records);
        const auto ours = measure(library);
        if (!ours) return 1;
        std::vector<double> reads, cats;
        std::size_t listed = 0;
        readLibrary(library);
        for (int round = 0; round < 5; ++round) {
            const auto [milliseconds, recordCount] = readLibrary(library);
            reads.push_back(milliseconds);
            listed = recordCount;
            cats.push_back(catFiles(library, records));
        }
        const double read = median(reads), cat = std::max(median(cats) - catEmpty, 0.001);
        const auto [files, bytes] = recordFiles(library);
        const fs::path written = scratch.path() / "cat-output";
        catFiles(library, records, written.string());
        const auto catBytes = fs::file_size(written);
        fs::remove(written);
        std::printf("%-7d %8.1f ms %8.1f ms %8.1f ms %8.1f ms | %7.1f ms %7.1f ms %9.2f %7d %10ju\n", count, ours->ready,
                    base->ready, ours->window, base->window, read, cat, read / cat, files, bytes);
        std::printf("%-7s ready %.1f ms past the empty library's, window %.1f ms past the one recording's; the read "
                    "listed %zu records from those files, cat wrote %ju bytes\n",
                    "", ours->ready - base->ready, ours->window - base->window, listed, catBytes);
        std::printf("%-7s spread of the rounds (ms): ready %s, window %s, read %s, cat as run (with its start) %s\n", "",
                    ours->readySpread.c_str(), ours->windowSpread.c_str(), spread(reads).c_str(), spread(cats).c_str());
        std::fflush(stdout);
    }
    return 0;
}
