#include "OrvelCore/SettingsFile/SettingsStore.hpp"

#include <chrono>
#include <utility>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {
namespace {

// Editors save in several steps; settle before reading.
constexpr auto reloadDelay = std::chrono::milliseconds(150);

// A settings file is a few kilobytes, even with many servers and templates; a larger one is not
// read into memory but refused, and set aside like any other file that does not decode.
constexpr std::uintmax_t largestSettingsFile = 4 * 1024 * 1024;

} // namespace

SettingsStore::LogCallback SettingsStore::defaultLog() {
    return [](const std::string& text) { Log::warning(text); };
}

SettingsStore::SettingsStore(std::filesystem::path file, LogCallback log)
    : m_file(std::move(file))
    , m_log(log ? std::move(log) : defaultLog()) {
    std::optional<Settings> loaded;
    const Outcome outcome = load(loaded);
    if (outcome == Outcome::loaded) m_current = std::move(*loaded);
    m_refusedAtStart = outcome == Outcome::refused;
}

const std::optional<SettingsStore::SetAside>& SettingsStore::setAsideAtStart() {
    if (m_refusedAtStart && !m_setAside) {
        // The refusal was reported when the store was made: where the file is kept is told to
        // the user and goes to the log as information, not as the same warning a second time.
        auto warning = std::exchange(m_log, [](const std::string& text) { Log::info(text); });
        try {
            keepUnreadableFile();
            m_log = std::move(warning);
            // The settings in force take the file's place now, so that the start's first save
            // does not keep the same text aside a second time.
            if (m_setAside) {
                writeFileAtomically(m_file, m_current.encoded(), 0600, LinkPolicy::writeToTarget);
                m_problem.reset();
            }
        } catch (const std::exception& error) {
            if (warning) m_log = std::move(warning);
            m_log("couldn't set " + m_file.string() + " aside: " + error.what());
        }
    }
    return m_setAside;
}

SettingsStore::~SettingsStore() {
    m_alive.reset();
    if (m_pendingReload && m_mainQueue) m_mainQueue->cancel(*m_pendingReload);
}

SettingsStore::Outcome SettingsStore::load(std::optional<Settings>& loaded) {
    try {
        const auto type = Paths::fileType(m_file);
        if (!type) return Outcome::missing;
        auto text = readFile(m_file, {.largest = largestSettingsFile});
        if (!text) return Outcome::missing;
        loaded = Settings::decode(*text);
        m_problem.reset();
        return Outcome::loaded;
    } catch (const std::exception& error) {
        std::string problem = "couldn't read " + m_file.string() + ": " + error.what();
        if (problem != m_problem) m_log(problem + "; keeping the settings in force");
        m_problem = std::move(problem);
        return Outcome::refused;
    }
}

void SettingsStore::keepUnreadableFile() {
    std::optional<std::string> text;
    try {
        text = readFile(m_file, {.largest = largestSettingsFile});
    } catch (const std::exception& error) {
        // A file this user may not read (left by a run as another user) is moved aside whole;
        // the replacement is then written in its place.
        if (Paths::fileType(m_file) != Paths::FileType::regular) throw;
        const auto copy = setAsideUnreadable(m_file, std::chrono::system_clock::now());
        m_log("couldn't read " + m_file.string() + ": " + error.what() + "; set aside as " + copy.string());
        noteSetAside(copy, error.what(), {});
        return;
    }
    if (!text) return;
    try {
        Settings::decode(*text);
        return;
    } catch (const DecodingError& error) {
        // A copy rather than a rename, so that a link the user made stays where it is.
        const auto copy = unreadableCopyPath(m_file, std::chrono::system_clock::now());
        writeFileAtomically(copy, *text, 0600);
        m_log("couldn't read " + m_file.string() + ": " + error.what() + "; set aside as " + copy.string());
        noteSetAside(copy, error.what(), *text);
    }
}

