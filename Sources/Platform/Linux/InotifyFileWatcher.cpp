#include "Platform/Linux/InotifyFileWatcher.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

struct InotifyFileWatcher::Shared {
    explicit Shared(MainQueue& queue)
        : mainQueue(queue) {}

    MainQueue& mainQueue;
    int inotify = -1;
    int wake = -1;
    std::thread reader;
    std::mutex mutex;
    // Per watch descriptor: the callback and a flag its watch object clears when it goes.
    struct Entry {
        std::function<void(const std::string&)> onChange;
        std::shared_ptr<bool> alive;
    };
    std::map<int, Entry> entries;

    void read() {
        alignas(inotify_event) char buffer[16384];
        pollfd descriptors[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
        for (;;) {
            if (::poll(descriptors, 2, -1) < 0) continue;
            if (descriptors[1].revents) return;
            const ssize_t length = ::read(inotify, buffer, sizeof buffer);
            if (length <= 0) continue;
            for (char* cursor = buffer; cursor < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(cursor);
                cursor += sizeof(inotify_event) + event->len;
                std::string name = event->len ? std::string(event->name) : std::string();
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) name.clear();
                Entry entry;
                {
                    std::lock_guard lock(mutex);
                    const auto it = entries.find(event->wd);
                    if (it == entries.end()) continue;
                    entry = it->second;
                }
                mainQueue.post([entry, name] {
                    if (*entry.alive) entry.onChange(name);
                });
            }
        }
    }
};

namespace {

class InotifyWatch final : public FileWatcher::Watch {
public:
    InotifyWatch(std::shared_ptr<InotifyFileWatcher::Shared> shared, int descriptor, std::shared_ptr<bool> alive)
        : m_shared(std::move(shared))
        , m_descriptor(descriptor)
        , m_alive(std::move(alive)) {}

    ~InotifyWatch() override {
        *m_alive = false;
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->inotify >= 0) inotify_rm_watch(m_shared->inotify, m_descriptor);
        m_shared->entries.erase(m_descriptor);
    }

private:
    std::shared_ptr<InotifyFileWatcher::Shared> m_shared;
    int m_descriptor;
    std::shared_ptr<bool> m_alive;
};

class InertWatch final : public FileWatcher::Watch {};

} // namespace

InotifyFileWatcher::InotifyFileWatcher(MainQueue& mainQueue)
    : m_shared(std::make_shared<Shared>(mainQueue)) {
    m_shared->inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_shared->wake = eventfd(0, EFD_CLOEXEC);
    if (m_shared->inotify < 0 || m_shared->wake < 0) {
        Log::warning("file watch: inotify is not available; changes on disk are noticed at the next start");
        return;
    }
    m_shared->reader = std::thread([shared = m_shared] { shared->read(); });
}

InotifyFileWatcher::~InotifyFileWatcher() {
    if (m_shared->reader.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_shared->wake, &one, sizeof one);
        m_shared->reader.join();
    }
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->inotify >= 0) ::close(std::exchange(m_shared->inotify, -1));
    if (m_shared->wake >= 0) ::close(std::exchange(m_shared->wake, -1));
}

std::unique_ptr<FileWatcher::Watch>
InotifyFileWatcher::watchFolder(const std::filesystem::path& folder,
                                std::function<void(const std::string& name)> onChange) {
    if (m_shared->inotify < 0) return std::make_unique<InertWatch>();
    constexpr uint32_t mask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                              IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB;
    std::lock_guard lock(m_shared->mutex);
    const int descriptor = inotify_add_watch(m_shared->inotify, folder.c_str(), mask);
    if (descriptor < 0) {
        Log::warning("file watch: cannot watch " + folder.string());
        return std::make_unique<InertWatch>();
    }
    auto alive = std::make_shared<bool>(true);
    m_shared->entries[descriptor] = {std::move(onChange), alive};
    return std::make_unique<InotifyWatch>(m_shared, descriptor, std::move(alive));
}

} // namespace tovrin
