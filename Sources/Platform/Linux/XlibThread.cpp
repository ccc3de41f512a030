#include "Platform/Linux/XlibThread.hpp"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <stdexcept>

namespace tovrin {

struct XlibThread::Shared {
    Display* display = nullptr;
    int wake = -1;
    std::mutex mutex;
    std::deque<Work> work;
    std::multimap<std::chrono::steady_clock::time_point, Work> timed;
};

namespace {

void noteLost(Display*, void* data) {
    // Xlib calls this instead of ending the process; the connection is unusable from here on.
    static_cast<std::atomic<bool>*>(data)->store(true);
}

} // namespace

XlibThread::XlibThread(std::string name, EventHandler onEvent, std::function<void()> onLost)
    : m_shared(std::make_shared<Shared>())
    , m_onEvent(std::move(onEvent))
    , m_onLost(std::move(onLost)) {
    m_shared->display = XOpenDisplay(nullptr);
    if (!m_shared->display) throw std::runtime_error("cannot open the X display for " + name);
    XSetIOErrorExitHandler(m_shared->display, noteLost, &m_lost);
    m_shared->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_shared->wake < 0) {
        XCloseDisplay(m_shared->display);
        throw std::runtime_error("cannot make the wake-up descriptor for " + name);
    }
    m_thread = std::thread([this] { run(); });
}

XlibThread::~XlibThread() {
    m_stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_shared->wake, &one, sizeof one);
    if (m_thread.joinable()) m_thread.join();
    // A lost connection is left as it is: closing it would only talk to a dead server.
    if (!m_lost) XCloseDisplay(m_shared->display);
    ::close(m_shared->wake);
}

void XlibThread::post(Work work) {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->work.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_shared->wake, &one, sizeof one);
}

void XlibThread::postAfter(std::chrono::milliseconds delay, Work work) {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->timed.emplace(std::chrono::steady_clock::now() + delay, std::move(work));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_shared->wake, &one, sizeof one);
}

bool XlibThread::call(Work work, std::chrono::milliseconds timeout) {
    if (m_lost) return false;
    struct Done {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    post([work = std::move(work), done](Display* display) {
        work(display);
        std::lock_guard lock(done->mutex);
        done->done = true;
        done->finished.notify_all();
    });
    std::unique_lock lock(done->mutex);
    return done->finished.wait_for(lock, timeout, [&] { return done->done; }) && !m_lost;
}

void XlibThread::run() {
    Display* display = m_shared->display;
    const int connection = ConnectionNumber(display);
    while (!m_stopping && !m_lost) {
        std::deque<Work> work;
        int timeout = -1;
        {
            std::lock_guard lock(m_shared->mutex);
            work.swap(m_shared->work);
            const auto now = std::chrono::steady_clock::now();
            while (!m_shared->timed.empty() && m_shared->timed.begin()->first <= now) {
                work.push_back(std::move(m_shared->timed.begin()->second));
                m_shared->timed.erase(m_shared->timed.begin());
            }
            if (!m_shared->timed.empty()) {
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_shared->timed.begin()->first - now);
                timeout = static_cast<int>(std::max<long long>(wait.count(), 1));
            }
        }
        for (Work& item : work) {
            if (m_lost) break;
            item(display);
        }
        while (!m_lost && !m_stopping && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (m_onEvent) m_onEvent(display, event);
        }
        if (m_lost || m_stopping) break;
        XFlush(display);
        // Flushing can read events that arrived meanwhile into Xlib's own queue, where polling
        // the socket no longer sees them: they are handled before the thread sleeps.
        if (XEventsQueued(display, QueuedAlready) > 0) continue;
        {
            std::lock_guard lock(m_shared->mutex);
            if (!m_shared->work.empty()) continue;
        }
        pollfd descriptors[2] = {{connection, POLLIN, 0}, {m_shared->wake, POLLIN, 0}};
        if (::poll(descriptors, 2, timeout) < 0) continue;
        if (descriptors[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(m_shared->wake, &count, sizeof count);
        }
        if (descriptors[0].revents & (POLLHUP | POLLERR)) {
            // Let Xlib see the broken connection and report it.
            XNoOp(display);
            XFlush(display);
            if (!m_lost) XPending(display);
        }
    }
    if (m_lost && m_onLost) m_onLost();
}

} // namespace tovrin
