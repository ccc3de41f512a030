#include "OrvelCore/Commands/CommandLineLink.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <istream>
#include <ostream>
#include <random>
#include <system_error>
#include <vector>

#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/DetachedProcess.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin::CommandLineLink {
namespace {

constexpr std::string_view desktopFileName = "tovrin.desktop";
constexpr std::string_view defaultsGroup = "[Default Applications]";
constexpr std::string_view handledTypes[] = {"x-scheme-handler/tovrin", "x-scheme-handler/orvel-codex",
                                             "x-scheme-handler/tovrin-auth"};

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == text.npos ? text.npos : end - start));
        if (end == text.npos) break;
        start = end + 1;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

bool isGroupHeader(const std::string& line) {
    const auto text = trimmed(line);
    return !text.empty() && text.front() == '[';
}

// The key of a "key=value" line, and its value; none for a comment, a blank line or a header.
std::optional<std::pair<std::string, std::string>> entryOf(const std::string& line) {
    const auto text = trimmed(line);
    if (text.empty() || text.front() == '#' || text.front() == '[') return std::nullopt;
    const auto equals = text.find('=');
    if (equals == std::string::npos) return std::nullopt;
    return std::pair{trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1))};
}

bool isHandledType(const std::string& key) {
    return std::find(std::begin(handledTypes), std::end(handledTypes), key) != std::end(handledTypes);
}

// The lines of the defaults group, as [first, end) indexes; none when the file has no such group.
std::optional<std::pair<std::size_t, std::size_t>> defaultsRange(const std::vector<std::string>& lines) {
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (trimmed(lines[index]) != defaultsGroup) continue;
        std::size_t end = index + 1;
        while (end < lines.size() && !isGroupHeader(lines[end]))
            ++end;
        return std::pair{index + 1, end};
    }
    return std::nullopt;
}

bool namesDesktopEntry(const std::string& value) {
    std::string first = value.substr(0, value.find(';'));
    return trimmed(first) == desktopFileName;
}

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

// The desktop's cache of which entry handles what, refreshed where the tool is installed.
void refreshDesktopDatabase(const std::filesystem::path& applicationsFolder) {
    if (const auto tool = findProgram("update-desktop-database"))
        spawnDetached({tool->string(), "-q", applicationsFolder.string()});
}

void writeDesktopEntry(const std::filesystem::path& target, const std::filesystem::path& applicationsFolder,
                       const std::filesystem::path& mimeapps, Terminal terminal) {
    // The applications folder is shared with other programs: made when missing, never re-moded.
    if (!Paths::fileType(applicationsFolder)) std::filesystem::create_directories(applicationsFolder);
    const auto file = applicationsFolder / desktopFileName;
    writeFileAtomically(file, desktopEntry(target), 0644);
    terminal.out << "✓ " << file.string() << " opens tovrin: links\n" << std::flush;

    // The desktop sends a link to the default handler of its scheme, named in mimeapps.list.
    const std::string before = readFile(mimeapps).value_or("");
    const std::string after = withLinkHandlers(before);
    if (after != before) {
        if (!Paths::fileType(mimeapps.parent_path())) std::filesystem::create_directories(mimeapps.parent_path());
        writeFileAtomically(mimeapps, after, 0644);
    }
    terminal.out << "✓ " << mimeapps.string() << " makes Tovrin the handler of tovrin: links\n" << std::flush;
    refreshDesktopDatabase(applicationsFolder);
}

constexpr std::string_view iconFileStem = "tovrin";

// The icon files of an icon theme folder ("<size>/apps/tovrin.png", "scalable/apps/tovrin.svg"),
// as paths inside it.
std::vector<std::filesystem::path> iconFiles(const std::filesystem::path& theme) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& size : std::filesystem::directory_iterator(theme, error)) {
        for (const char* extension : {".png", ".svg"}) {
            const auto file = size.path().filename() / "apps" / (std::string(iconFileStem) + extension);
            if (Paths::fileType(theme / file) == Paths::FileType::regular) files.push_back(file);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The installed tree's icons, copied into the user's icon theme folder, for an installed tree
// whose share folder the desktop does not search (a prefix in the home folder).
void copyIcons(const std::filesystem::path& target, const std::filesystem::path& userTheme, Terminal terminal) {
    const auto theme = installedIconTheme(target);
    const auto files = iconFiles(theme);
    if (files.empty()) {
        Log::warning("no icons in " + theme.string() + "; launchers show a generic icon for Tovrin");
        return;
    }
    for (const auto& file : files) {
        const auto copy = userTheme / file;
        if (!Paths::fileType(copy.parent_path())) std::filesystem::create_directories(copy.parent_path());
        writeFileAtomically(copy, readFile(theme / file).value_or(""), 0644);
    }
    terminal.out << "✓ " << userTheme.string() << " holds Tovrin's icon\n" << std::flush;
}

} // namespace

std::filesystem::path installedIconTheme(const std::filesystem::path& target) {
    return target.parent_path().parent_path() / "share" / "icons" / "hicolor";
}

std::filesystem::path userIconTheme(const std::filesystem::path& applicationsFolder) {
    return applicationsFolder.parent_path() / "icons" / "hicolor";
}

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

std::string execProgram(const std::filesystem::path& program) {
    const std::string path = program.string();
    // The characters the desktop entry format reserves in a command; a path without any of
    // them stands bare, as generic openers (xdg-open outside a known desktop) can only run a
    // bare first word.
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string text;
    if (path.find_first_of(reserved) == std::string::npos) {
        text = path;
    } else {
        text = "\"";
        for (const char c : path) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') text += '\\';
            text += c;
        }
        text += "\"";
    }
    // Then the value's own escapes: a backslash is written twice, and a percent sign, which
    // starts a field code, twice too.
    std::string escaped;
    for (const char c : text) {
        if (c == '\\') escaped += "\\\\";
        else if (c == '%') escaped += "%%";
        else if (c == '\n') escaped += "\\n";
        else escaped += c;
    }
    return escaped;
}

