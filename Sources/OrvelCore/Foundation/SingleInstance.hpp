#pragma once

#include <sys/types.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace tovrin {

class MainQueue;

// The one running instance of the application for this user, kept in one folder (the
// application-support folder): "tovrin.lock" is locked exclusively by the instance, and
// "tovrin.socket" beside it is where later launches hand their URLs to it.
//
// The socket is reached only through the owner-only folder, its file is owner-only, and each
// side checks that the other is a process of the same user (SO_PEERCRED) before a byte goes
// across. The claim and the hand-off may be called from any thread; URLs are delivered on
// the main queue given to `receiveURLs`.
class SingleInstance {
public:
    explicit SingleInstance(std::filesystem::path folder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    static constexpr std::string_view lockFileName = "tovrin.lock";
    static constexpr std::string_view socketFileName = "tovrin.socket";
    // The longest URL a hand-off carries.
    static constexpr std::size_t longestURL = 64 * 1024;

    // Takes the lock: an exclusive, non-blocking lock on "tovrin.lock" (created 0600, opened
    // read-write and kept open while this object lives), then listens on the socket. Returns
    // true when this object holds the lock afterwards, false only when another holds it. A
    // second call returns true at once. When the folder or the file cannot be prepared, logs
    // a warning and returns true: a broken lock must not keep the user from the program.
    bool claim();

    // Delivers every URL that other launches hand over from now on, and those that came since
    // `claim`, to `onURL` on `mainQueue`. Only after a successful claim.
    void receiveURLs(MainQueue& mainQueue, std::function<void(std::string url)> onURL);

    // Hands `url` to the instance that holds the lock in `folder`; true once it has received
    // it, false when none listens there (or it did not answer in time).
    static bool handOff(const std::filesystem::path& folder, std::string_view url);

    // The process that holds the lock in `folder`, when one does and it is not this process.
    static std::optional<pid_t> holder(const std::filesystem::path& folder);

private:
    void listen();
    void acceptLoop();
    void deliver(std::string url);

    std::filesystem::path m_folder;
    int m_lockDescriptor = -1;
    bool m_claimed = false;
    int m_socketDescriptor = -1;
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
    int m_wakeDescriptor = -1;

    std::mutex m_mutex;
    std::deque<std::string> m_received;
    MainQueue* m_mainQueue = nullptr;
    std::function<void(std::string)> m_onURL;

    std::thread m_listener; // last: joined in the destructor before the members above go
};

} // namespace tovrin
