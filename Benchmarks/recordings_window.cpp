// Times the recordings window's model over a large library, side by side with the programs it
// is measured against, in one run:
//
//   recordings_window search    matchesSearch over 500 recordings with 50 KB transcripts and
//                               a query that matches nothing: the first pass, a repeat (both
//                               in a search pass, as the home lists them; the repeat also
//                               without one), and `grep -rilF` of the query over the same
//                               files (whole process)
//   recordings_window reload    reload over 5,000 recordings, and `cat` of their
//                               recording.json files (whole process)
//   recordings_window memory    the resident memory over 2,000 and then 10,000 recordings
//                               with 50 KB transcripts: before a search, after one search
//                               pass that matches nothing, and after the window closes
//                               (releaseSearchTexts), with the closed window against the
//                               memory before the search
//
// With no argument it runs search and then reload. The timings print one line per side, in
// milliseconds (the best of five runs; the first pass of the search is made with a fresh model
// each round), then the ratios.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "BenchmarkTiming.hpp"
#include "IdleQueue.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tovrin;
using bench::bestOfFive;
using bench::IdleQueue;
using bench::runQuietly;

std::string words(std::mt19937& random, std::size_t bytes) {
    static const std::vector<std::string> vocabulary{"the",     "budget", "we",   "should", "review", "plan",   "Ana",
                                                     "roadmap", "and",    "next", "week",   "deck",   "hiring", "call"};
    std::string text = "# Transcript\n";
    while (text.size() < bytes) {
        text += "**[00:01]** ";
        for (int i = 0; i < 14; ++i)
            text += vocabulary[random() % vocabulary.size()] + " ";
        text += "\n";
    }
    return text;
}

RecordingLibrary makeLibrary(const fs::path& root, int count, std::size_t transcriptBytes) {
    RecordingLibrary library{root};
    fs::create_directories(root);
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
        RecordingInfo info;
        info.id = "recording-" + std::to_string(i);
        info.createdAt = std::chrono::system_clock::now() - std::chrono::minutes(i);
        info.duration = 600;
        info.title = "Meeting number " + std::to_string(i);
        info.source = "Firefox";
        info.videoFile = info.id + ".mp4";
        fs::create_directories(root / info.id);
        library.save(info);
        if (transcriptBytes > 0) {
            std::ofstream(root / info.id / "transcript.md") << words(random, transcriptBytes);
            std::ofstream(root / info.id / "summary.md") << "# Notes\n- Review the deck\n";
        }
    }
    return library;
}

int search() {
    ScratchFolder scratch(fs::temp_directory_path(), "recordings-bench-");
    const auto root = scratch.path() / "Recordings";
    const auto library = makeLibrary(root, 500, 50 * 1024);
    SettingsStore settings(scratch.path() / "settings.json");
    SystemClock clock;
    RecordingLive live(clock);
    IdleQueue queue;
    const std::string query = "zzqqxx";

    std::unique_ptr<RecordingsModel> model;
    auto fresh = [&] {
        model = std::make_unique<RecordingsModel>(library, settings, live, queue, clock);
        model->reload();
        model->search = query;
    };
    int matched = 0;
    // As the home lists it: one loop inside a search pass.
    auto pass = [&] {
        const auto scope = model->searchPass();
        for (const auto& info : model->recordings)
            matched += model->matchesSearch(info) ? 1 : 0;
    };
    auto passWithoutScope = [&] {
        for (const auto& info : model->recordings)
            matched += model->matchesSearch(info) ? 1 : 0;
    };
    runQuietly({"grep", "-rilF", query, root.string()}); // the same warm page cache for both
    const double grep = bestOfFive({}, [&] { runQuietly({"grep", "-rilF", query, root.string()}); });
    const double first = bestOfFive(fresh, pass);
    const double repeat = bestOfFive({}, pass);
    const double repeatWhole = bestOfFive({}, passWithoutScope);
    std::cout << "grep -rilF (whole process)   " << grep << " ms\n"
              << "matchesSearch, first pass    " << first << " ms (" << first / grep << "x grep)\n"
              << "matchesSearch, repeat        " << repeat << " ms (" << repeat / grep << "x grep)\n"
              << "  the repeat outside a pass  " << repeatWhole << " ms (" << repeatWhole / grep
              << "x grep; every path walked whole)\n";
    if (matched != 0) std::cerr << "unexpected matches: " << matched << "\n";
    return 0;
}

int reload() {
    ScratchFolder scratch(fs::temp_directory_path(), "recordings-bench-");
    const auto root = scratch.path() / "Recordings";
    const auto library = makeLibrary(root, 5000, 0);
    SettingsStore settings(scratch.path() / "settings.json");
    SystemClock clock;
    RecordingLive live(clock);
    IdleQueue queue;
    RecordingsModel model(library, settings, live, queue, clock);
    std::vector<std::string> cat{"cat"};
    for (int i = 0; i < 5000; ++i)
        cat.push_back((root / ("recording-" + std::to_string(i)) / "recording.json").string());
    runQuietly(cat);
    const double catTime = bestOfFive({}, [&] { runQuietly(cat); });
    const double reloadTime = bestOfFive({}, [&] { model.reload(); });
    std::cout << "cat of 5000 recording.json (whole process)  " << catTime << " ms\n"
              << "reload of 5000 recordings                   " << reloadTime << " ms (" << reloadTime / catTime
              << "x cat)\n";
    return model.recordings.size() == 5000 ? 0 : 1;
}

// The resident memory of this process, in MiB.
double residentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

int memory() {
    SystemClock clock;
    RecordingLive live(clock);
    IdleQueue queue;
    int matched = 0;
    // The smaller library first, so that its figures come from a process that never held more.
    for (const int count : {2000, 10000}) {
        ScratchFolder scratch(fs::temp_directory_path(), "recordings-bench-");
        const auto library = makeLibrary(scratch.path() / "Recordings", count, 50 * 1024);
        SettingsStore settings(scratch.path() / "settings.json");
        RecordingsModel model(library, settings, live, queue, clock);
        model.reload();
        const double before = residentMiB();
        model.search = "zzqqxx";
        {
            const auto scope = model.searchPass();
            for (const auto& info : model.recordings)
                matched += model.matchesSearch(info) ? 1 : 0;
        }
        const double during = residentMiB();
        model.search.clear();
        model.releaseSearchTexts(); // what the window does when it closes
        const double after = residentMiB();
        std::printf("%d recordings: resident before the search %.1f MiB, during it %.1f MiB, after the window "
                    "closes %.1f MiB; closed/before %.2f\n",
                    count, before, during, after, after / before);
    }
    if (matched != 0) std::cerr << "unexpected matches: " << matched << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "search") return search();
    if (what == "reload") return reload();
    if (what == "memory") return memory();
    // With nothing named, the two timings, as the README's line runs them.
    if (what.empty()) {
        const int searched = search();
        return searched != 0 ? searched : reload();
    }
    std::cerr << "usage: recordings_window [search|reload|memory]\n";
    return 64;
}
