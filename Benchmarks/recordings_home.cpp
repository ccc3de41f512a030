// Times the recordings window's home over 500 recordings (5 KB notes, 60 KB transcripts),
// drawn offscreen, in one run:
//
//   warm redraw      the recent list (`homeItems`), the task list (`gatherTasks` and its rows,
//                    as a change of the model redraws them) and the home redrawn with its
//                    visible rows, the library's texts already read once
//   search keystroke one more character typed into the search, or taken back: the list filtered
//                    through every recording's notes and transcript, and the home redrawn with
//                    its rows made anew (all 500, or none)
//   cold first draw  a fresh model's first home, tasks and rows, which reads every summary.md,
//                    beside `cat` of the same summary.md files (whole process)
//   cold search draw a fresh model's first search draw, which reads every summary.md and
//                    transcript.md, beside `cat` of the same files (whole process)
//
// Each prints milliseconds (the best of five runs): the warm ones beside the 16.7 ms of one
// 60 Hz frame with their share of it, the cold ones with their ratios to `cat`.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPixmap>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "BenchmarkTiming.hpp"
#include "IdleQueue.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"
#include "OrvelCore/Recordings/RecordingsHome/HomeLists.hpp"
#include "OrvelCore/Recordings/RecordingsHome/TaskList.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Team/TeamSync.hpp"
#include "OrvelUI/Recordings/HomeViews.hpp"
#include "OrvelUI/Recordings/TaskListView.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tovrin;
using bench::bestOfFive;
using bench::IdleQueue;
using bench::runQuietly;

constexpr double frame = 1000.0 / 60;

std::string words(std::mt19937& random, std::size_t bytes) {
    static const std::vector<std::string> vocabulary{"budget", "roadmap", "launch", "review", "customer", "deck",
                                                     "hiring", "pricing", "design", "follow", "up", "next"};
    std::string text;
    while (text.size() < bytes) text += vocabulary[random() % vocabulary.size()] + (random() % 9 ? " " : ".\n");
    return text;
}

