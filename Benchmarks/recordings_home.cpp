// Times the recordings window's home over libraries of 200, 2,000 and 10,000 recordings (or
// the sizes given as arguments; notes of 5 KB and transcripts of 60 KB on average, of varied
// length and topics), drawn offscreen:
//
//   reload           a fresh model reads the library's records
//   cold first draw  a fresh model's first home, tasks and rows, which reads every summary.md,
//                    beside `cat` of the same summary.md files (whole process)
//   recent list      the home's list of recordings brought up to date as a redraw does
//                    (`RecentList::update` over an unchanged model), beside making it anew
//                    (`homeItems`), as a new reading of the records does
//   warm redraw      a change of the model that reads nothing again: the recent list, the task
//                    list and the home redrawn with its visible rows
//   reload and redraw the records read again, unchanged, and the home redrawn: the tasks
//                    gathered and the recent list made again
//   search keystroke one more character typed into the search, or taken back, with every text
//                    read before: a word typed letter by letter, a letter that ends every
//                    match, the letters taken back and the search emptied, twice; the list
//                    filtered through every recording's title, notes and transcript, and the
//                    home redrawn (TOVRIN_BENCH_PARTS prints each keystroke)
//   cold search draw a fresh model's first search draw, which reads every summary.md and
//                    transcript.md, beside `cat` of the same files (whole process)
//
// Each time is the best of three runs, in milliseconds (a keystroke's, the best of the 32 with
// their median beside it, since a person meets the typical keystroke), printed per size so that
// the growth shows: the warm ones beside the 16.7 ms of one 60 Hz frame, the cold ones with their ratios
// to `cat`. Beside the draws: the rows the list lists, the row widgets it keeps, the rows made
// and painted by the timed draw (by the keystroke that made and painted the most). The resident memory is taken after the first draw and after
// the search has read every text.

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPixmap>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>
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
#include "OrvelUI/Recordings/HistoryList.hpp"
#include "OrvelUI/Recordings/HomeViews.hpp"
#include "OrvelUI/Recordings/TaskListView.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tovrin;
using bench::IdleQueue;
using bench::runQuietly;

constexpr double frame = 1000.0 / 60;

// The best of three runs of `run`, in milliseconds; `setUp`, when given, runs untimed before each.
double bestOfThree(const std::function<void()>& setUp, const std::function<void()>& run) {
    return bench::bestOf(3, setUp, run);
}

double bestOfThree(const std::function<void()>& run) { return bestOfThree({}, run); }

// The words a library's texts are made of. Each recording speaks of a few of them, so a word
// searched for is in some recordings' notes, in others' transcripts only, and in others not at all.
const std::vector<std::string>& vocabulary() {
    static const std::vector<std::string> words{
        "budget", "roadmap", "launch",   "review",  "customer", "deck",    "hiring",  "pricing",
        "design", "follow",  "up",       "next",    "quarter",  "billing", "support", "invoice",
        "sprint", "release", "contract", "partner", "onboard",  "metrics", "churn",   "legal"};
    return words;
}

// `count` of the vocabulary's words, drawn at random: the ones a recording speaks of.
std::vector<std::string> topics(std::mt19937& random, std::size_t count) {
    std::vector<std::string> chosen = vocabulary();
    std::shuffle(chosen.begin(), chosen.end(), random);
    chosen.resize(count);
    return chosen;
}

std::string words(std::mt19937& random, const std::vector<std::string>& topics, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += topics[random() % topics.size()] + (random() % 9 ? " " : ".\n");
    return text;
}

