#include "OrvelCore/Foundation/SingleInstance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/FileDescriptor.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {
namespace {

constexpr std::string_view receivedReply = "ok\n";
// How long a hand-off waits for the running instance; it answers as soon as it has read.
constexpr int handOffSeconds = 5;
// How long the running instance waits for a connected launch to send its whole line.
constexpr int readSeconds = 2;

std::string errorText(int error) {
    return std::strerror(error);
}

std::optional<sockaddr_un> socketAddress(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    return address;
}

bool peerIsThisUser(int descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::getuid();
}

void setTimeouts(int descriptor, int seconds) {
    const timeval timeout{.tv_sec = seconds, .tv_usec = 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool sendAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Reads up to a line feed (not included); none on a timeout, an error, or a line too long.
std::optional<std::string> readLine(int descriptor, std::size_t limit) {
    std::string line;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (count == 0) return line.empty() ? std::nullopt : std::optional(line);
        line.append(buffer, static_cast<std::size_t>(count));
        if (const auto end = line.find('\n'); end != std::string::npos) {
            line.resize(end);
            return line;
        }
        if (line.size() > limit) return std::nullopt;
    }
}

} // namespace

SingleInstance::SingleInstance(std::filesystem::path folder)
    : m_folder(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    if (m_listener.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeDescriptor, &one, sizeof one);
        m_listener.join();
    }
    if (m_socketDescriptor >= 0) {
        ::close(m_socketDescriptor);
        // Removed only while the lock is still held and the file is still the one bound here.
        struct stat info {};
        const auto path = m_folder / socketFileName;
        if (::lstat(path.c_str(), &info) == 0 && info.st_dev == m_socketDevice && info.st_ino == m_socketInode)
            ::unlink(path.c_str());
    }
    if (m_wakeDescriptor >= 0) ::close(m_wakeDescriptor);
    if (m_lockDescriptor >= 0) ::close(m_lockDescriptor);
}

bool SingleInstance::claim() {
    if (m_claimed) return true;
    const auto lockFile = m_folder / lockFileName;
    try {
        Paths::prepareDirectory(m_folder);
        Paths::preparePrivateFile(lockFile);
    } catch (const std::exception& error) {
        Log::warning("single instance: couldn't prepare " + lockFile.string() + ": " + error.what() +
                     "; going on without the lock");
        m_claimed = true;
        return true;
    }
    FileDescriptor lock(::open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (lock.get() < 0) {
        Log::warning("single instance: couldn't open " + lockFile.string() + ": " + errorText(errno) +
                     "; going on without the lock");
        m_claimed = true;
        return true;
    }
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return false;
        Log::warning("single instance: couldn't lock " + lockFile.string() + ": " + errorText(errno) +
                     "; going on without the lock");
        m_claimed = true;
        return true;
    }
    // The holder's process id, so that `tovrin install --uninstall` can ask it to quit.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(lock.get(), 0) == 0) {
        [[maybe_unused]] const auto written = ::pwrite(lock.get(), pid.data(), pid.size(), 0);
    }
    m_lockDescriptor = lock.release();
    m_claimed = true;
    listen();
    return true;
}

void SingleInstance::listen() {
    const auto path = m_folder / socketFileName;
    const auto address = socketAddress(path);
    if (!address) {
        Log::warning("single instance: " + path.string() +
                     " is too long for a socket; links opened elsewhere won't reach this instance");
        return;
    }
    // Whatever socket is left there belongs to an instance that has ended: the lock is ours.
    if (const auto type = Paths::fileType(path)) {
        struct stat info {};
        if (*type != Paths::FileType::other || ::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
            Log::warning("single instance: " + path.string() +
                         " is in the way; links opened elsewhere won't reach this instance");
            return;
        }
        ::unlink(path.c_str());
    }
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    FileDescriptor wake(::eventfd(0, EFD_CLOEXEC));
    if (socket.get() < 0 || wake.get() < 0 ||
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        Log::warning("single instance: couldn't listen on " + path.string() + ": " + errorText(errno));
        return;
    }
    // The folder is owner-only already; the socket file is made so as well.
    struct stat info {};
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &info) != 0 || ::listen(socket.get(), 16) != 0) {
        Log::warning("single instance: couldn't listen on " + path.string() + ": " + errorText(errno));
        ::unlink(path.c_str());
        return;
    }
    m_socketDevice = info.st_dev;
    m_socketInode = info.st_ino;
    m_socketDescriptor = socket.release();
    m_wakeDescriptor = wake.release();
    m_listener = std::thread([this] { acceptLoop(); });
}

