#include "OrvelUI/App/Daemon.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "OrvelCore/App/DaemonModelChoice.hpp"
#include "OrvelCore/Commands/StartupChecks.hpp"
#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/StartupFailure.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Transcription/WhisperSpeechEngine.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"
#include "OrvelUI/App/DaemonStartup.hpp"
#include "OrvelUI/App/DoctorInputs.hpp"
#include "OrvelUI/App/QtAlertPresenter.hpp"
#include "OrvelUI/Theme/BrandMarkViews.hpp"
#include "OrvelUI/Theme/Compositing.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "Platform/Linux/LinuxDesktopFacilities.hpp"
#include "Platform/Linux/PortalDesktopAppearance.hpp"
#include "Platform/Linux/QtMainQueue.hpp"
#include "Platform/Linux/X11PanelWindow.hpp"

#include <QApplication>

namespace tovrin {
namespace {

int argumentCount = 1;
char programName[] = "tovrin";
char* argumentValues[] = {programName, nullptr};

} // namespace

bool Daemon::canShowWindows() {
    const auto platform = Paths::processEnvironment("QT_QPA_PLATFORM");
    if (platform && !platform->empty() && !platform->starts_with("xcb")) return true;
    return LinuxDesktopFacilities().display().reachable;
}

void Daemon::run(const DaemonOptions& options) {
    if (!canShowWindows()) {
        const auto display = Paths::processEnvironment("DISPLAY");
        throw StartupFailure::hotkeyUnavailable(std::make_exception_ptr(std::runtime_error(
            "cannot open the X11 display" + (display && !display->empty() ? " " + *display : std::string()) +
            "; Tovrin runs inside an X11 session (Xorg or XWayland)")));
    }
    QApplication application(argumentCount, argumentValues);
    QApplication::setApplicationName("Tovrin");
    // Matches the desktop entry, and every window carries the brand icon (_NET_WM_ICON), so
    // the task switcher and the window list show the program's own.
    QGuiApplication::setDesktopFileName("tovrin");
    QApplication::setWindowIcon(applicationIcon());
    QApplication::setQuitOnLastWindowClosed(false); // the application lives on in the tray
    describeWindowsForAccessibility();
    // From the start, for every window: the first one shown may be the recording picker or an
    // alert, opened from the tray before any window that would otherwise have installed it.
    KeyboardFocus::install();
    QtMainQueue queue;
    SystemClock clock;
    QtAlertPresenter alerts;
    // The windows follow the desktop's light or dark appearance and its animation setting, live.
    PortalDesktopAppearance desktopAppearance;
    ThemeEnvironment theme(queue, clock);
    theme.appearance().follow(desktopAppearance);
    compositingCheck() = [] {
        return QGuiApplication::platformName() != QLatin1String("xcb") || X11PanelWindow::compositorRunning();
    };

    // settings.json in the config folder in use (the former product's, after a move that kept it).
    SettingsStore store(AppLaunch::configFolderInUse() / "settings.json",
                        [](const std::string& text) { Log::warning(text); });

    const auto modelID = chooseDaemonModelID(options.model, store.current().model.id);

    LinuxDesktopFacilities facilities;
    const TranscriptionModel model = StartupChecks::run(modelID, options.hotkey, options.skipDoctor,
                                                        systemDoctorInputs(facilities, queue), std::cout);

    // Linux has no microphone permission to ask for: the sound server lets the user's programs record.

    WhisperSpeechEngine engine;
    auto hub = std::make_shared<ModelHubClient>();
    auto transcriber = WhisperTranscriber::make({.mainQueue = queue, .engine = engine, .hub = hub}, model);

    int status = 0;
    {
        DaemonStartup startup({
            .options = options,
            .store = store,
            .transcriber = transcriber,
            .model = model,
            .mainQueue = queue,
            .clock = clock,
            .engine = engine,
            .hub = hub,
            .alerts = alerts,
            .facilities = facilities,
        });
        status = startup.run();
    }
    AppLaunch::endSingleInstance();
    // Work still under way (a model download, a transcription) runs on threads of its own that
    // post into the main queue as they go; like a quitting application, the process ends here
    // instead of taking the queue and the engine down beneath them. Everything the program
    // keeps is on disk already.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace tovrin
