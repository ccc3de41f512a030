// Times the design pictures, side by side with what they are measured against, in one run:
//
//   design_capture capture [<folder>]  capturing and writing the 1380 × 850 recordings window
//                                      the way design-snapshot does (captureImage, the picture
//                                      kept, the pictures published), against a bare
//                                      QWidget::grab and QImage::save of the same window;
//                                      offscreen, or on $DISPLAY with QT_QPA_PLATFORM=xcb. With
//                                      a folder, one picture of each side is left in it to look at
//   design_capture pass                a whole default design-snapshot run (two passes) in this
//                                      process, against what its scenes slept by their script
//
// The capture prints the best of eight rounds of twenty pictures per side, the sides taking
// turns, in milliseconds a picture, and the ratio; a round's pictures are published at its
// end, as a pass's are. The
// pass prints the run's and the loop's wall time, the waits, the ratio, and the pictures that
// took the longest beyond their wait.

#include <QApplication>
#include <QImage>
#include <QWindow>

#include <unicode/timezone.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Account/AppAccess.hpp"
#include "OrvelCore/Design/DesignRecorders.hpp"
#include "OrvelCore/Design/SampleData.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Platform/MemoryKeychain.hpp"
#include "OrvelCore/Recordings/RecordingsWindow.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Team/TeamSyncModel.hpp"
#include "OrvelUI/Design/DesignSnapshot.hpp"
#include "OrvelUI/Design/WindowCapture.hpp"
#include "OrvelUI/Recordings/RecordingsWindowView.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "Platform/Linux/QtMainQueue.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tovrin;

// The sides' rounds take turns, so that what else loads the machine meanwhile weighs on both
// alike; each side's best round counts.
struct Side {
    std::function<void(int)> take;   // one picture
    std::function<void()> finish{}; // at the end of a round
    double best = 1e300;            // milliseconds a picture
};

void bestRounds(std::vector<Side*> sides, int rounds, int pictures) {
    for (int round = 0; round < rounds; ++round)
        for (Side* side : sides) {
            const auto started = std::chrono::steady_clock::now();
            for (int index = 0; index < pictures; ++index) side->take(index);
            if (side->finish) side->finish();
            const double elapsed =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            side->best = std::min(side->best, elapsed / pictures);
        }
}

double seconds(std::chrono::steady_clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

int capture(const std::optional<fs::path>& keep) {
    int argc = 1;
    char name[] = "design_capture";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QtMainQueue queue;
    SystemClock clock;
    ThemeEnvironment theme(queue, clock);
    ScratchFolder scratch(fs::temp_directory_path(), "design-capture-");
    SettingsStore store(scratch.path() / "settings.json");
    RecordingLibrary library{scratch.path() / "recordings"};
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    writeSampleLibrary(library, std::nullopt, clock.now(), *zone);
    MemoryKeychain keychain;
    UserDefaults defaults;
    OpenAppAccess access;
    RecordingLive live(clock);
    TeamSyncModel team({.queue = queue, .clock = clock, .settings = store, .library = library, .keychain = keychain,
                        .makeBucket = [](const TeamSettings&, const TeamKeychain::Keys&) {
                            return std::shared_ptr<TeamStorage>();
                        }});
    team.setPreviewing(true);
    RecordingsWindow window({.mainQueue = queue, .clock = clock, .access = access, .team = team, .settings = store,
                             .library = library, .live = live});
    window.preview = true;
    window.model.defaults = &defaults;
    window.makeSurface = [&queue](RecordingsWindow& owner) -> std::unique_ptr<RecordingsWindowSurface> {
        return std::make_unique<QtRecordingsWindow>(owner, queue);
    };
    window.show(std::nullopt, std::nullopt, false);
    auto* surface = dynamic_cast<QtRecordingsWindow*>(window.surface());
    if (!surface) {
        std::cerr << "design_capture: the recordings window was not made\n";
        return 1;
    }
    QWidget& widget = surface->view();
    widget.setGeometry(40, 40, 1380, 850);
    // On a display the window manager maps the window first; the pictures wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline &&
           !(widget.windowHandle() && widget.windowHandle()->isExposed()))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int turn = 0; turn < 20; ++turn) QApplication::processEvents();

    const fs::path out = scratch.path() / "out";
    fs::create_directories(out);
    CaptureLog log;
    SceneTimers timers(queue);
    CaptureTarget target{out, "light", log, timers};
    std::string way;
    Side design{[&](int index) {
                    const WindowPicture picture = captureImage(widget);
                    way = picture.way;
                    if (picture.png) keepPicture(target, "design-" + std::to_string(index) + ".png", *picture.png);
                },
                [&] { publishPictures(target); }};
    Side drawing{[&](int) { (void)captureImage(widget); }};
    Side bare{[&](int index) {
        widget.grab().toImage().save(QString::fromStdString((out / ("bare-" + std::to_string(index) + ".png")).string()));
    }};
    bestRounds({&design, &drawing, &bare}, 8, 20);
    if (keep) {
        fs::create_directories(*keep);
        for (const char* kept : {"design-0.png", "bare-0.png"})
            fs::copy_file(out / kept, *keep / kept, fs::copy_options::overwrite_existing);
    }
    std::cout << "platform " << QGuiApplication::platformName().toStdString() << ", way " << way << "\n"
              << "design capture and write  " << design.best << " ms a picture (" << target.written << " written)\n"
              << "  its capture alone       " << drawing.best << " ms a picture\n"
              << "bare grab and save        " << bare.best << " ms a picture\n"
              << "ratio                     " << design.best / bare.best << " (goal at most 1.5)\n";
    return 0;
}