namespace {

// One launch connected to the listener, with what it has sent so far and the moment its
// whole exchange must be over.
struct Client {
    FileDescriptor descriptor;
    std::string line;
    std::chrono::steady_clock::time_point deadline;
};

// Reads what `client` has sent without waiting. True while the exchange goes on; false once
// it is over (a line, a hang-up, an error or a line too long), with `line` set for a line.
bool readSome(Client& client, std::optional<std::string>& line) {
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::recv(client.descriptor.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (count < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (count == 0) {
            if (!client.line.empty()) line = std::move(client.line);
            return false;
        }
        client.line.append(buffer, static_cast<std::size_t>(count));
        if (const auto end = client.line.find('\n'); end != std::string::npos) {
            client.line.resize(end);
            line = std::move(client.line);
            return false;
        }
        if (client.line.size() > SingleInstance::longestURL) return false;
    }
}

} // namespace

void SingleInstance::acceptLoop() {
    // Every connected launch is served at once, each within one deadline for its whole
    // exchange, so that a launch that is slow (or never sends) holds up nobody else.
    constexpr std::size_t mostClients = 64;
    std::vector<Client> clients;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        int timeout = -1;
        for (const Client& client : clients) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(client.deadline - now).count();
            const int wait = static_cast<int>(std::max<decltype(left)>(0, left));
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        std::vector<pollfd> watched;
        watched.push_back({.fd = m_wakeDescriptor, .events = POLLIN, .revents = 0});
        // Beyond the most clients served at once, later launches wait in the backlog.
        watched.push_back(
            {.fd = clients.size() < mostClients ? m_socketDescriptor : -1, .events = POLLIN, .revents = 0});
        for (const Client& client : clients)
            watched.push_back({.fd = client.descriptor.get(), .events = POLLIN, .revents = 0});
        if (::poll(watched.data(), watched.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (watched[0].revents != 0) return;

        // Lines that have come in, and exchanges that are over or out of time.
        const auto after = std::chrono::steady_clock::now();
        std::vector<Client> goingOn;
        for (std::size_t index = 0; index < clients.size(); ++index) {
            Client& client = clients[index];
            std::optional<std::string> line;
            const bool more = watched[index + 2].revents == 0 || readSome(client, line);
            if (line && !line->empty()) {
                [[maybe_unused]] const auto sent = ::send(client.descriptor.get(), receivedReply.data(),
                                                          receivedReply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                deliver(std::move(*line));
                continue;
            }
            if (more && after < client.deadline) goingOn.push_back(std::move(client));
        }
        clients = std::move(goingOn);

        if (watched[1].revents != 0) {
            FileDescriptor client(::accept4(m_socketDescriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (client.get() < 0) continue;
            if (!peerIsThisUser(client.get())) continue; // not one of this user's launches
            clients.push_back({std::move(client), {}, after + std::chrono::seconds(readSeconds)});
        }
    }
}

void SingleInstance::deliver(std::string url) {
    std::lock_guard lock(m_mutex);
    if (!m_mainQueue) {
        m_received.push_back(std::move(url));
        return;
    }
    m_mainQueue->post([onURL = m_onURL, url = std::move(url)] { onURL(url); });
}

void SingleInstance::receiveURLs(MainQueue& mainQueue, std::function<void(std::string url)> onURL) {
    std::lock_guard lock(m_mutex);
    m_mainQueue = &mainQueue;
    m_onURL = std::move(onURL);
    for (auto& url : m_received)
        m_mainQueue->post([onURL = m_onURL, url = std::move(url)] { onURL(url); });
    m_received.clear();
}

bool SingleInstance::handOff(const std::filesystem::path& folder, std::string_view url) {
    if (url.empty() || url.size() > SingleInstance::longestURL ||
        url.find_first_of(std::string_view("\n\0", 2)) != url.npos)
        return false;
    const auto address = socketAddress(folder / socketFileName);
    if (!address) return false;
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return false;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return false;
    if (!peerIsThisUser(socket.get())) return false; // a listener of another user gets nothing
    setTimeouts(socket.get(), handOffSeconds);
    std::string line(url);
    line += '\n';
    if (!sendAll(socket.get(), line)) return false;
    const auto reply = readLine(socket.get(), receivedReply.size());
    return reply && *reply == receivedReply.substr(0, receivedReply.size() - 1);
}

std::optional<pid_t> SingleInstance::holder(const std::filesystem::path& folder) {
    const auto lockFile = folder / lockFileName;
    FileDescriptor lock(::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (lock.get() < 0) return std::nullopt;
    if (::flock(lock.get(), LOCK_SH | LOCK_NB) == 0) return std::nullopt; // nobody holds it
    if (errno != EWOULDBLOCK) return std::nullopt;
    char buffer[32] = {};
    const ssize_t count = ::pread(lock.get(), buffer, sizeof buffer - 1, 0);
    if (count <= 0) return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + count, pid);
    if (error != std::errc() || pid <= 0 || pid == ::getpid()) return std::nullopt;
    return pid;
}

} // namespace tovrin
