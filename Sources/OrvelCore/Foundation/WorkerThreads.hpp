#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tovrin {

// The worker threads of one owner. Each piece of work runs on a thread of its own with a stop
// token; when the owner goes (or calls `stopAll`), every thread still running is asked to stop
// and joined, so no worker outlives the things of its owner it uses, nor runs on while the
// process ends. Work must therefore end soon after its token asks it to (a transfer whose
// progress callback checks it, a wait on the token) and must never wait for the thread the
// owner goes on.
//
// Threads that have finished are joined when the next one starts, so an owner that lives long
// keeps only the threads that are running.
class WorkerThreads {
public:
    using Work = std::function<void(std::stop_token stop)>;

    WorkerThreads() = default;
    ~WorkerThreads() { stopAll(); }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Runs `work` on a new thread; false, running nothing, once `stopAll` has begun. Throws
    // std::system_error when no thread can be made. Any thread but one of these workers.
    bool start(Work work);

    // Asks every running worker to stop and waits for each to end; later starts run nothing.
    // Called on a thread that is not one of these workers.
    void stopAll();

    // Workers started and not yet ended.
    std::size_t running() const;

private:
    struct Worker {
        std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
        std::jthread thread;
    };

    mutable std::mutex m_mutex;
    std::list<Worker> m_workers;
    bool m_stopping = false;
};

} // namespace tovrin