int pass() {
    const auto started = std::chrono::steady_clock::now();
    ScratchFolder scratch(fs::temp_directory_path(), "design-pass-");
    DesignOptions options;
    options.out = (scratch.path() / "out").string();
    DesignSnapshot::Times times;
    const int status = DesignSnapshot::run(options, std::cerr, times);
    const double run = seconds(std::chrono::steady_clock::now() - started);
    const double loop = seconds(times.loopEnded - times.loopStarted);
    const double waits = std::chrono::duration<double>(times.slept).count();

    // Beyond what the scenes slept: from the end of the picture before (its scene's own steps
    // and sleeps), and from the end of the wait to the picture kept.
    struct Cost {
        std::string picture;
        double before, after;
    };
    std::vector<Cost> costs;
    auto previous = times.loopStarted;
    std::chrono::nanoseconds sleptBefore{0};
    for (const auto& picture : times.pictures) {
        const double slept = std::chrono::duration<double>(picture.sleptAtWake - sleptBefore).count();
        costs.push_back({picture.picture, seconds(picture.woke - previous) - slept, seconds(picture.kept - picture.woke)});
        previous = picture.kept;
        sleptBefore = picture.sleptAtWake;
    }
    std::ranges::sort(costs, std::greater<>(), [](const Cost& cost) { return cost.before + cost.after; });
    std::cout << "exit " << status << "\n"
              << "whole run        " << run << " s\n"
              << "scene loop       " << loop << " s, " << times.pictures.size() << " pictures timed one by one\n"
              << "sum of waits     " << waits << " s\n"
              << "ratio            " << run / waits << " run, " << loop / waits << " loop (goal at most 1.2)\n"
              << "pictures longest beyond their sleeps (s: up to the wait's end, then taking and keeping):\n";
    for (std::size_t index = 0; index < std::min<std::size_t>(costs.size(), 8); ++index)
        std::cout << "  " << std::left << std::setw(30) << costs[index].picture << std::right << std::fixed
                  << std::setprecision(3) << costs[index].before << "  " << costs[index].after << "\n";
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "capture" && argc <= 3)
        return capture(argc == 3 ? std::optional<fs::path>(argv[2]) : std::nullopt);
    if (mode == "pass" && argc == 2) return pass();
    std::cerr << "usage: design_capture capture [<folder>] | design_capture pass\n";
    return 64;
}
