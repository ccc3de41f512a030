#include "OrvelCore/Foundation/MainQueueCompletion.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

TEST(MainQueueCompletion, runsTheHandlerOnceWithTheFirstResultOnTheQueue) {
    ManualMainQueue queue;
    std::vector<std::string> got;
    MainQueueCompletion<std::string> completion(queue, [&](Result<std::string> result) {
        got.push_back(result.ok() ? result.value() : "failed");
    });
    EXPECT_TRUE(completion.pending());

    completion.complete(Result<std::string>::success("first"));
    completion.complete(Result<std::string>::failure(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_FALSE(completion.pending());
    EXPECT_TRUE(got.empty()) << "the handler ran before the main queue turned";

    queue.runPending();
    EXPECT_EQ(got, std::vector<std::string>{"first"});
}

TEST(MainQueueCompletion, postCompletionHandsTheValueOverOnTheQueueAndSkipsAMissingHandler) {
    ManualMainQueue queue;
    int got = 0;
    postCompletion(queue, std::function<void(int)>([&](int value) { got = value; }), 7);
    postCompletion(queue, std::function<void(int)>(), 8);
    EXPECT_EQ(got, 0);
    queue.runPending();
    EXPECT_EQ(got, 7);
}

} // namespace
} // namespace tovrin