// The library, and the notes and transcript files the search reads.
std::vector<std::string> makeLibrary(const fs::path& root) {
    RecordingLibrary library{root};
    fs::create_directories(root);
    std::mt19937 random(7);
    std::vector<std::string> files;
    const auto now = std::chrono::system_clock::now();
    for (int i = 0; i < 500; ++i) {
        RecordingInfo info;
        char id[32];
        std::snprintf(id, sizeof id, "2025-%02d-%02d %02d.00.00", 1 + i / 60 % 12, 1 + i % 28, i % 24);
        info.id = id;
        info.title = "Meeting " + std::to_string(i);
        info.createdAt = now - std::chrono::hours(3 * i);
        info.duration = 600 + i;
        info.hasMicrophone = true;
        info.transcript = RecordingInfo::Stage::done;
        info.summary = RecordingInfo::Stage::done;
        info.videoFile = info.id + ".mp4";
        info.doneChanges = {"The list jumps when scrolled"};
        fs::create_directories(root / info.id);
        library.save(info);
        // About 5 KB of notes: a summary, six tasks with times and owners, two bugs.
        std::string notes = "## Summary <!-- summary -->\n" + words(random, 4200) + "\n\n## Tasks <!-- tasks -->\n";
        for (int task = 0; task < 6; ++task)
            notes += "- Follow up on item " + std::to_string(task) + " of meeting " + std::to_string(i) + " [" +
                     std::to_string(task + 1) + ":0" + std::to_string(task) + "] <!-- owner: Ana; due: Friday -->\n";
        notes += "\n## Bugs <!-- bugs -->\n- The export fails on the second click\n- The list jumps when scrolled\n";
        std::ofstream(root / info.id / "summary.md") << notes;
        std::ofstream(root / info.id / "transcript.md") << words(random, 60 * 1024);
        files.push_back((root / info.id / "summary.md").string());
        files.push_back((root / info.id / "transcript.md").string());
    }
    return files;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    ScratchFolder scratch(fs::temp_directory_path(), "recordings-home-bench-");
    const auto root = scratch.path() / "Recordings";
    const auto files = makeLibrary(root);
    SettingsStore settings(scratch.path() / "settings.json");
    SystemClock clock;
    RecordingLive live(clock);
    IdleQueue queue;
    NoTeamSync team;
    std::unique_ptr<RecordingsModel> model;
    std::unique_ptr<HomeView> home;
    RecordingsScreens screens;
    screens.taskList = [&](QWidget* parent) { return new TaskListView(*model, queue, parent); };
    auto freshModel = [&] {
        home.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model = std::make_unique<RecordingsModel>(RecordingLibrary{root}, settings, live, queue, clock);
        model->reload();
    };
    auto firstDraw = [&] {
        home = std::make_unique<HomeView>(*model, team, nullptr, screens, nullptr);
        home->setFixedSize(1120, 760);
        home->show();
        application.processEvents();
        (void)home->grab();
    };
    auto fresh = [&] {
        freshModel();
        firstDraw();
    };
    auto draw = [&] {
        home->refresh();
        application.processEvents(); // lays out the new rows
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // and drops the replaced ones
        (void)home->grab();
    };
    // A change of the model: the task list gathers its tasks again and makes its rows, the
    // home lists its recordings again.
    auto redraw = [&] {
        model->changed.emit();
        draw();
    };

    // Cold: a fresh model's first home, which reads every summary.md for its tasks.
    const double coldHome = bestOfFive(freshModel, firstDraw);
    std::vector<std::string> catNotes{"cat"};
    for (std::size_t i = 0; i < files.size(); i += 2) catNotes.push_back(files[i]);
    const double catNotesTime = bestOfFive([&] { runQuietly(catNotes); });

    // Cold: a fresh model's first draw with a search that reads every file.
    const double cold = bestOfFive(
        [&] {
            fresh();
            model->search = "zzqqxx";
        },
        draw);
    std::vector<std::string> cat{"cat"};
    cat.insert(cat.end(), files.begin(), files.end());
    const double catTime = bestOfFive([&] { runQuietly(cat); });

    fresh();
    std::size_t rows = 0;
    const double items = bestOfFive({}, [&] { rows = HomeLists::homeItems(*model, team).size(); });
    const double warm = bestOfFive({}, redraw);
    model->search = "revie";
    draw(); // the texts are read once
    // Each keystroke changes what matches (every recording, then none), so the rows are made anew.
    const char* typed[] = {"review", "reviewx", "review", "reviewx", "review", "reviewx"};
    int keystroke = 0;
    const double search = bestOfFive([&] { model->search = typed[keystroke++ % 6]; }, draw);

    if (std::getenv("TOVRIN_BENCH_PARTS")) {
        // The cold first draw in its steps: the task list's first gathering alone, the home
        // made (which makes the task list), shown and laid out, and grabbed.
        const double coldContent = bestOfFive(freshModel, [&] { (void)TaskList(*model, queue).content(); });
        const double made = bestOfFive(freshModel, [&] {
            home = std::make_unique<HomeView>(*model, team, nullptr, screens, nullptr);
            home->setFixedSize(1120, 760);
        });
        const double shown = bestOfFive(
            [&] {
                freshModel();
                home = std::make_unique<HomeView>(*model, team, nullptr, screens, nullptr);
                home->setFixedSize(1120, 760);
            },
            [&] {
                home->show();
                application.processEvents();
            });
        const double firstGrab = bestOfFive(
            [&] {
                freshModel();
                home = std::make_unique<HomeView>(*model, team, nullptr, screens, nullptr);
                home->setFixedSize(1120, 760);
                home->show();
                application.processEvents();
            },
            [&] { (void)home->grab(); });
        // Its notes read but not yet parsed: what parsing costs of the first gathering.
        const double parsing = bestOfFive(
            [&] {
                freshModel();
                (void)TaskList::gatherTasks(model->recordings, model->library, model->searchTexts());
            },
            [&] { (void)TaskList::gatherTasks(model->recordings, model->library, model->searchTexts()); });
        std::cout << "cold parts: the task list's content " << coldContent << " (parsing " << parsing
                  << "), the home made " << made
                  << ", shown " << shown << ", grabbed " << firstGrab << "\n";
        fresh();
        model->search.clear(); // the home with its task list again
        draw();
        const double refreshOnly = bestOfFive({}, [&] { home->refresh(); });
        const double layout = bestOfFive([&] { home->refresh(); }, [&] { application.processEvents(); });
        const double grab = bestOfFive({}, [&] { (void)home->grab(); });
        TaskList tasks(*model, queue);
        const double content = bestOfFive({}, [&] { (void)tasks.content(); });
        const double taskRows = bestOfFive({}, [&] { model->changed.emit(); });
        const double relayout = bestOfFive([&] { model->changed.emit(); }, [&] { application.processEvents(); });
        std::cout << "parts: refresh " << refreshOnly << " events " << layout << " grab " << grab
                  << "; the task list's content " << content << ", its rows made " << taskRows
                  << ", the home laid out again after them " << relayout << "\n";
    }
    std::cout << "recent list (" << rows << " rows)    " << items << " ms   (a part of the warm redraw)\n";
    std::cout << "warm home redraw            " << warm << " ms   (one 60 Hz frame: " << frame << " ms; "
              << warm / frame << " of it)\n";
    std::cout << "search keystroke            " << search << " ms   (one 60 Hz frame: " << frame << " ms; "
              << search / frame << " of it)\n";
    std::cout << "cold first draw             " << coldHome << " ms\n";
    std::cout << "cat of its summary.md files " << catNotesTime << " ms\n";
    std::cout << "cold first draw / cat       " << coldHome / catNotesTime << "\n";
    std::cout << "cold search draw            " << cold << " ms\n";
    std::cout << "cat of the same files       " << catTime << " ms\n";
    std::cout << "cold search draw / cat      " << cold / catTime << "\n";
    return 0;
}