// The library grown to `size` recordings, one every three hours back from `now`, with the notes
// and transcript files the search reads; `files` gains their paths, relative to `root`.
void growLibrary(const fs::path& root, std::size_t size, std::chrono::system_clock::time_point now,
                 std::mt19937& random, std::vector<std::string>& files) {
    RecordingLibrary library{root};
    fs::create_directories(root);
    for (std::size_t i = files.size() / 2; i < size; ++i) {
        RecordingInfo info;
        info.createdAt = now - std::chrono::hours(3 * i);
        const std::time_t moment = std::chrono::system_clock::to_time_t(info.createdAt);
        std::tm fields{};
        gmtime_r(&moment, &fields);
        char id[32];
        std::strftime(id, sizeof id, "%Y-%m-%d %H.%M.%S", &fields);
        info.id = id;
        info.title = "Meeting " + std::to_string(i);
        info.duration = 600 + static_cast<double>(i);
        info.hasMicrophone = true;
        info.transcript = RecordingInfo::Stage::done;
        info.summary = RecordingInfo::Stage::done;
        info.videoFile = info.id + ".mp4";
        info.doneChanges = {"The list jumps when scrolled"};
        fs::create_directories(root / info.id);
        library.save(info);
        // About 5 KB of notes on average (from under 1 KB to 9 KB): a summary of some of the
        // recording's topics, six tasks with times and owners, two bugs; and a transcript of
        // about 60 KB (20 to 100 KB) of all of them.
        const auto spoken = topics(random, 14);
        const std::vector<std::string> summarised(spoken.begin(), spoken.begin() + 6);
        std::string notes = "## Summary <!-- summary -->\n" + words(random, summarised, 200 + random() % 8000) +
                            "\n\n## Tasks <!-- tasks -->\n";
        for (int task = 0; task < 6; ++task)
            notes += "- Follow up on item " + std::to_string(task) + " of meeting " + std::to_string(i) + " [" +
                     std::to_string(task + 1) + ":0" + std::to_string(task) + "] <!-- owner: Ana; due: Friday -->\n";
        notes += "\n## Bugs <!-- bugs -->\n- The export fails on the second click\n- The list jumps when scrolled\n";
        std::ofstream(root / info.id / "summary.md") << notes;
        std::ofstream(root / info.id / "transcript.md") << words(random, spoken, (20 + random() % 81) * 1024);
        files.push_back((fs::path(info.id) / "summary.md").string());
        files.push_back((fs::path(info.id) / "transcript.md").string());
    }
}

// The resident memory now, in MiB, after the allocator has handed back what it keeps free.
double residentMiB() {
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Counts the rows of a recordings list made (polished, once each) and painted.
class RowCounter final : public QObject {
public:
    std::size_t made = 0;
    std::size_t painted = 0;
    void reset() { made = painted = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::Paint || event->type() == QEvent::Polish) && qobject_cast<HistoryRow*>(watched))
            ++(event->type() == QEvent::Paint ? painted : made);
        return false;
    }
};

struct Figures {
    std::size_t size = 0;
    double reload = 0;
    double coldHome = 0, catNotes = 0;
    double coldSearch = 0, cat = 0;
    double items = 0, itemsMade = 0;
    std::size_t listed = 0, kept = 0;
    double warm = 0, reloaded = 0;
    std::size_t warmMade = 0, warmPainted = 0;
    double search = 0;
    double searchMedian = 0;
    std::size_t searchMade = 0, searchPainted = 0;
    double drawnMiB = 0, searchedMiB = 0;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {200, 2000, 10000};
    std::sort(sizes.begin(), sizes.end());
    RowCounter counter;
    application.installEventFilter(&counter);

    ScratchFolder scratch(fs::temp_directory_path(), "recordings-home-bench-");
    const auto root = scratch.path() / "Recordings";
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
    auto keptRows = [&] { return home && home->list() ? home->list()->rows().size() : std::size_t{0}; };

