#include "OrvelCore/Tasks/TaskSending.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "OrvelCore/Tasks/TaskTargetError.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

// Creates "K-<n>" for each draft, fails at `failAt`, and notes the thread it ran on.
class CountingSystem final : public TaskSystem {
public:
    explicit CountingSystem(std::size_t failAt) : m_failAt(failAt) {}
    CreatedTask create(const TaskDraft& draft) override {
        threads.push_back(std::this_thread::get_id());
        if (++m_count == m_failAt) throw TaskTargetError::rejected("Refused " + draft.title);
        return {"K-" + std::to_string(m_count), std::nullopt};
    }
    std::vector<std::thread::id> threads;

private:
    std::size_t m_failAt;
    std::size_t m_count = 0;
};

std::vector<TaskDraft> drafts(std::size_t count) {
    std::vector<TaskDraft> result(count);
    for (std::size_t index = 0; index < count; ++index) result[index].title = "T" + std::to_string(index + 1);
    return result;
}

TEST(SendTasks, createsInOrderOffTheMainThreadAndReportsEachOnIt) {
    ManualMainQueue queue;
    auto system = std::make_shared<CountingSystem>(0);
    std::vector<std::pair<std::size_t, std::string>> reported;
    std::optional<Result<std::vector<CreatedTask>>> done;
    sendTasks(queue, system, drafts(3), [&](std::size_t index, CreatedTask task) { reported.emplace_back(index, task.title); },
              [&](Result<std::vector<CreatedTask>> result) { done = std::move(result); });
    queue.runUntil([&] { return done.has_value(); });
    EXPECT_EQ(reported, (std::vector<std::pair<std::size_t, std::string>>{{0, "K-1"}, {1, "K-2"}, {2, "K-3"}}));
    ASSERT_TRUE(done->ok());
    EXPECT_EQ(done->value().size(), 3u);
    EXPECT_NE(system->threads.front(), std::this_thread::get_id());
}

TEST(SendTasks, aFailureEndsTheRunAfterTheTasksBeforeItWereReported) {
    ManualMainQueue queue;
    std::vector<std::size_t> reported;
    std::optional<Result<std::vector<CreatedTask>>> done;
    sendTasks(queue, std::make_shared<CountingSystem>(3), drafts(5), [&](std::size_t index, CreatedTask) { reported.push_back(index); },
              [&](Result<std::vector<CreatedTask>> result) { done = std::move(result); });
    queue.runUntil([&] { return done.has_value(); });
    EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1}));
    ASSERT_FALSE(done->ok());
    EXPECT_THROW(done->value(), TaskTargetError);
}

} // namespace
} // namespace tovrin
