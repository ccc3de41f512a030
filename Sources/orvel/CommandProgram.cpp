#include "orvel/CommandProgram.hpp"

#include <signal.h>

#include <atomic>
#include <thread>

#include <QCoreApplication>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "Platform/Linux/QtMainQueue.hpp"

namespace tovrin {

void settleBackgroundWork(MainQueue& queue) noexcept {
    try {
        SerialQueue::settle(queue, std::chrono::seconds(10));
    } catch (const std::exception& error) {
        Log::warning(std::string("finishing background work: ") + error.what());
    }
}

struct CommandProgram::Parts {
    static inline int argc = 1;
    static inline char name[] = "tovrin";
    static inline char* argv[] = {name, nullptr};

    // A command run from the daemon's own process (a test) finds its application already made.
    std::unique_ptr<QCoreApplication> application =
        QCoreApplication::instance() ? nullptr : std::make_unique<QCoreApplication>(argc, argv);
    QtMainQueue queue;
};

CommandProgram::CommandProgram()
    : m_parts(std::make_unique<Parts>()) {}

CommandProgram::~CommandProgram() {
    settleBackgroundWork(m_parts->queue);
}

MainQueue& CommandProgram::queue() {
    return m_parts->queue;
}

namespace {

// Set by the SIGINT handler, read by the watch's own thread. A lock-free atomic is safe to
// write from a signal handler.
std::atomic<bool> interruptSeen{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void noteInterrupt(int) {
    interruptSeen.store(true);
}

} // namespace

struct InterruptWatch::Parts {
    struct sigaction previous {};
    bool installed = false;
    std::atomic<bool> ending{false};
    std::thread waiter;
};

InterruptWatch::InterruptWatch()
    : m_parts(std::make_unique<Parts>()) {
    // A handler rather than a blocked mask: the signal may reach any thread, also one that
    // existed before the watch (the math library starts its workers when the program loads),
    // and a thread that does not block it would otherwise end the process at once.
    ::sigaction(SIGINT, nullptr, &m_parts->previous);
    // A run that was started with Ctrl-C ignored (a background job) keeps ignoring it.
    if (m_parts->previous.sa_handler == SIG_IGN) return;
    interruptSeen = false;
    struct sigaction action {};
    action.sa_handler = &noteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_parts->installed = ::sigaction(SIGINT, &action, nullptr) == 0;
    if (!m_parts->installed) return;
    m_parts->waiter = std::thread([parts = m_parts.get(), stop = m_stop]() mutable {
        while (!parts->ending.load()) {
            if (interruptSeen.exchange(false)) {
                stop.request_stop();
                // A second Ctrl-C ends a command that does not stop as it was asked to.
                ::sigaction(SIGINT, &parts->previous, nullptr);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

InterruptWatch::~InterruptWatch() {
    m_parts->ending = true;
    if (m_parts->waiter.joinable()) m_parts->waiter.join();
    if (m_parts->installed) ::sigaction(SIGINT, &m_parts->previous, nullptr);
}

} // namespace tovrin
