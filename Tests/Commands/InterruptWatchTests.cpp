#include "orvel/CommandProgram.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace tovrin {
namespace {

using namespace std::chrono_literals;

bool becomesTrue(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

void quietHandler(int) {}

// SIGINT's handling as it is now.
struct sigaction currentInterruptAction() {
    struct sigaction action {};
    ::sigaction(SIGINT, nullptr, &action);
    return action;
}

void setInterruptHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

// Ctrl-C may reach any thread of the process, also one made before the watch, as the math
// library makes its workers when the program loads; it must end the wait, never the process.
TEST(InterruptWatchTests, ctrlCOnAnyThreadBecomesAStopRequest) {
    setInterruptHandler(SIG_DFL);
    std::atomic<bool> done{false};
    std::thread bystander([&done] {
        while (!done.load())
            std::this_thread::sleep_for(5ms);
    });
    {
        InterruptWatch watch;
        EXPECT_FALSE(watch.token().stop_requested());
        ::kill(::getpid(), SIGINT);
        EXPECT_TRUE(becomesTrue([&] { return watch.token().stop_requested(); }, 5000ms));
        // A second Ctrl-C would end the process as usual.
        EXPECT_TRUE(becomesTrue([] { return currentInterruptAction().sa_handler == SIG_DFL; }, 5000ms));
    }
    done = true;
    bystander.join();
    EXPECT_EQ(currentInterruptAction().sa_handler, SIG_DFL);
}

TEST(InterruptWatchTests, theFormerHandlingComesBackAndAnIgnoredCtrlCStaysIgnored) {
    setInterruptHandler(&quietHandler);
    { InterruptWatch watch; }
    EXPECT_EQ(currentInterruptAction().sa_handler, &quietHandler);

    // A background job started with Ctrl-C ignored.
    setInterruptHandler(SIG_IGN);
    {
        InterruptWatch watch;
        ::kill(::getpid(), SIGINT);
        std::this_thread::sleep_for(200ms);
        EXPECT_FALSE(watch.token().stop_requested());
    }
    EXPECT_EQ(currentInterruptAction().sa_handler, SIG_IGN);
    setInterruptHandler(SIG_DFL);
}

} // namespace
} // namespace tovrin
