#include "OrvelCore/Foundation/WorkerThreads.hpp"

#include <atomic>
#include <utility>

namespace tovrin {

bool WorkerThreads::start(Work work) {
    std::list<Worker> finished;
    const std::lock_guard lock(m_mutex);
    if (m_stopping) return false;
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        const auto next = std::next(it);
        if (it->ended->load()) finished.splice(finished.end(), m_workers, it);
        it = next;
    }
    Worker& worker = m_workers.emplace_back();
    try {
        worker.thread = std::jthread([ended = worker.ended, work = std::move(work)](std::stop_token stop) mutable {
            work(std::move(stop));
            // The work's captures go here, before the thread counts as ended.
            work = nullptr;
            ended->store(true);
        });
    } catch (...) {
        m_workers.pop_back();
        throw;
    }
    return true;
    // `finished` joins its threads, which have ended, as it goes.
}

void WorkerThreads::stopAll() {
    std::list<Worker> workers;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        workers.swap(m_workers);
    }
    for (Worker& worker : workers)
        worker.thread.request_stop();
    // Each jthread joins as the list goes.
}

std::size_t WorkerThreads::running() const {
    const std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (const Worker& worker : m_workers)
        if (!worker.ended->load()) ++count;
    return count;
}

} // namespace tovrin
