#include "OrvelCore/Commands/CommandLineLink.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <istream>
#include <ostream>
#include <random>
#include <system_error>

#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin::CommandLineLink {
namespace {

constexpr std::string_view desktopFileName = "tovrin.desktop";

std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    auto result = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : result;
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool isWritableFolder(const std::filesystem::path& folder) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && ::access(folder.c_str(), W_OK) == 0;
}

std::string stagingName(const std::filesystem::path& linkPath) {
    static std::mt19937_64 random{std::random_device{}()};
    return "." + linkPath.filename().string() + ".link-" + std::to_string(random() % 1'000'000'000);
}

void makeOneLink(const std::filesystem::path& linkPath, const std::filesystem::path& target, Terminal terminal) {
    try {
        makeLink(linkPath, target);
    } catch (const LinkError& error) {
        Log::error(error.folder().string() + " is not writable. Run:\n  sudo " + singleQuoted(target.string()) +
                   " install --cli");
        throw SilentExit(1);
    }
    terminal.out << "✓ " << linkPath.string() << " → " << target.string() << "\n" << std::flush;
}

void writeDesktopEntry(const std::filesystem::path& target, const std::filesystem::path& applicationsFolder,
                       Terminal terminal) {
    // The applications folder is shared with other programs: made when missing, never re-moded.
    if (!Paths::fileType(applicationsFolder)) std::filesystem::create_directories(applicationsFolder);
    const auto file = applicationsFolder / desktopFileName;
    writeFileAtomically(file, desktopEntry(target), 0644);
    terminal.out << "✓ " << file.string() << " opens tovrin: links\n" << std::flush;
}

} // namespace

std::string singleQuoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string desktopEntry(const std::filesystem::path& target) {
    // The Exec quoting of freedesktop desktop entries: the path in double quotes with
    // ", `, $ and \ escaped by a backslash.
    std::string quoted = "\"";
    for (const char c : target.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += "\"";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tovrin\n"
           "Comment=Record the screen with your voice, and dictate by holding a key\n"
           "Exec=" +
           quoted + " " + std::string(AppLaunch::desktopLaunchArgument) +
           " %u\n"
           "Icon=tovrin\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Utility;\n"
           "MimeType=x-scheme-handler/tovrin;x-scheme-handler/orvel-codex;x-scheme-handler/tovrin-auth;\n"
           "StartupNotify=false\n";
}

LinkState linkState(const std::filesystem::path& linkPath, const std::filesystem::path& target) {
    const auto type = Paths::fileType(linkPath);
    if (!type) return {};
    switch (*type) {
    case Paths::FileType::symbolicLink: {
        std::error_code error;
        const auto destination = std::filesystem::read_symlink(linkPath, error);
        if (error) return {LinkState::Kind::other, {}};
        const auto absolute = destination.is_absolute() ? destination : linkPath.parent_path() / destination;
        if (resolved(absolute) == resolved(target)) return {LinkState::Kind::current, destination.string()};
        return {LinkState::Kind::elsewhere, destination.string()};
    }
    case Paths::FileType::regular:
        if (isSameFile(linkPath, target)) return {LinkState::Kind::itself, {}};
        return {LinkState::Kind::file, {}};
    case Paths::FileType::directory:
    case Paths::FileType::other: return {LinkState::Kind::other, {}};
    }
    return {LinkState::Kind::other, {}};
}

std::string describe(const std::filesystem::path& linkPath) {
    std::error_code error;
    const auto destination = std::filesystem::read_symlink(linkPath, error);
    if (!error) return "a link to " + destination.string();
    return "a separate program, likely from an earlier Orvel install";
}

bool confirm(std::string_view question, Terminal terminal) {
    terminal.out << question << " [y/N] " << std::flush;
    std::string line;
    if (!std::getline(terminal.in, line)) return false;
    const std::string answer = asciiLowercased(trimmedSpacesAndTabs(line));
    return answer == "y" || answer == "yes";
}

void makeLink(const std::filesystem::path& linkPath, const std::filesystem::path& target) {
    const auto folder = linkPath.parent_path();
    if (!isWritableFolder(folder)) throw LinkError(folder);
    const auto staging = folder / stagingName(linkPath);
    std::filesystem::create_symlink(target, staging);
    // rename(2) replaces a file or a link at the path in one step and refuses a folder there.
    if (::rename(staging.c_str(), linkPath.c_str()) != 0) {
        const int error = errno;
        ::unlink(staging.c_str());
        throw std::system_error(error, std::generic_category(), linkPath.string());
    }
}

void link(const std::filesystem::path& linkPath, const std::filesystem::path& target, Terminal terminal) {
    const LinkState state = linkState(linkPath, target);
    switch (state.kind) {
    case LinkState::Kind::current:
        terminal.out << "✓ " << linkPath.string() << " already points to " << target.string() << "\n" << std::flush;
        return;
    case LinkState::Kind::itself:
        terminal.out << "✓ " << linkPath.string() << " is this program itself; nothing to link\n" << std::flush;
        return;
    case LinkState::Kind::other:
        Log::error(linkPath.string() + " is not a file or a link; remove it yourself, then run this again.");
        throw SilentExit(1);
    case LinkState::Kind::file:
    case LinkState::Kind::elsewhere:
        if (!terminal.isTerminal) {
            Log::error(linkPath.string() + " exists (" + describe(linkPath) +
                       "). Not replacing it without a terminal to ask on.");
            throw SilentExit(1);
        }
        terminal.out << linkPath.string() << " exists (" << describe(linkPath) << ").\n";
        if (!confirm("Replace it with a link to " + target.string() + "?", terminal)) {
            terminal.out << "left " << linkPath.string() << " as it was\n" << std::flush;
            return;
        }
        makeOneLink(linkPath, target, terminal);
        return;
    case LinkState::Kind::missing: makeOneLink(linkPath, target, terminal); return;
    }
}

void installFromTerminal(const std::optional<std::filesystem::path>& target, const std::filesystem::path& folder,
                         const std::filesystem::path& applicationsFolder, Terminal terminal) {
    if (!target || target->empty()) {
        Log::error("the tovrin command links to an installed Tovrin. Install it with cmake --install, then run "
                   "<prefix>/bin/tovrin install --cli");
        throw SilentExit(1);
    }
    link(folder / "tovrin", *target, terminal);
    link(folder / "orvel", *target, terminal);
    writeDesktopEntry(*target, applicationsFolder, terminal);
}

void uninstall(const std::filesystem::path& target, const std::filesystem::path& folder,
               const std::filesystem::path& applicationsFolder, std::ostream& out) {
    for (const char* name : {"tovrin", "orvel"}) {
        const auto path = folder / name;
        if (linkState(path, target).kind != LinkState::Kind::current) continue;
        if (::unlink(path.c_str()) == 0)
            out << "✓ removed " << path.string() << "\n";
        else
            Log::error("couldn't remove " + path.string() + ": " + std::generic_category().message(errno));
    }
    const auto entry = applicationsFolder / desktopFileName;
    if (Paths::fileType(entry) == Paths::FileType::regular) {
        std::error_code error;
        std::filesystem::remove(entry, error);
        if (error)
            Log::error("couldn't remove " + entry.string() + ": " + error.message());
        else
            out << "✓ removed " << entry.string() << "\n";
    }
    out << std::flush;
}

} // namespace tovrin::CommandLineLink
