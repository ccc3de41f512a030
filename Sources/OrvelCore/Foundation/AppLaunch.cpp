#include "OrvelCore/Foundation/AppLaunch.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include "OrvelCore/Foundation/AppBundle.hpp"
#include "OrvelCore/Foundation/DetachedProcess.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Permissions.hpp"
#include "OrvelCore/Foundation/SingleInstance.hpp"
#include "OrvelCore/Foundation/StartupFailure.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {
namespace {

struct LaunchState {
    bool isApp = false;
    bool didMigrate = false;
    bool usesFormerFolders = false;
    AppLaunch::LaunchArguments arguments;
    AlertPresenter* alertPresenter = nullptr;
    // Made on the first claim and kept until the process ends, so the lock is never let go.
    SingleInstance* singleInstance = nullptr;
};

LaunchState& state() {
    static LaunchState launch;
    return launch;
}

std::filesystem::path applicationSupportFolder() {
    return Paths::Layout::folder(Paths::Layout::current(), Paths::Layout::Folder::appSupport);
}

bool isSchemeCharacter(char character) {
    const auto byte = static_cast<unsigned char>(character);
    return std::isalnum(byte) || character == '+' || character == '-' || character == '.';
}

bool isFolder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Opens one log file for appending without following a link; -1 with errno on refusal.
int openLogFile(const std::filesystem::path& file) {
    // Non-blocking only while opening, so that a FIFO put in the way cannot stall the launch.
    const int descriptor =
        ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0) return -1;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        errno = EINVAL;
        return -1;
    }
    if (::fchmod(descriptor, 0600) != 0 || ::fcntl(descriptor, F_SETFL, O_APPEND) != 0) {
        const int failure = errno;
        ::close(descriptor);
        errno = failure;
        return -1;
    }
    return descriptor;
}

std::string refusalReason(int error) {
    if (error == ELOOP) return "it is a symbolic link";
    if (error == EINVAL) return "it is not a regular file";
    return std::strerror(error);
}

bool handOffToWinner(const std::string& url) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (AppLaunch::handOff(url)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Log::warning("couldn't hand " + url + " to the running Tovrin");
    return false;
}

} // namespace

bool AppLaunch::isProgramURL(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const auto scheme = text.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
    for (const char character : scheme)
        if (!isSchemeCharacter(character)) return false;
    if (scheme == "tovrin-auth") return true;
    const auto folded = asciiLowercased(scheme);
    return folded == "tovrin" || folded == "orvel-codex";
}

std::optional<AppLaunch::LaunchArguments> AppLaunch::desktopLaunchArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front() != desktopLaunchArgument) return std::nullopt;
    LaunchArguments launch;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const auto& argument = arguments[index];
        if (argument == loginArgument) {
            launch.atLogin = true;
        } else if (argument == launcherActionArgument) {
            launch.launcherAction = true;
        } else if (!launch.url && isProgramURL(argument)) {
            launch.url = argument;
        } else {
            return std::nullopt;
        }
    }
    return launch;
}

namespace {
constexpr std::string_view launcherActionPrefix = "launcher-action ";
} // namespace

std::string AppLaunch::handOffRequest(const LaunchArguments& launch) {
    if (!launch.url) return std::string(reopenRequest);
    if (!launch.launcherAction) return *launch.url;
    return std::string(launcherActionPrefix) + *launch.url;
}

std::optional<std::string> AppLaunch::launcherActionURL(std::string_view request) {
    if (!request.starts_with(launcherActionPrefix)) return std::nullopt;
    return std::string(request.substr(launcherActionPrefix.size()));
}

std::optional<std::string> AppLaunch::terminalLaunchURL(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1 || !isProgramURL(arguments.front())) return std::nullopt;
    return arguments.front();
}

bool AppLaunch::launchedAsApp(const std::vector<std::string>& arguments) {
    return AppBundle::url().has_value() && !::isatty(STDIN_FILENO) && desktopLaunchArguments(arguments).has_value();
}

void AppLaunch::noteLaunchArguments(LaunchArguments arguments) {
    state().arguments = std::move(arguments);
}

const AppLaunch::LaunchArguments& AppLaunch::launchArguments() {
    return state().arguments;
}

void AppLaunch::prepare() {
    state().isApp = true;
    redirectOutput(Paths::Layout::folder(Paths::Layout::current(), Paths::Layout::Folder::logs));
    Log::info("Tovrin " + AppBundle::version() + " starting");
    if (!claimSingleInstance()) {
        // Two launches with a link can start together when nothing runs: the one that lost
        // the lock gives its link to the winner, which listens as soon as it holds the lock.
        if (launchArguments().url && handOffToWinner(handOffRequest(launchArguments()))) std::exit(0);
        // An ordinary launch asks the running one to come forward, as a re-open does.
        if (!launchArguments().url) handOffToWinner(std::string(reopenRequest));
        Log::error("another Tovrin is running; exiting");
        std::exit(0);
    }
    // A tray application has no window or taskbar entry of its own until it opens one, so
    // there is no activation policy to set; and an installed tree is never a read-only disk
    // image that must be copied first.
    if (!AppBundle::url()) return;
    migrateFromFormerProduct();
}

