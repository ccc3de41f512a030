#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// The names people know applications by, from the desktop entries of the applications
// folders: the Name of the entry whose desktop-file id is one of the identities given (a
// program's name, its accessibility name), letter case aside, or whose reverse-DNS id ends
// with one ("org.gnome.Nautilus" for "nautilus"). The Name is the one of the interface
// language when the entry has it (Name[es]). An entry marked Hidden names nothing. The
// folders are read once, on the first look-up.
class DesktopEntryNames {
public:
    // `folders` in the order the freedesktop lookup takes them: an id found in an earlier
    // folder hides the same id further on.
    DesktopEntryNames(std::vector<std::filesystem::path> folders, std::string language);

    // XDG_DATA_HOME's and XDG_DATA_DIRS's applications folders.
    static std::vector<std::filesystem::path> sessionFolders();

    // The first identity that names an entry gives its name.
    std::optional<std::string> nameOf(const std::vector<std::string>& identities);

private:
    void load();

    std::vector<std::filesystem::path> m_folders;
    std::string m_language;
    bool m_loaded = false;
    std::map<std::string, std::string> m_byID;       // folded id → name
    std::map<std::string, std::string> m_byLastPart; // folded last part of a dotted id → name
};

} // namespace tovrin
