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
    m_next.store(0, std::memory_order_relaxed);
    m_busy.store(m_size - 1, std::memory_order_relaxed);
    m_generation.fetch_add(1); // publishes the job (sequentially consistent, paired with the sleepers count)
    if (m_sleepers.load() > 0) m_generation.notify_all();
    drain(0);
    while (m_busy.load(std::memory_order_acquire) != 0)
        relax();
}

void ThreadPool::drain(int thread) {
    for (;;) {
        const int task = m_next.fetch_add(1, std::memory_order_relaxed);
        if (task >= m_count) return;
        m_function(m_context, task, thread);
    }
}

void ThreadPool::work(int thread) {
    std::uint64_t seen = 0;
    for (;;) {
        std::uint64_t current = m_generation.load(std::memory_order_acquire);
        if (current == seen) {
            auto deadline = std::chrono::steady_clock::now() + spinTime;
            for (int spins = 0; current == seen; ++spins) {
                relax();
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
                }
            }
        }
        seen = current;
        if (m_stop.load()) return;
        drain(thread);
        m_busy.fetch_sub(1, std::memory_order_release);
    }
}

} // namespace tovrin::whisper