    std::vector<std::string> files;
    std::mt19937 random(7);
    const auto now = std::chrono::system_clock::now();
    std::vector<Figures> table;
    for (const std::size_t size : sizes) {
        growLibrary(root, size, now, random, files);
        Figures figures;
        figures.size = size;
        model.reset();
        home.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        figures.reload = bestOfThree([&] {
            home.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            model.reset();
        }, [&] {
            model = std::make_unique<RecordingsModel>(RecordingLibrary{root}, settings, live, queue, clock);
            model->reload();
        });
        // Cold: a fresh model's first home, which reads every summary.md for its tasks.
        figures.coldHome = bestOfThree(freshModel, firstDraw);
        figures.drawnMiB = residentMiB();
        std::vector<std::string> catNotes{"cat"};
        for (std::size_t i = 0; i < files.size(); i += 2) catNotes.push_back(files[i]);
        figures.catNotes = bestOfThree([&] { runQuietly(catNotes, root.string()); });

        // Cold: a fresh model's first draw with a search that reads every file.
        figures.coldSearch = bestOfThree(
            [&] {
                fresh();
                model->search = "zzqqxx";
            },
            draw);
        std::vector<std::string> cat{"cat"};
        cat.insert(cat.end(), files.begin(), files.end());
        figures.cat = bestOfThree([&] { runQuietly(cat, root.string()); });

        fresh();
        // The recent list as a redraw brings it up to date, kept from the draw before.
        HomeLists::RecentList recent;
        recent.update(*model, team);
        figures.items = bestOfThree({}, [&] { recent.update(*model, team); });
        figures.listed = recent.items().size();
        figures.itemsMade = bestOfThree({}, [&] { (void)HomeLists::homeItems(*model, team); });
        figures.warm = bestOfThree([&] { counter.reset(); }, redraw);
        figures.warmMade = counter.made;
        figures.warmPainted = counter.painted;
        figures.kept = keptRows();
        // The records read again, unchanged (as a step of processing reads them): the tasks are
        // gathered again and the recent list made again.
        figures.reloaded = bestOfThree({}, [&] {
            model->reload();
            draw();
        });
        // Every text read once, by a search that nothing matches, and the search emptied.
        model->search = "zzqqxx";
        draw();
        figures.searchedMiB = residentMiB();
        model->search.clear();
        redraw();
        // A word typed letter by letter, a letter that ends every match, the letters taken back
        // one by one and the search emptied, twice: what is listed changes at most keystrokes.
        // Each keystroke changes the model as the search field does, and the home is redrawn.
        const std::string word = "pricing";
        std::vector<std::string> typed;
        for (std::size_t letters = 1; letters <= word.size(); ++letters) typed.push_back(word.substr(0, letters));
        typed.push_back(word + "x");
        for (std::size_t letters = word.size() + 1; letters-- > 0;) typed.push_back(word.substr(0, letters));
        std::vector<double> keystrokes;
        for (int time = 0; time < 2; ++time) {
            for (const auto& query : typed) {
                counter.reset();
                model->search = query;
                keystrokes.push_back(bench::bestOf(1, {}, redraw));
                figures.searchMade = std::max(figures.searchMade, counter.made);
                figures.searchPainted = std::max(figures.searchPainted, counter.painted);
                if (std::getenv("TOVRIN_BENCH_PARTS"))
                    std::cout << size << " recordings, keystroke to \"" << query << "\": " << keystrokes.back()
                              << " ms, "
                              << (home->list() ? home->list()->items().size() : std::size_t{0}) << " listed\n";
            }
        }
        figures.search = *std::min_element(keystrokes.begin(), keystrokes.end());
        figures.searchMedian = bench::median(keystrokes);
        table.push_back(figures);

        if (std::getenv("TOVRIN_BENCH_PARTS")) {
            // The cold first draw in its steps: the task list's first gathering alone, the home
            // made (which makes the task list), shown and laid out, and grabbed.
            const double coldContent = bestOfThree(freshModel, [&] { (void)TaskList(*model, queue).content(); });
            const double made = bestOfThree(freshModel, [&] {
                home = std::make_unique<HomeView>(*model, team, nullptr, screens, nullptr);
                home->setFixedSize(1120, 760);
            });
            const double shown = bestOfThree(
                [&] {
                    freshModel();
                    home = std::make_unique<HomeView>(*model, team, nullptr, screens, nullptr);
                    home->setFixedSize(1120, 760);
                },
                [&] {
                    home->show();
                    application.processEvents();
                });
            const double firstGrab = bestOfThree(
                [&] {
                    freshModel();
                    home = std::make_unique<HomeView>(*model, team, nullptr, screens, nullptr);
                    home->setFixedSize(1120, 760);
                    home->show();
                    application.processEvents();
                },
                [&] { (void)home->grab(); });
            // Its notes read but not yet parsed: what parsing costs of the first gathering.
            const double parsing = bestOfThree(
                [&] {
                    freshModel();
                    (void)TaskList::gatherTasks(model->recordings, model->library, model->searchTexts());
                },
                [&] { (void)TaskList::gatherTasks(model->recordings, model->library, model->searchTexts()); });
            std::cout << size << " recordings, cold parts: the task list's content " << coldContent << " (parsing "
                      << parsing << "), the home made " << made << ", shown " << shown << ", grabbed " << firstGrab
                      << "\n";
            fresh();
            draw();
            const double refreshOnly = bestOfThree({}, [&] { home->refresh(); });
            const double layout = bestOfThree([&] { home->refresh(); }, [&] { application.processEvents(); });
            const double grab = bestOfThree({}, [&] { (void)home->grab(); });
            TaskList tasks(*model, queue);
            const double content = bestOfThree({}, [&] { (void)tasks.content(); });
            const double taskRows = bestOfThree({}, [&] { model->changed.emit(); });
            const double relayout =
                bestOfThree([&] { model->changed.emit(); }, [&] { application.processEvents(); });
            std::cout << size << " recordings, parts: refresh " << refreshOnly << " events " << layout << " grab "
                      << grab << "; the task list's content " << content << ", its rows made " << taskRows
                      << ", the home laid out again after them " << relayout << "\n";
        }
    }
    home.reset();
    model.reset();

