// Times the home screen's task list over a large library, in one run:
//
//   task_list    gatherTasks over 500 finished recordings with 5 KB notes (and 60 KB
//                transcripts beside them, which it must not read): the first, cold gathering
//                with a fresh file cache beside `cat` of the same summary.md files (whole
//                process), and a warm gathering, as each redraw makes, beside the 16.7 ms of
//                one 60 Hz frame.
//
// Each line is in milliseconds, the best of five runs, then the ratio.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "BenchmarkTiming.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"
#include "OrvelCore/Recordings/RecordingsHome/TaskList.hpp"
#include "OrvelCore/Recordings/SearchTextCache.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tovrin;
using bench::bestOfFive;
using bench::runQuietly;

constexpr int recordings = 500;
constexpr double frame = 1000.0 / 60;

// About 5 KB of notes: a summary paragraph, six tasks with times and owners, two bugs.
std::string notes(int index) {
    std::string text = "## Summary <!-- summary -->\n";
    while (text.size() < 4200)
        text += "The team went through the launch plan, the budget and the hiring for the next quarter. ";
    text += "\n\n## Tasks <!-- tasks -->\n";
    for (int task = 0; task < 6; ++task)
        text += "- Follow up on item " + std::to_string(task) + " of meeting " + std::to_string(index) + " [" +
                std::to_string(task + 1) + ":0" + std::to_string(task) + "] <!-- owner: Ana; due: Friday -->\n";
    text += "\n## Bugs <!-- bugs -->\n- The export fails on the second click\n- The list jumps when scrolled\n";
    return text;
}

} // namespace

int main() {
    ScratchFolder scratch(fs::temp_directory_path(), "task-list-bench-");
    const auto root = scratch.path() / "Recordings";
    fs::create_directories(root);
    RecordingLibrary library{root};
    std::vector<RecordingInfo> records;
    std::vector<std::string> cat{"cat"};
    const std::string transcript(60 * 1024, 'w');
    for (int i = 0; i < recordings; ++i) {
        RecordingInfo info;
        info.id = "recording-" + std::to_string(i);
        info.createdAt = std::chrono::system_clock::now() - std::chrono::hours(i);
        info.duration = 600;
        info.title = "Meeting number " + std::to_string(i);
        info.summary = RecordingInfo::Stage::done;
        info.doneChanges = {"The list jumps when scrolled"};
        fs::create_directories(root / info.id);
        library.save(info);
        std::ofstream(root / info.id / "summary.md") << notes(i);
        std::ofstream(root / info.id / "transcript.md") << transcript;
        cat.push_back((root / info.id / "summary.md").string());
        records.push_back(std::move(info));
    }

    std::size_t gathered = 0;
    std::unique_ptr<SearchTextCache> texts;
    std::unique_ptr<TaskList::ParsedNotes> parsed;
    runQuietly(cat); // the same warm page cache for both
    const double catTime = bestOfFive({}, [&] { runQuietly(cat); });
    auto gather = [&] { gathered = TaskList::gatherTasks(records, library, *texts, parsed.get()).size(); };
    const double cold = bestOfFive(
        [&] {
            texts = std::make_unique<SearchTextCache>();
            parsed = std::make_unique<TaskList::ParsedNotes>();
        },
        gather);
    const double warm = bestOfFive({}, gather);
    std::cout << "cat of " << recordings << " summary.md (whole process)  " << catTime << " ms\n"
              << "gatherTasks, cold                    " << cold << " ms (" << cold / catTime << "x cat)\n"
              << "gatherTasks, warm                    " << warm << " ms (" << warm / frame
              << " of one 60 Hz frame, 16.7 ms)\n";
    return gathered == static_cast<std::size_t>(recordings) * 8 ? 0 : 1;
}