std::string desktopEntry(const std::filesystem::path& target) {
    const std::string program = execProgram(target) + " " + std::string(AppLaunch::desktopLaunchArgument);
    // The launcher's right-click menu: the recording rows of the status menu that hold in any
    // state, each opening the program's own link. Their Spanish names are the interface's.
    struct Action {
        std::string_view key;
        std::string_view name;
        std::string_view spanishName;
        std::string_view link;
    };
    constexpr Action actions[] = {
        {"record-screen", "Record Screen", "Grabar pantalla", "tovrin://record/start"},
        {"record-window", "Record App or Window…", "Grabar app o ventana…", "tovrin://record/pick"},
        {"record-audio", "Record Audio", "Grabar audio", "tovrin://record/audio"},
        {"stop-recording", "Stop Recording", "Detener grabación", "tovrin://record/stop"},
    };
    std::string keys;
    std::string groups;
    for (const Action& action : actions) {
        keys += std::string(action.key) + ";";
        groups += "\n[Desktop Action " + std::string(action.key) + "]\nName=" + std::string(action.name) +
                  "\nName[es]=" + std::string(action.spanishName) + "\nExec=" + program + " " +
                  std::string(AppLaunch::launcherActionArgument) + " " + std::string(action.link) + "\n";
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tovrin\n"
           "Comment=Record the screen with your voice, and dictate by holding a key\n"
           "Exec=" +
           program +
           " %u\n"
           "Icon=tovrin\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Utility;\n"
           "MimeType=x-scheme-handler/tovrin;x-scheme-handler/orvel-codex;x-scheme-handler/tovrin-auth;\n"
           "StartupNotify=false\n"
           "Actions=" +
           keys + "\n" + groups;
}

std::string withLinkHandlers(std::string_view mimeapps) {
    auto lines = linesOf(mimeapps);
    auto range = defaultsRange(lines);
    if (!range) {
        if (!lines.empty() && !trimmed(lines.back()).empty()) lines.emplace_back();
        lines.emplace_back(defaultsGroup);
        range = std::pair{lines.size(), lines.size()};
    }
    std::vector<std::string> missing;
    for (const auto type : handledTypes) {
        const std::string line = std::string(type) + "=" + std::string(desktopFileName);
        bool found = false;
        for (std::size_t index = range->first; index < range->second; ++index) {
            const auto entry = entryOf(lines[index]);
            if (!entry || entry->first != type) continue;
            lines[index] = line;
            found = true;
        }
        if (!found) missing.push_back(line);
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(range->first), missing.begin(), missing.end());
    return joined(lines);
}

std::string withoutLinkHandlers(std::string_view mimeapps) {
    auto lines = linesOf(mimeapps);
    const auto range = defaultsRange(lines);
    if (!range) return std::string(mimeapps);
    std::vector<std::string> kept(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(range->first));
    bool groupHasEntries = false;
    for (std::size_t index = range->first; index < range->second; ++index) {
        const auto entry = entryOf(lines[index]);
        if (entry && isHandledType(entry->first) && namesDesktopEntry(entry->second)) continue;
        if (!trimmed(lines[index]).empty()) groupHasEntries = true;
        kept.push_back(lines[index]);
    }
    // A group left with nothing in it goes too, with the blank line before it.
    if (!groupHasEntries) {
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(range->first - 1), kept.end());
        while (!kept.empty() && trimmed(kept.back()).empty())
            kept.pop_back();
        if (range->second < lines.size() && !kept.empty()) kept.emplace_back();
    }
    kept.insert(kept.end(), lines.begin() + static_cast<std::ptrdiff_t>(range->second), lines.end());
    return joined(kept);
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
                         const std::filesystem::path& applicationsFolder, const std::filesystem::path& mimeapps,
                         Terminal terminal) {
    if (!target || target->empty()) {
        Log::error("the tovrin command links to an installed Tovrin. Install it with cmake --install, then run "
                   "<prefix>/bin/tovrin install --cli");
        throw SilentExit(1);
    }
    link(folder / "tovrin", *target, terminal);
    link(folder / "orvel", *target, terminal);
    copyIcons(*target, userIconTheme(applicationsFolder), terminal);
    writeDesktopEntry(*target, applicationsFolder, mimeapps, terminal);
}

void uninstall(const std::filesystem::path& target, const std::filesystem::path& folder,
               const std::filesystem::path& applicationsFolder, const std::filesystem::path& mimeapps,
               std::ostream& out) {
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
        refreshDesktopDatabase(applicationsFolder);
    }
    const auto theme = userIconTheme(applicationsFolder);
    if (const auto icons = iconFiles(theme); !icons.empty()) {
        for (const auto& file : icons) {
            std::error_code error;
            std::filesystem::remove(theme / file, error);
        }
        out << "✓ removed Tovrin's icon from " << theme.string() << "\n";
    }
    if (const auto before = readFile(mimeapps)) {
        const std::string after = withoutLinkHandlers(*before);
        if (after != *before) {
            writeFileAtomically(mimeapps, after, 0644);
            out << "✓ removed the tovrin: link handler from " << mimeapps.string() << "\n";
        }
    }
    out << std::flush;
}

} // namespace tovrin::CommandLineLink
