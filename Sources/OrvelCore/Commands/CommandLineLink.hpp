#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovrin {

// `tovrin install --cli`: the command in every shell. It links "<folder>/tovrin" and the
// former name "<folder>/orvel" (the folder is /usr/local/bin) to the installed program, and
// writes the user's desktop entry that makes the program the handler of its URL schemes.
// It asks on the terminal before it replaces anything that is there, never asks without a
// terminal, never asks for administrator rights (it prints the sudo line instead), and never
// removes a folder.
namespace CommandLineLink {

inline constexpr const char* defaultFolder = "/usr/local/bin";

// What is at a link path now.
struct LinkState {
    enum class Kind {
        missing,   // nothing
        current,   // a link that resolves to the target
        itself,    // the target itself (the program is installed right there)
        file,      // a regular file
        elsewhere, // a link that resolves to something else (`destination`)
        other,     // a folder, another kind of item, or a link whose destination cannot be read
    };
    Kind kind = Kind::missing;
    std::string destination;
};

class LinkError final : public std::runtime_error {
public:
    explicit LinkError(std::filesystem::path folder)
        : std::runtime_error(folder.string() + " is not writable")
        , m_folder(std::move(folder)) {}
    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

// The terminal the operation talks to.
struct Terminal {
    std::ostream& out;
    std::istream& in;
    bool isTerminal = false; // standard input is a terminal, so questions may be asked
};

// Both links to `target` (the installed program; none when the program does not run from an
// installed tree), then the icon files of its tree in the user's icon theme, the desktop entry in `applicationsFolder` and its place as the default
// handler of the URL schemes in `mimeapps` (the user's mimeapps.list). Throws SilentExit(1) after
// reporting a refusal; passes file system errors on.
void installFromTerminal(const std::optional<std::filesystem::path>& target, const std::filesystem::path& folder,
                         const std::filesystem::path& applicationsFolder, const std::filesystem::path& mimeapps,
                         Terminal terminal);

// The icon theme folder of the installed tree that holds `target` ("<prefix>/share/icons/hicolor"),
// and the user's, beside the applications folder ("~/.local/share/icons/hicolor"), where
// `installFromTerminal` copies the program's icon files.
std::filesystem::path installedIconTheme(const std::filesystem::path& target);
std::filesystem::path userIconTheme(const std::filesystem::path& applicationsFolder);

// One link (see the table of states in the tests).
void link(const std::filesystem::path& linkPath, const std::filesystem::path& target, Terminal terminal);

LinkState linkState(const std::filesystem::path& linkPath, const std::filesystem::path& target);

// Makes the link through a staging name in the same folder renamed over the path, so an
// existing file or link is replaced in one step. Throws LinkError when the folder is missing
// or not writable, file system errors otherwise.
void makeLink(const std::filesystem::path& linkPath, const std::filesystem::path& target);

std::string describe(const std::filesystem::path& linkPath);

// Asks `question` + " [y/N] "; "y" or "yes" in any capitals is yes, anything else or the end of input no.
bool confirm(std::string_view question, Terminal terminal);

// The text in single quotes, every single quote in it written as '\''.
std::string singleQuoted(std::string_view text);

// Removes both links when they point to `target`, the icon files, the desktop entry and its
// handler entries in `mimeapps`; reports what it did.
void uninstall(const std::filesystem::path& target, const std::filesystem::path& folder,
               const std::filesystem::path& applicationsFolder, const std::filesystem::path& mimeapps,
               std::ostream& out);

// The user's desktop entry for the program at `target`, with the URL schemes it handles and
// the launcher actions that start and stop recordings through the program's links. For the
// target "tovrin" it is the entry `cmake --install` puts in share/applications.
std::string desktopEntry(const std::filesystem::path& target);

// `program` as the first word of a desktop entry's command: bare, or in double quotes when
// it holds a character the format reserves; escaped for the entry's value either way.
std::string execProgram(const std::filesystem::path& program);

// The user's choice of default applications ($XDG_CONFIG_HOME/mimeapps.list) with the desktop
// entry as the default handler of each of the program's URL schemes, every other line kept.
std::string withLinkHandlers(std::string_view mimeapps);
// The same choice without the handler entries that name the desktop entry; entries the user
// gave to other programs are kept.
std::string withoutLinkHandlers(std::string_view mimeapps);

} // namespace CommandLineLink
} // namespace tovrin
