#include "OrvelCore/Foundation/SerialQueue.hpp"

#include <pthread.h>

#include <atomic>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {
namespace {

std::atomic<int> outstanding{0};

} // namespace

int SerialQueue::outstandingTasks() {
    return outstanding.load();
}

void SerialQueue::settle(MainQueue& mainQueue, std::chrono::milliseconds limit) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto late = [&] { return std::chrono::steady_clock::now() >= deadline; };
    // A worker that finishes posts nothing the main queue would wake for; the tick wakes it.
    const auto tick = mainQueue.every(10ms, [] {});
    for (;;) {
        mainQueue.runUntil([&] { return outstandingTasks() == 0 || late(); });
        if (late()) break;
        // Tasks run in the order they were posted: once this one runs, so has every task
        // the workers posted before they finished.
        bool flushed = false;
        mainQueue.post([&flushed] { flushed = true; });
        mainQueue.runUntil([&] { return flushed; });
        if (outstandingTasks() == 0) break;
    }
    mainQueue.cancel(tick);
}

SerialQueue::SerialQueue(std::string name)
    : m_name(std::move(name))
    , m_worker([this] { runWorker(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

void SerialQueue::post(Task task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        ++outstanding;
    }
    m_wake.notify_one();
}

bool SerialQueue::isCurrent() const {
    return std::this_thread::get_id() == m_worker.get_id();
}

void SerialQueue::runWorker() {
    // Thread names are limited to 15 bytes; the tail is the telling part of "orvel.capture.hal".
    std::string threadName = m_name.size() > 15 ? m_name.substr(m_name.size() - 15) : m_name;
    pthread_setname_np(pthread_self(), threadName.c_str());
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty()) return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        try {
            task();
        } catch (const std::exception& error) {
            Log::warning(m_name + ": task failed: " + error.what());
        } catch (...) {
            Log::warning(m_name + ": task failed");
        }
        task = nullptr; // what the task holds goes before it counts as finished
        --outstanding;
    }
}

} // namespace tovrin
