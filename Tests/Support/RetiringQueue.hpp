#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "Support/ManualMainQueue.hpp"

namespace tovrin {

// A main queue that stands for one that has gone, without the undefined behaviour of
// touching a freed object: until `retire` it hands every task to `inner`; after it, a post
// is counted and dropped. A worker that outlives its owner and still posts shows up in
// `postsAfterRetiring`, on any build.
class RetiringQueue final : public MainQueue {
public:
    explicit RetiringQueue(ManualMainQueue& inner) : m_inner(inner) {}

    void retire() { m_retired = true; }
    int postsAfterRetiring() const { return m_late; }

    void post(Task task) override {
        if (m_retired) {
            ++m_late;
            return;
        }
        m_inner.post(std::move(task));
    }
    TimerID after(std::chrono::nanoseconds delay, Task task) override {
        if (m_retired) {
            ++m_late;
            return 0;
        }
        return m_inner.after(delay, std::move(task));
    }
    TimerID every(std::chrono::nanoseconds interval, Task task) override {
        if (m_retired) {
            ++m_late;
            return 0;
        }
        return m_inner.every(interval, std::move(task));
    }
    void cancel(TimerID timer) override { m_inner.cancel(timer); }
    void runUntil(const std::function<bool()>& done) override { m_inner.runUntil(done); }
    bool isMainThread() const override { return m_inner.isMainThread(); }

private:
    ManualMainQueue& m_inner;
    std::atomic<bool> m_retired{false};
    std::atomic<int> m_late{0};
};

// Tells a test when a worker thread has let go of what it was given: hand `token()` to the
// worker (inside a fake or a completion it keeps), drop every other copy, then `waitForRelease`
// returns once the worker dropped its own, which it does when it ends.
class WorkerRelease {
    struct Token {
        std::promise<void> released;
        ~Token() { released.set_value(); }
    };

public:
    WorkerRelease() : m_token(std::make_shared<Token>()), m_released(m_token->released.get_future()) {}

    std::shared_ptr<void> token() const { return m_token; }
    void dropOwnCopy() { m_token.reset(); }

    bool waitForRelease(std::chrono::seconds limit = std::chrono::seconds(30)) {
        m_token.reset();
        return m_released.wait_for(limit) == std::future_status::ready;
    }

private:
    std::shared_ptr<Token> m_token;
    std::future<void> m_released;
};

} // namespace tovrin
