#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/App/UpdateConfiguration.hpp"
#include "OrvelCore/App/UpdateFeed.hpp"
#include "OrvelCore/App/UpdateStatus.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"

namespace tovrin {

// The program's software updates. When the build names a feed and a signing key (see
// UpdateConfiguration), it reads the feed over HTTPS every day, downloads a newer version's
// archive into the caches folder and checks its Ed25519 signature against the build's key
// before it counts as downloaded; an archive that fails the check is deleted and never
// unpacked or run. A downloaded update is installed when the user asks (the menus, the
// update link), after the recording in progress, and the application then starts again.
//
// Only the application updates itself; a command never makes one. Main thread only; the
// network and file work runs on the queue "tovrin.updates".
class Updater {
public:
    struct Services {
        MainQueue& mainQueue;
        UpdateStatus& status;
        UpdateConfiguration configuration;
        std::filesystem::path downloadFolder; // made 0700 when needed
        std::optional<std::filesystem::path> installedTree;
        Paths::Environment environment = Paths::processEnvironment;
        // The modal question "Restart Tovrin to update?"; true for "Restart to Update".
        std::function<bool(const std::string& version)> confirmRestart;
        // Starts the updated program once this one has quit, then quits.
        std::function<void()> relaunch;
    };

    static constexpr std::chrono::hours checkInterval{24};
    static constexpr std::chrono::seconds firstCheckDelay{60};
    static constexpr std::size_t feedLimit = 1024 * 1024;
    static constexpr std::int64_t archiveLimit = 1024LL * 1024 * 1024;

    explicit Updater(Services services);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Once: logs why updates are off and returns false, or turns on the daily checks (the
    // first a minute from now) and returns true.
    bool start();
    bool isRunning() const { return m_running; }
    // The feed address in use (after a loopback test override); empty while off.
    const std::string& feedAddress() const { return m_feed; }

    // "Check for Updates…": checks now (and downloads what it finds).
    void checkNow();

    // Installs a downloaded update (`ready`), asking first when `ask` is set; for an update
    // that is only `available`, or whose archive a failed install threw away, checks again so
    // that it is downloaded. Does nothing while a recording keeps the status busy.
    void installReady(bool ask);

    // The feed, the download and the install are under way.
    bool isChecking() const { return m_checking; }

private:
    struct Downloaded {
        std::string version;
        std::filesystem::path archive;
        std::string signature; // raw bytes, checked again right before the archive is unpacked
    };

    void check();
    void found(UpdateFeed::Item item);
    void failed(const std::string& description);
    void install();

    Services m_services;
    bool m_running = false;
    bool m_checking = false;
    std::string m_feed;
    std::string m_publicKey;
    std::optional<MainQueue::TimerID> m_timer;
    std::optional<Downloaded> m_downloaded; // the install-now callback's archive
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    SerialQueue m_queue{"tovrin.updates"};
};

} // namespace tovrin
