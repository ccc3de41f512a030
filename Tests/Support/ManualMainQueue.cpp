#include "Support/ManualMainQueue.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace tovrin {

ManualMainQueue::ManualMainQueue()
    : m_wallStart(std::chrono::sys_days(std::chrono::year(2026) / 3 / 14) + std::chrono::hours(9))
    , m_mainThread(std::this_thread::get_id()) {}

void ManualMainQueue::post(Task task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_posted.notify_all();
}

MainQueue::TimerID ManualMainQueue::after(std::chrono::nanoseconds delay, Task task) {
    std::lock_guard lock(m_mutex);
    const TimerID id = ++m_lastTimer;
    const auto due = m_elapsed + std::max(delay, std::chrono::nanoseconds(0));
    m_timers.emplace(std::pair{due, id}, Timer{due, std::chrono::nanoseconds(0), std::move(task)});
    return id;
}

MainQueue::TimerID ManualMainQueue::every(std::chrono::nanoseconds interval, Task task) {
    std::lock_guard lock(m_mutex);
    const TimerID id = ++m_lastTimer;
    const auto step = std::max(interval, std::chrono::nanoseconds(1));
    const auto due = m_elapsed + step;
    m_timers.emplace(std::pair{due, id}, Timer{due, step, std::move(task)});
    return id;
}

void ManualMainQueue::cancel(TimerID timer) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_timers, [timer](const auto& entry) { return entry.first.second == timer; });
}

bool ManualMainQueue::isMainThread() const {
    return std::this_thread::get_id() == m_mainThread;
}

bool ManualMainQueue::runOnePostedTask() {
    Task task;
    {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty()) return false;
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
    }
    task();
    return true;
}

bool ManualMainQueue::fireOneTimerDueBy(std::chrono::nanoseconds limit) {
    Task task;
    {
        std::lock_guard lock(m_mutex);
        if (m_timers.empty() || m_timers.begin()->first.first > limit) return false;
        auto node = m_timers.extract(m_timers.begin());
        Timer& timer = node.mapped();
        m_elapsed = std::max(m_elapsed, timer.due);
        task = timer.task;
        if (timer.interval.count() > 0) {
            timer.due += timer.interval;
            node.key().first = timer.due;
            m_timers.insert(std::move(node));
        }
    }
    task();
    return true;
}

void ManualMainQueue::runPending() {
    while (runOnePostedTask()) {
    }
}

void ManualMainQueue::advanceBy(std::chrono::nanoseconds duration) {
    std::chrono::nanoseconds target;
    {
        std::lock_guard lock(m_mutex);
        target = m_elapsed + duration;
    }
    runPending();
    while (fireOneTimerDueBy(target))
        runPending();
    std::lock_guard lock(m_mutex);
    m_elapsed = target;
}

void ManualMainQueue::runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + realTimeLimit;
    for (;;) {
        runPending();
        if (done()) return;
        // A condition can also come true with nothing posted (a worker thread lowering a count
        // after its result was posted and run): look again every few milliseconds.
        const auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
        std::unique_lock lock(m_mutex);
        if (m_posted.wait_until(lock, slice, [this] { return !m_tasks.empty(); })) continue;
        lock.unlock();
        if (done()) return;
        if (std::chrono::steady_clock::now() < deadline) continue;
        ADD_FAILURE() << "runUntil: the condition did not come true within " << realTimeLimit.count() << " ms";
        return;
    }
}

Clock::WallTime ManualMainQueue::now() const {
    std::lock_guard lock(m_mutex);
    return m_wallStart + std::chrono::duration_cast<WallTime::duration>(m_elapsed);
}

Clock::Uptime ManualMainQueue::uptime() const {
    std::lock_guard lock(m_mutex);
    return std::chrono::duration_cast<Uptime>(m_elapsed) + std::chrono::hours(1);
}

void ManualMainQueue::setNow(WallTime now) {
    std::lock_guard lock(m_mutex);
    m_wallStart = now - std::chrono::duration_cast<WallTime::duration>(m_elapsed);
}

std::size_t ManualMainQueue::pendingTaskCount() const {
    std::lock_guard lock(m_mutex);
    return m_tasks.size();
}

std::size_t ManualMainQueue::timerCount() const {
    std::lock_guard lock(m_mutex);
    return m_timers.size();
}

} // namespace tovrin