void SettingsStore::noteSetAside(const std::filesystem::path& copy, const std::string& reason, std::string_view text) {
    // Only a file refused at the start left the defaults in force; a later broken edit is kept
    // aside too, but the settings in force were the user's.
    if (!m_refusedAtStart || m_setAside) return;
    SetAside aside{copy, reason, {}};
    // A file that does not decode may not parse either: a section counts as held when its key
    // is written as a key.
    const Json sections = Settings{}.toJson();
    for (auto section = sections.begin(); section != sections.end(); ++section) {
        const std::string& key = section.key();
        const std::string quoted = "\"" + key + "\"";
        for (auto at = text.find(quoted); at != std::string_view::npos; at = text.find(quoted, at + 1)) {
            const auto next = text.find_first_not_of(" \t\r\n", at + quoted.size());
            if (next != std::string_view::npos && text[next] == ':') {
                aside.sections.push_back(key);
                break;
            }
        }
    }
    m_setAside = std::move(aside);
}

std::optional<std::string> SettingsStore::save(const Settings& settings) {
    try {
        const auto folder = m_file.parent_path();
        if (!Paths::fileType(folder)) Paths::prepareDirectory(folder);
        // The file may hold the user's hand edits that do not decode yet; they are never
        // simply overwritten.
        keepUnreadableFile();
        writeFileAtomically(m_file, settings.encoded(), 0600, LinkPolicy::writeToTarget);
    } catch (const std::exception& error) {
        m_problem = "couldn't save " + m_file.string() + ": " + error.what();
        m_log(*m_problem);
        return std::string(error.what());
    }
    m_problem.reset();
    if (!(settings == m_current)) publish(settings);
    return std::nullopt;
}

void SettingsStore::ensureFile() {
    if (Paths::fileType(m_file)) return;
    try {
        const auto folder = m_file.parent_path();
        if (!Paths::fileType(folder)) Paths::prepareDirectory(folder);
        writeFileAtomically(m_file, m_current.encoded(), 0600, LinkPolicy::writeToTarget);
    } catch (const std::exception&) {
    }
}

void SettingsStore::reload() {
    std::optional<Settings> loaded;
    switch (load(loaded)) {
    case Outcome::missing:
    case Outcome::refused: return;
    case Outcome::loaded:
        if (!(*loaded == m_current)) publish(std::move(*loaded));
        return;
    }
}

void SettingsStore::publish(Settings settings) {
    Settings old = std::exchange(m_current, std::move(settings));
    const auto callbacks = observers;
    for (const auto& observer : callbacks)
        observer(old, m_current);
    changed.emit();
}

void SettingsStore::startWatching(FileWatcher& watcher, MainQueue& mainQueue) {
    m_mainQueue = &mainQueue;
    const auto folder = m_file.parent_path();
    try {
        if (!Paths::fileType(folder)) Paths::prepareDirectory(folder);
    } catch (const std::exception& error) {
        m_log("couldn't watch " + folder.string() + ": " + error.what());
        return;
    }
    m_watch = watchFile(watcher, folder, m_file.filename().string());

    // A settings.json the user links to (dotfiles) is edited where the link points, which
    // the config folder never hears about.
    if (Paths::fileType(m_file) == Paths::FileType::symbolicLink) {
        std::error_code error;
        const auto target = std::filesystem::weakly_canonical(m_file, error);
        if (!error && target.has_parent_path() && target.parent_path() != folder)
            m_targetWatch = watchFile(watcher, target.parent_path(), target.filename().string());
    }
}

std::unique_ptr<FileWatcher::Watch> SettingsStore::watchFile(FileWatcher& watcher, const std::filesystem::path& folder,
                                                             const std::string& name) {
    return watcher.watchFolder(folder, [this, name, alive = std::weak_ptr<bool>(m_alive)](const std::string& changed) {
        if (alive.expired()) return;
        if (!changed.empty() && changed != name) return;
        if (m_pendingReload) m_mainQueue->cancel(*m_pendingReload);
        m_pendingReload = m_mainQueue->after(reloadDelay, [this, alive] {
            if (alive.expired()) return;
            m_pendingReload.reset();
            reload();
        });
    });
}

} // namespace tovrin