bool AppLaunch::claimSingleInstance() {
    auto& launch = state();
    if (!launch.singleInstance) launch.singleInstance = new SingleInstance(applicationSupportFolder());
    return launch.singleInstance->claim();
}

void AppLaunch::endSingleInstance() {
    delete std::exchange(state().singleInstance, nullptr);
}

void AppLaunch::receiveURLs(MainQueue& mainQueue, std::function<void(std::string url)> onURL) {
    if (!state().singleInstance) return;
    state().singleInstance->receiveURLs(mainQueue, std::move(onURL));
}

bool AppLaunch::handOff(std::string_view url) {
    return SingleInstance::handOff(applicationSupportFolder(), url);
}

bool AppLaunch::isApp() {
    return state().isApp;
}

bool AppLaunch::didMigrate() {
    return state().didMigrate;
}

bool AppLaunch::usesFormerFolders() {
    return state().usesFormerFolders;
}

std::filesystem::path AppLaunch::configFolderInUse() {
    const auto layout = Paths::Layout::current();
    if (usesFormerFolders() && Paths::fileType(layout.old.config)) return layout.old.config;
    return Paths::Layout::folder(layout, Paths::Layout::Folder::config);
}

AppLaunch::Migration AppLaunch::migrateFolders(const Paths::Layout& layout) {
    struct Move {
        std::filesystem::path former;
        std::filesystem::path current;
        bool isConfig;
    };
    // The logs live in the product's state folder, which moves as a whole.
    const Move moves[] = {
        {layout.old.config, layout.new_.config, true},
        {layout.old.appSupport, layout.new_.appSupport, false},
        {layout.old.logs.parent_path(), layout.new_.logs.parent_path(), false},
        {layout.old.caches, layout.new_.caches, false},
        {layout.old.recordings, layout.new_.recordings, false},
    };
    Migration migration;
    for (const Move& move : moves) {
        if (!isFolder(move.former) || Paths::fileType(move.current)) continue;
        if (::rename(move.former.c_str(), move.current.c_str()) == 0) {
            Log::info("migration: moved " + move.former.string() + " to " + move.current.string());
            migration.didMigrate = true;
            continue;
        }
        Log::warning("migration: couldn't move " + move.former.string() + " to " + move.current.string() + ": " +
                     std::strerror(errno) + "; Tovrin goes on using " + move.former.string());
        if (move.isConfig) migration.usesFormerFolders = true;
    }
    return migration;
}

void AppLaunch::migrateFromFormerProduct() {
    const auto migration = migrateFolders(Paths::Layout::current());
    state().didMigrate = migration.didMigrate;
    state().usesFormerFolders = migration.usesFormerFolders;
}

void AppLaunch::relaunch(const std::function<void()>& quit) {
    if (AppBundle::url()) {
        // The shell waits until this process is gone, so that the new one can take the lock,
        // then starts the installed executable as a desktop launch. Process id and path are
        // passed as arguments, never spliced into the script.
        const std::string script =
            "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$2\" " + std::string(desktopLaunchArgument);
        if (!spawnDetached({"/bin/sh", "-c", script, "sh", std::to_string(::getpid()), AppBundle::executable()}))
            Log::warning("couldn't schedule the relaunch of Tovrin");
    }
    if (quit) quit();
}

void AppLaunch::setAlertPresenter(AlertPresenter* presenter) {
    state().alertPresenter = presenter;
}

Alert AppLaunch::startupFailureAlert(const StartupFailure& failure) {
    if (failure.errorCase() == StartupFailure::Case::microphoneDenied) {
        return {.title = "Tovrin needs the microphone",
                .text = "Turn on the microphone in Settings → Sound → Input, then open Tovrin again.",
                .buttons = {"Open Sound Settings", "OK"}};
    }
    return {.title = "Tovrin couldn't start", .text = failure.message(), .buttons = {"OK"}};
}

void AppLaunch::presentStartupFailure(const StartupFailure& failure) {
    auto& launch = state();
    if (!launch.isApp || !launch.alertPresenter) return;
    const auto chosen = launch.alertPresenter->present(startupFailureAlert(failure));
    if (failure.errorCase() == StartupFailure::Case::microphoneDenied && chosen == 0)
        Permissions::perform(Permissions::Step::openMicrophoneSettings);
}

void AppLaunch::redirectOutput(const std::filesystem::path& logsFolder, int output, int error) {
    try {
        Paths::prepareDirectory(logsFolder);
    } catch (const std::exception& failure) {
        Log::warning("couldn't prepare the logs folder " + logsFolder.string() + ": " + failure.what());
        return;
    }
    const std::pair<const char*, int> streams[] = {{"tovrin.out.log", output}, {"tovrin.err.log", error}};
    for (const auto& [name, target] : streams) {
        const auto file = logsFolder / name;
        const int descriptor = openLogFile(file);
        if (descriptor < 0) {
            Log::warning("not writing to " + file.string() + ": " + refusalReason(errno));
            continue;
        }
        if (::dup2(descriptor, target) < 0) Log::warning("couldn't redirect to " + file.string());
        ::close(descriptor);
    }
    // A file makes standard output fully buffered; lines should reach the log as written.
    if (output == STDOUT_FILENO) std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

} // namespace tovrin