    auto row = [&](const std::string& name, const std::function<std::string(const Figures&)>& cell) {
        std::cout << std::left << std::setw(30) << name << std::right;
        for (const auto& figures : table) std::cout << std::setw(16) << cell(figures);
        std::cout << "\n";
    };
    auto ms = [](double value) {
        std::ostringstream text;
        text << std::fixed << std::setprecision(value < 10 ? 2 : 1) << value;
        return text.str();
    };
    auto count = [](std::size_t value) { return std::to_string(value); };
    row("recordings", [&](const Figures& f) { return count(f.size); });
    row("reload (ms)", [&](const Figures& f) { return ms(f.reload); });
    row("cold first draw (ms)", [&](const Figures& f) { return ms(f.coldHome); });
    row("cat of its summary.md (ms)", [&](const Figures& f) { return ms(f.catNotes); });
    row("cold first draw / cat", [&](const Figures& f) { return ms(f.coldHome / f.catNotes); });
    row("recent list, kept (ms)", [&](const Figures& f) { return ms(f.items); });
    row("recent list, made anew (ms)", [&](const Figures& f) { return ms(f.itemsMade); });
    row("warm home redraw (ms)", [&](const Figures& f) { return ms(f.warm); });
    row("warm redraw / 60 Hz frame", [&](const Figures& f) { return ms(f.warm / frame); });
    row("reload and redraw (ms)", [&](const Figures& f) { return ms(f.reloaded); });
    row("rows listed", [&](const Figures& f) { return count(f.listed); });
    row("row widgets kept", [&](const Figures& f) { return count(f.kept); });
    row("rows made by a redraw", [&](const Figures& f) { return count(f.warmMade); });
    row("rows painted by a redraw", [&](const Figures& f) { return count(f.warmPainted); });
    row("search keystroke, best (ms)", [&](const Figures& f) { return ms(f.search); });
    row("search keystroke, median (ms)", [&](const Figures& f) { return ms(f.searchMedian); });
    row("median keystroke / 60 Hz frame", [&](const Figures& f) { return ms(f.searchMedian / frame); });
    row("most rows made by a keystroke", [&](const Figures& f) { return count(f.searchMade); });
    row("most rows painted by a keystroke", [&](const Figures& f) { return count(f.searchPainted); });
    row("cold search draw (ms)", [&](const Figures& f) { return ms(f.coldSearch); });
    row("cat of the same files (ms)", [&](const Figures& f) { return ms(f.cat); });
    row("cold search draw / cat", [&](const Figures& f) { return ms(f.coldSearch / f.cat); });
    row("memory, first draw (MiB)", [&](const Figures& f) { return ms(f.drawnMiB); });
    row("memory, texts read (MiB)", [&](const Figures& f) { return ms(f.searchedMiB); });
    return 0;
}
