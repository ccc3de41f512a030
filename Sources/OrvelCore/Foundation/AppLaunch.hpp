#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/AlertPresenter.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

class MainQueue;
class StartupFailure;

// How this process was launched and what it holds for its whole life: the single-instance
// lock, the mark of the application, and the result of the move from the former product's
// folders. Launches take one of two roads: the application road (the desktop entry or the
// autostart entry started the program) or the terminal road (a command).
//
// The desktop entry's command is "tovrin --desktop-launch %u" and the autostart entry's
// "tovrin --desktop-launch --login". A URL of the program's schemes given to any launch is
// handed to the running instance over the single-instance socket, or, when none runs, kept
// for the application that this launch starts.
//
// Process-wide state is set during launch on the main thread, before the daemon starts, and
// only read afterwards.
class AppLaunch {
public:
    static constexpr std::string_view desktopLaunchArgument = "--desktop-launch";
    static constexpr std::string_view loginArgument = "--login";
    // What a later launch without a URL hands to the running instance over the single-instance
    // socket: come forward. It is no URL of the program's schemes, so no link can carry it.
    static constexpr std::string_view reopenRequest = "reopen";
    // Marks the URL of one of the desktop entry's own actions, which the user chose in the
    // launcher ("tovrin --desktop-launch --launcher-action tovrin://record/audio"). A link that
    // a browser opens is a single argument after "--desktop-launch", so it cannot carry it.
    static constexpr std::string_view launcherActionArgument = "--launcher-action";

    // What a launch carries besides the command line proper.
    struct LaunchArguments {
        bool atLogin = false;           // started by the autostart entry
        std::optional<std::string> url; // a URL of the program's schemes to handle
        bool launcherAction = false;    // the URL is a launcher action's
    };

    // The arguments of a desktop launch (program path excluded): "--desktop-launch" first,
    // then only "--login", "--launcher-action" and at most one URL of the program's schemes.
    // None for any other list.
    static std::optional<LaunchArguments> desktopLaunchArguments(const std::vector<std::string>& arguments);

    // The URL of a terminal launch whose only argument is a URL of the program's schemes
    // (`tovrin tovrin://record/start`); none otherwise.
    static std::optional<std::string> terminalLaunchURL(const std::vector<std::string>& arguments);

    // True for a URL of the schemes the program answers: "tovrin" and the former
    // "orvel-codex" (compared without regard to case), and the sign-in scheme "tovrin-auth"
    // (compared exactly).
    static bool isProgramURL(std::string_view text);

    // True when this process is the application rather than a command: the program runs
    // from its installed tree, standard input is not a terminal, and the arguments (program
    // path excluded) are those of a desktop launch. No side effects.
    static bool launchedAsApp(const std::vector<std::string>& arguments);

    // What the running instance is handed for the launch's URL: the URL itself, or for a
    // launcher action the URL after "launcher-action ", which no URL of the program's schemes
    // starts with. `launcherActionURL` takes the URL back out of such a request.
    static std::string handOffRequest(const LaunchArguments& launch);
    static std::optional<std::string> launcherActionURL(std::string_view request);

    // Records what this launch carries, for the application to read.
    static void noteLaunchArguments(LaunchArguments arguments);
    static const LaunchArguments& launchArguments();

    // The application road, once, on the main thread, before the arguments are parsed: marks
    // the process as the application, sends standard output and error to the log files,
    // writes "Tovrin <version> starting", and claims the single instance. When another
    // process holds it, hands it this launch's URL (or, without one, the re-open request),
    // writes "another Tovrin is running; exiting" and ends the process with exit code 0. Otherwise, when the program runs from its installed tree, moves the former
    // product's folders.
    static void prepare();

    // True when this process holds the single-instance lock afterwards, false only when
    // another process holds it (see `SingleInstance::claim`). The lock lives in the
    // application-support folder and is kept for the life of the process.
    static bool claimSingleInstance();

    // Stops listening and lets go of the lock at the end of the application, removing the
    // socket file, so that no stale socket is left behind. Nothing when nothing was claimed.
    static void endSingleInstance();

    // URLs that later launches hand over, delivered on `mainQueue`. After a successful claim.
    static void receiveURLs(MainQueue& mainQueue, std::function<void(std::string url)> onURL);

    // Hands `url` to the running instance; true once it has received it.
    static bool handOff(std::string_view url);

    // True when `prepare` marked this process as the application; false for a command.
    static bool isApp();

    // True when this launch moved the former product's folders to the current names.
    static bool didMigrate();

    // True when the move left the former product's config folder in use: then, while that
    // folder exists, settings.json and the user dictionary are read and written there.
    static bool usesFormerFolders();

    // The config folder in use, resolved at each call: the former product's when
    // `usesFormerFolders` and it exists, else `Paths::Layout::folder` of `config`.
    static std::filesystem::path configFolderInUse();

    // The one-time move from the former product's folders ("orvel") to the current names
    // ("tovrin"), for each folder that exists only under the former name. Application road
    // only; sets `didMigrate` and `usesFormerFolders`.
    static void migrateFromFormerProduct();

    struct Migration {
        bool didMigrate = false;
        bool usesFormerFolders = false;
    };
    // The move itself over one layout: each product folder (config, application support,
    // state with its logs, caches, recordings) that exists, as a folder, only under the
    // former name is renamed to the current name. A folder that cannot be renamed stays in
    // use where it is.
    static Migration migrateFolders(const Paths::Layout& layout);

    // Reopens the application from its installed tree once this process has ended, then
    // calls `quit`; without an installed tree it only calls `quit`.
    static void relaunch(const std::function<void()>& quit);

    // Where start-up failures are shown; the application installs one, commands have none.
    static void setAlertPresenter(AlertPresenter* presenter);

    // Shows the failure in an alert when this process is the application (and a presenter
    // is installed); returns when it is dismissed. Does nothing for a command.
    static void presentStartupFailure(const StartupFailure& failure);

    // The alert for a start-up failure; the microphone's first button opens the sound settings.
    static Alert startupFailureAlert(const StartupFailure& failure);

    // Sends `output` and `error` (standard output and error by default) to "tovrin.out.log"
    // and "tovrin.err.log" in `logsFolder`: appended, created 0600, never through a symbolic
    // link. A stream whose file cannot be opened safely stays where it was, with a warning.
    static void redirectOutput(const std::filesystem::path& logsFolder, int output = STDOUT_FILENO,
                               int error = STDERR_FILENO);
};

} // namespace tovrin
