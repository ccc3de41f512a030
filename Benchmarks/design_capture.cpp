// Times the design pictures, side by side with what they are measured against, in one run:
//
//   design_capture capture         capturing and writing the 1380 × 850 recordings window the way
//                                  design-snapshot does (captureImage, then the atomic write),
//                                  against a bare QWidget::grab and QImage::save of the same
//                                  window; offscreen, or on $DISPLAY with QT_QPA_PLATFORM=xcb
//   design_capture pass <tovrin>   a whole default design-snapshot run (two passes) as a
//                                  process, against the sum of the waits of its captures
//
// The capture prints the best of five rounds of twenty pictures per side, in milliseconds a
// picture, and the ratio; the pass prints the run's wall time, the waits and the ratio.

#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWindow>

#include <unicode/timezone.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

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
#include "OrvelUI/Design/WindowCapture.hpp"
#include "OrvelUI/Recordings/RecordingsWindowView.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "Platform/Linux/QtMainQueue.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tovrin;

double bestOfFive(int pictures, const std::function<void(int)>& take) {
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto started = std::chrono::steady_clock::now();
        for (int index = 0; index < pictures; ++index) take(index);
        const double elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        best = std::min(best, elapsed / pictures);
    }
    return best;
}

int capture() {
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
    std::string way;
    const double design = bestOfFive(20, [&](int index) {
        const WindowPicture picture = captureImage(widget);
        way = picture.way;
        if (picture.png)
            writeDesignFile(out, "design-" + std::to_string(index) + ".png",
                            std::string_view(picture.png->constData(), picture.png->size()));
    });
    const double bare = bestOfFive(20, [&](int index) {
        widget.grab().toImage().save(QString::fromStdString((out / ("bare-" + std::to_string(index) + ".png")).string()));
    });
    std::cout << "platform " << QGuiApplication::platformName().toStdString() << ", way " << way << "\n"
              << "design capture and write  " << design << " ms a picture\n"
              << "bare grab and save        " << bare << " ms a picture\n"
              << "ratio                     " << design / bare << "\n";
    return 0;
}

int pass(const std::string& tovrin) {
    ScratchFolder scratch(fs::temp_directory_path(), "design-pass-");
    const std::string out = (scratch.path() / "out").string();
    std::vector<std::string> arguments{tovrin, "design-snapshot", out};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, tovrin.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::cerr << "design_capture: cannot start " << tovrin << "\n";
        return 1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // home 1.6, four settings tabs 1.4 each, two account menus 0.6 each, home-plans and
    // team-storage 1.2 each: 10.8 s a pass.
    const double waits = 2 * (1.6 + 4 * 1.4 + 2 * 0.6 + 1.2 + 1.2);
    std::cout << "exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << "\n"
              << "default run      " << seconds << " s\n"
              << "sum of waits     " << waits << " s\n"
              << "ratio            " << seconds / waits << " (goal at most 1.2)\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "capture") return capture();
    if (mode == "pass" && argc > 2) return pass(argv[2]);
    std::cerr << "usage: design_capture capture | design_capture pass <tovrin>\n";
    return 64;
}
