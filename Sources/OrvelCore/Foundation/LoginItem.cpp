#include "OrvelCore/Foundation/LoginItem.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <sstream>

#include "OrvelCore/Foundation/AppBundle.hpp"
#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/DetachedProcess.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/Foundation/SingleInstance.hpp"

namespace tovrin {
namespace {

std::filesystem::path autostartFolder(const Paths::Environment& environment) {
    // The parent of the config folder is $XDG_CONFIG_HOME, or ~/.config.
    return Paths::Layout::current(environment).new_.config.parent_path() / "autostart";
}

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// Removes a file the program made; a failure is logged and skipped.
void removeQuietly(const std::filesystem::path& file) {
    if (!Paths::fileType(file)) return;
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error) Log::error("couldn't remove " + file.string() + ": " + error.message());
}

bool isProcessOfThisUser(pid_t pid) {
    struct stat info {};
    const std::string folder = "/proc/" + std::to_string(pid);
    return ::stat(folder.c_str(), &info) == 0 && info.st_uid == ::getuid();
}

} // namespace

std::filesystem::path LoginItem::autostartFile(const Paths::Environment& environment) {
    return autostartFolder(environment) / "tovrin.desktop";
}

std::filesystem::path LoginItem::formerAutostartFile(const Paths::Environment& environment) {
    return autostartFolder(environment) / "orvel.desktop";
}

std::string LoginItem::autostartEntry() {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tovrin\n"
           "Comment=Record the screen with your voice, and dictate by holding a key\n"
           "Exec=tovrin " +
           std::string(AppLaunch::desktopLaunchArgument) + " " + std::string(AppLaunch::loginArgument) +
           "\n"
           "Icon=tovrin\n"
           "Terminal=false\n"
           "NoDisplay=true\n";
}

bool LoginItem::isAvailable() {
    return AppBundle::url().has_value();
}

bool LoginItem::isEnabled() {
    std::optional<std::string> contents;
    try {
        contents = readFile(autostartFile(), {.largest = largestDesktopFile});
    } catch (const std::exception&) {
        return false;
    }
    if (!contents) return false;
    std::istringstream lines(*contents);
    for (std::string line; std::getline(lines, line);) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
}

void LoginItem::setEnabled(bool enabled) {
    const auto file = autostartFile();
    if (!enabled) {
        if (Paths::fileType(file)) std::filesystem::remove(file);
        return;
    }
    // The autostart folder is shared with other programs: made when missing, never re-moded.
    if (!Paths::fileType(file.parent_path())) Paths::prepareDirectory(file.parent_path());
    writeFileAtomically(file, autostartEntry());
}

void LoginItem::install() {
    if (!isAvailable()) {
        Log::error("launch at login needs an installed Tovrin. Install it with cmake --install, then run this again.");
        throw SilentExit(1);
    }
    removeQuietly(formerAutostartFile());
    try {
        setEnabled(true);
    } catch (const std::exception& error) {
        Log::error(std::string("couldn't register the login item: ") + error.what());
        throw SilentExit(1);
    }
    say("✓ launch at login on");
    spawnDetached({AppBundle::executable().string(), std::string(AppLaunch::desktopLaunchArgument)});
}

void LoginItem::uninstall() {
    try {
        const bool wasOn = isEnabled();
        setEnabled(false);
        say(wasOn ? "✓ launch at login off" : "launch at login was not on");
    } catch (const std::exception& error) {
        Log::error(std::string("couldn't unregister the login item: ") + error.what());
    }
    removeQuietly(formerAutostartFile());

    const auto layout = Paths::Layout::current();
    const auto logs = Paths::Layout::folder(layout, Paths::Layout::Folder::logs);
    removeQuietly(logs / "tovrin.out.log");
    removeQuietly(logs / "tovrin.err.log");

    // The running instance is the holder of the single-instance lock; SIGTERM is its orderly
    // stop (any recording is saved first).
    const auto holder = SingleInstance::holder(Paths::Layout::folder(layout, Paths::Layout::Folder::appSupport));
    if (holder && isProcessOfThisUser(*holder) && ::kill(*holder, SIGTERM) == 0)
        say("  quit Tovrin (pid " + std::to_string(*holder) + ")");
}

} // namespace tovrin
