#include "Whisper/ThreadPool.hpp"

#include <algorithm>
#include <chrono>
#include <sched.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tovrin::whisper {

namespace {

inline void relax() {
#if defined(__x86_64__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins on the processor first, then gives it up between checks: on a machine busier than its
// cores, a spinning thread would keep the one it waits for from running.
class Backoff {
public:
    void pause() {
        if (++m_spins < 2048) {
            relax();
        } else {
            std::this_thread::yield();
        }
    }

private:
    int m_spins = 0;
};

// How long an idle worker keeps spinning for the next job before it sleeps. The decoder hands
// out a job every few microseconds; sleeping between them would cost a wake-up each time.
constexpr auto spinTime = std::chrono::microseconds(300);

} // namespace

ThreadPool::ThreadPool(int threads)
    : m_size(std::max(1, threads)) {
    m_workers.reserve(static_cast<std::size_t>(m_size - 1));
    for (int thread = 1; thread < m_size; ++thread)
        m_workers.emplace_back([this, thread] { work(thread); });
}

ThreadPool::~ThreadPool() {
    m_stop.store(true);
    m_generation.fetch_add(1);
    m_generation.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

int ThreadPool::defaultThreads() {
    cpu_set_t set;
    int available = static_cast<int>(std::thread::hardware_concurrency());
    if (sched_getaffinity(0, sizeof set, &set) == 0) available = CPU_COUNT(&set);
    return std::clamp(available, 1, 8);
}

void ThreadPool::run(int count, TaskFunction function, void* context) {
    m_function = function;
    m_context = context;
    m_count = count;
    m_next.store(0);
    m_completed.store(0);
    m_open.store(true);
    m_generation.fetch_add(1); // publishes the job (sequentially consistent, paired with the sleepers count)
    if (m_sleepers.load() > 0) m_generation.notify_all();
    drain(0);
    Backoff backoff;
    while (m_completed.load(std::memory_order_acquire) != count)
        backoff.pause();
    m_open.store(false);
    while (m_inside.load() != 0)
        backoff.pause(); // workers still inside have found no task left
}

void ThreadPool::drain(int thread) {
    for (;;) {
        const int task = m_next.fetch_add(1, std::memory_order_relaxed);
        if (task >= m_count) return;
        m_function(m_context, task, thread);
        m_completed.fetch_add(1, std::memory_order_release);
    }
}

void ThreadPool::work(int thread) {
    std::uint64_t seen = 0;
    for (;;) {
        std::uint64_t current = m_generation.load(std::memory_order_acquire);
        if (current == seen) {
            auto deadline = std::chrono::steady_clock::now() + spinTime;
            Backoff backoff;
            for (int spins = 0; current == seen; ++spins) {
                backoff.pause();
                current = m_generation.load(std::memory_order_acquire);
                if ((spins & 255) == 255 && std::chrono::steady_clock::now() > deadline) {
                    m_sleepers.fetch_add(1);
                    current = m_generation.load();
                    if (current == seen) {
                        m_generation.wait(seen);
                        current = m_generation.load();
                    }
                    m_sleepers.fetch_sub(1);
                    deadline = std::chrono::steady_clock::now() + spinTime;
                    backoff = Backoff();
                }
            }
        }
        seen = current;
        if (m_stop.load()) return;
        m_inside.fetch_add(1);
        if (m_open.load()) drain(thread);
        m_inside.fetch_sub(1);
    }
}

} // namespace tovrin::whisper
