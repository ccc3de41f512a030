#pragma once

// The engine's worker threads. One pool belongs to one Decoder and so to one thread at a time;
// parallelFor must not be called from inside a task.

#include <atomic>
#include <cstdint>
#include <thread>
#include <type_traits>
#include <vector>

namespace tovrin::whisper {

class ThreadPool {
public:
    // `threads` counts the calling thread, which takes part in every job; 1 runs everything inline.
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int size() const { return m_size; }

    // Calls body(task, thread) for every task in [0, count), spread over the threads, and returns
    // when every call has returned. `thread` is in [0, size()), distinct among concurrent calls,
    // so it can pick per-thread scratch memory.
    template <class Body>
    void parallelFor(int count, Body&& body) {
        if (count <= 0) return;
        if (m_size == 1 || count == 1) {
            for (int task = 0; task < count; ++task)
                body(task, 0);
            return;
        }
        using Callable = std::remove_reference_t<Body>;
        run(
            count, [](void* context, int task, int thread) { (*static_cast<Callable*>(context))(task, thread); },
            const_cast<void*>(static_cast<const void*>(&body)));
    }

    // The number of threads a Decoder uses when none is given: the processors this process may
    // run on, at most 8 (more threads gain little on Whisper's matrix sizes and starve the desktop).
    static int defaultThreads();

private:
    using TaskFunction = void (*)(void* context, int task, int thread);

    void run(int count, TaskFunction function, void* context);
    void work(int thread);
    void drain(int thread);

    int m_size;
    std::vector<std::thread> m_workers;
    TaskFunction m_function = nullptr;
    void* m_context = nullptr;
    int m_count = 0;
    // A job is open from its publication until all its tasks are done. Workers that find it open
    // register inside it; one that comes too late (held back by the system) leaves it alone, so
    // the caller waits only for the tasks, never for an idle thread to wake.
    std::atomic<int> m_next{0};
    std::atomic<int> m_completed{0};
    std::atomic<int> m_inside{0};
    std::atomic<bool> m_open{false};
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<int> m_sleepers{0};
    std::atomic<bool> m_stop{false};
};

} // namespace tovrin::whisper
