#include "OrvelCore/App/ModelWarmup.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "OrvelCore/App/AccessibilityWait.hpp"
#include "OrvelCore/Foundation/StartupFailure.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

// A warm-up whose attempts fail until `failures` is used up; every step is written down.
struct WarmupFixture : ::testing::Test {
    ManualMainQueue queue;
    std::vector<std::string> events;
    int failures = 0;
    bool access = true;
    std::function<void()> whenWarm = [this] { events.push_back("key"); };

    ModelWarmup::Steps steps(bool app) {
        ModelWarmup::Steps result{
            .warmUp =
                [this](Completion<void> done) {
                    events.push_back("attempt");
                    queue.post([this, done] {
                        if (failures-- > 0)
                            done(Result<void>::failure(std::make_exception_ptr(std::runtime_error("offline"))));
                        else
                            done(Result<void>::success());
                    });
                },
            .onLoading = [this] { events.push_back("loading"); },
            .onFailed = [this] { events.push_back("failed"); },
            .onTapDisabled = [this] { events.push_back("tap disabled"); },
            .whenWarm = [this] { whenWarm(); },
        };
        if (app) result.hasAccess = [this] { return access; };
        return result;
    }
};

TEST_F(WarmupFixture, retriesWithDoublingDelaysThenSetsUpTheKey) {
    LogCapture log;
    failures = 2;
    ModelWarmup warmup(queue, steps(false));
    warmup.start();
    queue.runPending();
    EXPECT_EQ(events, (std::vector<std::string>{"attempt", "failed"}));
    queue.advanceBy(29s);
    EXPECT_EQ(warmup.attempts(), 1);
    queue.advanceBy(1s);
    EXPECT_EQ(warmup.attempts(), 2);
    queue.advanceBy(59s);
    EXPECT_EQ(warmup.attempts(), 2);
    queue.advanceBy(1s);
    EXPECT_TRUE(warmup.isWarm());
    EXPECT_EQ(events, (std::vector<std::string>{"attempt", "failed", "loading", "attempt", "failed", "loading",
                                                "attempt", "key"}));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "warmup failed: offline; retrying in 30s");
    EXPECT_EQ(lines[1], "warmup failed: offline; retrying in 60s");
}

// The user's Try Again does not wait out the delay, and does not lengthen the next one.
TEST_F(WarmupFixture, tryAgainAttemptsAtOnce) {
    LogCapture log;
    failures = 2;
    ModelWarmup warmup(queue, steps(false));
    warmup.retryNow(); // before the start: nothing to try again
    warmup.start();
    queue.runPending();
    EXPECT_EQ(warmup.attempts(), 1);
    warmup.retryNow();
    queue.runPending();
    EXPECT_EQ(warmup.attempts(), 2);
    EXPECT_TRUE(log.contains("warmup: retrying now"));
    // The failed retry waits as long as the wait it ended; no second timer runs meanwhile.
    queue.advanceBy(29s);
    EXPECT_EQ(warmup.attempts(), 2);
    queue.advanceBy(1s);
    EXPECT_EQ(warmup.attempts(), 3);
    EXPECT_TRUE(warmup.isWarm());
    queue.advanceBy(600s);
    EXPECT_EQ(warmup.attempts(), 3);
    warmup.retryNow();
    EXPECT_EQ(warmup.attempts(), 3) << "a warm model is not loaded again";
}

TEST_F(WarmupFixture, delaysStopGrowingAtTenMinutes) {
    LogCapture log;
    failures = 100;
    ModelWarmup warmup(queue, steps(false));
    warmup.start();
    queue.runPending();
    for (const int seconds : {30, 60, 120, 240, 480, 600, 600, 600}) {
        SCOPED_TRACE(seconds);
        const int before = warmup.attempts();
        queue.advanceBy(std::chrono::seconds(seconds - 1));
        EXPECT_EQ(warmup.attempts(), before);
        queue.advanceBy(1s);
        EXPECT_EQ(warmup.attempts(), before + 1);
    }
    EXPECT_TRUE(log.contains("; retrying in 600s"));
    EXPECT_FALSE(log.contains("; retrying in 960s"));
}

TEST_F(WarmupFixture, theApplicationWaitsForAccessFirst) {
    access = false;
    ModelWarmup warmup(queue, steps(true));
    warmup.start();
    queue.advanceBy(10s);
    EXPECT_EQ(warmup.attempts(), 0);
    access = true;
    queue.advanceBy(500ms);
    EXPECT_EQ(warmup.attempts(), 1);
    queue.runPending();
    EXPECT_TRUE(warmup.isWarm());
}

TEST_F(WarmupFixture, aKeyThatCannotBeWatchedIsReportedOnce) {
    LogCapture log;
    const auto failure = StartupFailure::hotkeyUnavailable(std::make_exception_ptr(std::runtime_error("no X")));
    whenWarm = [failure] { throw failure; };
    ModelWarmup warmup(queue, steps(false));
    warmup.start();
    queue.runPending();
    EXPECT_EQ(events.back(), "tap disabled");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{failure.message()}));
    queue.advanceBy(1h);
    EXPECT_EQ(warmup.attempts(), 1);
}

struct AccessFixture : ::testing::Test {
    ManualMainQueue queue;
    bool trusted = false;
    std::vector<std::string> events;
    std::function<void()> install = [this] { events.push_back("install"); };

    AccessibilityWait::Steps steps(bool fromTerminal) {
        return {
            .isTrusted = [this] { return trusted; },
            .prompt =
                fromTerminal ? std::function<void()>([this] { events.push_back("prompt"); }) : std::function<void()>(),
            .install = [this] { install(); },
            .onMissing = [this] { events.push_back("missing"); },
            .onTapDisabled = [this] { events.push_back("tap disabled"); },
        };
    }
};

TEST_F(AccessFixture, installsAtOnceWhenTrusted) {
    LogCapture log;
    trusted = true;
    AccessibilityWait wait(queue, steps(true));
    wait.run();
    EXPECT_EQ(events, (std::vector<std::string>{"install"}));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(wait.isPolling());
}

TEST_F(AccessFixture, pollsEveryTwoSecondsUntilGranted) {
    LogCapture log;
    AccessibilityWait wait(queue, steps(true));
    wait.run();
    EXPECT_EQ(events, (std::vector<std::string>{"missing", "prompt"}));
    queue.advanceBy(10s);
    EXPECT_EQ(events.size(), 2u);
    trusted = true;
    queue.advanceBy(2s);
    EXPECT_EQ(events.back(), "install");
    EXPECT_FALSE(wait.isPolling());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{AccessibilityWait::waitingLine, "accessibility granted"}));
    queue.advanceBy(10s);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(AccessFixture, theApplicationDoesNotPromptAndAFailedInstallStopsThePoll) {
    LogCapture log;
    install = [] { throw std::runtime_error("keyboard busy"); };
    AccessibilityWait wait(queue, steps(false));
    wait.run();
    trusted = true;
    queue.advanceBy(2s);
    EXPECT_EQ(events, (std::vector<std::string>{"missing", "tap disabled"}));
    EXPECT_TRUE(
        log.contains("failed to register hotkey tap: keyboard busy\nrun `tovrin setup` to configure permissions."));
    EXPECT_FALSE(wait.isPolling());
}

TEST_F(AccessFixture, anInstallErrorWhenTrustedGoesToTheCaller) {
    trusted = true;
    install = [] { throw std::runtime_error("keyboard busy"); };
    AccessibilityWait wait(queue, steps(false));
    EXPECT_THROW(wait.run(), std::runtime_error);
}

} // namespace
} // namespace tovrin
