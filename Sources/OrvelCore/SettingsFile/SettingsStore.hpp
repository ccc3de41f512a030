#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/FileWatcher.hpp"
#include "OrvelCore/SettingsFile/Settings.hpp"

namespace tovrin {

// The single owner of the current settings, on the main thread. It reads settings.json at
// once; a file that cannot be read or decoded never replaces the settings in force, so
// readers always see a whole `Settings` value.
class SettingsStore {
public:
    using LogCallback = std::function<void(const std::string& text)>;
    using Observer = std::function<void(const Settings& old, const Settings& updated)>;

    // A settings.json that did not decode when the store was made, so that the defaults are in
    // force: the copy it was kept as, why it was refused, and the keys of the sections it held
    // (in alphabetical order), which are the ones now back to their defaults.
    struct SetAside {
        std::filesystem::path copy;
        std::string reason;
        std::vector<std::string> sections;
        bool operator==(const SetAside&) const = default;
    };

    // The defaults, then the file's settings when it reads and decodes. A missing file
    // leaves the defaults silently; a refused one leaves them and logs one line.
    explicit SettingsStore(std::filesystem::path file, LogCallback log = defaultLog());
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const Settings& current() const { return m_current; }
    const std::filesystem::path& file() const { return m_file; }
    // The last problem with the file, cleared by a successful save or reload.
    const std::optional<std::string>& problem() const { return m_problem; }
    // The file refused at the start, once it has been kept aside (by `setAsideAtStart` or the
    // first save); it stays known for the life of the store.
    const std::optional<SetAside>& setAside() const { return m_setAside; }

    // Keeps a settings.json that did not decode at the start as "settings.unreadable.json"
    // before anything writes over it, and says so; none when the file was read.
    const std::optional<SetAside>& setAsideAtStart();

    // Writes the settings (pretty-printed, sorted keys, mode 0600, the folder made 0700 when
    // missing; a symbolic link the user made stays and its target is replaced). When the write
    // succeeds and the value differs from `current`, publishes it and calls the observers.
    // A file in the way that does not decode is first kept as "settings.unreadable.json".
    // A failure is logged, kept as `problem` and leaves `current`; nothing is thrown. Gives
    // none when the file was written, else why not (the error's text), so that a caller
    // whose work depends on the save can say it failed.
    std::optional<std::string> save(const Settings& settings);

    // Writes `current` when nothing is at the path, without publishing; failures are ignored.
    void ensureFile();

    // Reads the file again: good and different settings are published, a broken file is
    // reported and the last good settings stay.
    void reload();

    // Reloads shortly after the file or its folder changes on disk, and, when the file is a
    // link, after the file it points to changes.
    void startWatching(FileWatcher& watcher, MainQueue& mainQueue);

    std::vector<Observer> observers;
    Signal<> changed;

    static LogCallback defaultLog();

private:
    enum class Outcome { missing, refused, loaded };
    Outcome load(std::optional<Settings>& loaded);
    void publish(Settings settings);
    void keepUnreadableFile();
    void noteSetAside(const std::filesystem::path& copy, const std::string& reason, std::string_view text);
    std::unique_ptr<FileWatcher::Watch> watchFile(FileWatcher& watcher, const std::filesystem::path& folder,
                                                  const std::string& name);

    std::filesystem::path m_file;
    LogCallback m_log;
    Settings m_current;
    std::optional<std::string> m_problem;
    bool m_refusedAtStart = false;
    std::optional<SetAside> m_setAside;
    std::unique_ptr<FileWatcher::Watch> m_watch;
    std::unique_ptr<FileWatcher::Watch> m_targetWatch; // the folder of a linked file's target
    MainQueue* m_mainQueue = nullptr;
    std::optional<MainQueue::TimerID> m_pendingReload;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tovrin
