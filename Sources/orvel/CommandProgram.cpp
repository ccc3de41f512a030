#include "orvel/CommandProgram.hpp"

#include <pthread.h>
#include <signal.h>
#include <time.h>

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

struct InterruptWatch::Parts {
    sigset_t interrupt{};
    sigset_t previous{};
    std::atomic<bool> ending{false};
    std::thread waiter;
};

InterruptWatch::InterruptWatch()
    : m_parts(std::make_unique<Parts>()) {
    sigemptyset(&m_parts->interrupt);
    sigaddset(&m_parts->interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &m_parts->interrupt, &m_parts->previous);
    m_parts->waiter = std::thread([parts = m_parts.get(), stop = m_stop]() mutable {
        const timespec step{0, 100'000'000};
        while (!parts->ending.load()) {
            if (sigtimedwait(&parts->interrupt, nullptr, &step) == SIGINT) {
                stop.request_stop();
                return;
            }
        }
    });
}

InterruptWatch::~InterruptWatch() {
    m_parts->ending = true;
    m_parts->waiter.join();
    pthread_sigmask(SIG_SETMASK, &m_parts->previous, nullptr);
}

} // namespace tovrin
