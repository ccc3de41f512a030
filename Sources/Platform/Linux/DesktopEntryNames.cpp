#include "Platform/Linux/DesktopEntryNames.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include "OrvelCore/Foundation/Files.hpp"

namespace tovrin {
namespace {

std::string folded(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The name an entry gives in `language`, else its plain Name; none for an entry that is no
// application's or is hidden.
std::optional<std::string> nameOfEntry(const std::filesystem::path& file, const std::string& language) {
    std::istringstream lines;
    try {
        lines.str(readFile(file, {.largest = largestDesktopFile}).value_or(""));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::string line;
    bool inMainGroup = false;
    std::string plain;
    std::string localised;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || equals == std::string::npos) continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (key == "Hidden" && value == "true") return std::nullopt;
        if (key == "Name") plain = value;
        if (!language.empty() && key == "Name[" + language + "]") localised = value;
    }
    if (!localised.empty()) return localised;
    if (!plain.empty()) return plain;
    return std::nullopt;
}

} // namespace

DesktopEntryNames::DesktopEntryNames(std::vector<std::filesystem::path> folders, std::string language)
    : m_folders(std::move(folders))
    , m_language(std::move(language)) {}

std::vector<std::filesystem::path> DesktopEntryNames::sessionFolders() {
    std::vector<std::filesystem::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome)
        folders.emplace_back(std::filesystem::path(dataHome) / "applications");
    else if (home && *home)
        folders.emplace_back(std::filesystem::path(home) / ".local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::istringstream list(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
    std::string folder;
    while (std::getline(list, folder, ':'))
        if (!folder.empty()) folders.emplace_back(std::filesystem::path(folder) / "applications");
    return folders;
}

void DesktopEntryNames::load() {
    m_loaded = true;
    for (const auto& root : m_folders) {
        std::error_code error;
        if (!std::filesystem::is_directory(root, error)) continue;
        std::filesystem::recursive_directory_iterator walk(
            root, std::filesystem::directory_options::skip_permission_denied, error);
        for (const std::filesystem::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
            if (walk->path().extension() != ".desktop" || walk->is_directory(error)) continue;
            auto relative = walk->path().lexically_relative(root);
            relative.replace_extension();
            std::string id = relative.generic_string();
            std::replace(id.begin(), id.end(), '/', '-');
            id = folded(id);
            if (m_byID.contains(id)) continue;
            const auto name = nameOfEntry(walk->path(), m_language);
            // A hidden entry still hides the same id further on.
            m_byID.emplace(id, name.value_or(""));
            if (!name) continue;
            if (const auto dot = id.rfind('.'); dot != std::string::npos && dot + 1 < id.size())
                m_byLastPart.emplace(id.substr(dot + 1), *name);
        }
    }
}

std::optional<std::string> DesktopEntryNames::nameOf(const std::vector<std::string>& identities) {
    if (!m_loaded) load();
    for (const auto& identity : identities) {
        if (identity.empty()) continue;
        const std::string id = folded(identity);
        if (const auto found = m_byID.find(id); found != m_byID.end() && !found->second.empty()) return found->second;
        if (const auto found = m_byLastPart.find(id); found != m_byLastPart.end()) return found->second;
    }
    return std::nullopt;
}

} // namespace tovrin
