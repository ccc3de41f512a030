// The engine's thread pool: every task runs once, on a thread index that no concurrent task
// shares, job after job.

#include "Whisper/ThreadPool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace tovrin::whisper::test {
namespace {

TEST(ThreadPool, runsEveryTaskOnceJobAfterJob) {
    for (int threads : {1, 3, 4}) {
        SCOPED_TRACE(threads);
        ThreadPool pool(threads);
        EXPECT_EQ(pool.size(), threads);
        for (int job = 0; job < 2000; ++job) {
            const int count = job % 7 + 1; // fewer and more tasks than threads
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
            std::vector<std::atomic<int>> busy(static_cast<std::size_t>(threads));
            std::atomic<bool> shared{false};
            pool.parallelFor(count, [&](int task, int thread) {
                if (thread < 0 || thread >= threads || busy[static_cast<std::size_t>(thread)].fetch_add(1) != 0)
                    shared = true;
                runs[static_cast<std::size_t>(task)].fetch_add(1);
                busy[static_cast<std::size_t>(thread)].fetch_sub(1);
            });
            for (const std::atomic<int>& run : runs)
                ASSERT_EQ(run.load(), 1);
            ASSERT_FALSE(shared) << "two tasks ran at once under one thread index";
        }
    }
}

TEST(ThreadPool, defaultsToTheMachineAtMostEight) {
    const int threads = ThreadPool::defaultThreads();
    EXPECT_GE(threads, 1);
    EXPECT_LE(threads, 8);
}

} // namespace
} // namespace tovrin::whisper::test
