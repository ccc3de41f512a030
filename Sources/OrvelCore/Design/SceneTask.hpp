#pragma once

#include <atomic>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

// A scene of the design pictures written as a coroutine: it suspends only in its own sleeps,
// in the captures and in the scenes it awaits, and it always resumes on the main queue, so a
// scene never spins a nested event loop. A task starts when it is awaited (or `start`ed) and
// runs until its next suspension. Main thread only.
class SceneTask {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        std::function<void()> finished;
        std::exception_ptr exception;

        SceneTask get_return_object() { return SceneTask(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept {
                auto& promise = self.promise();
                if (promise.finished) {
                    auto finished = std::move(promise.finished);
                    finished();
                }
                return promise.continuation ? promise.continuation : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };

    SceneTask() = default;
    SceneTask(SceneTask&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    SceneTask& operator=(SceneTask&& other) noexcept {
        if (this != &other) {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    SceneTask(const SceneTask&) = delete;
    SceneTask& operator=(const SceneTask&) = delete;
    ~SceneTask() {
        if (m_handle) m_handle.destroy();
    }

    bool done() const { return !m_handle || m_handle.done(); }

    // Runs the task as the top of a chain; `finished` is called once it has returned (or
    // thrown: the error is kept and `rethrowError` gives it back).
    void start(std::function<void()> finished) {
        m_handle.promise().finished = std::move(finished);
        m_handle.resume();
    }
    void rethrowError() const {
        if (m_handle && m_handle.promise().exception) std::rethrow_exception(m_handle.promise().exception);
    }

    // Awaiting a task runs it and resumes the awaiting scene when it is done.
    bool await_ready() const noexcept { return done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
        m_handle.promise().continuation = caller;
        return m_handle;
    }
    void await_resume() const { rethrowError(); }

private:
    explicit SceneTask(std::coroutine_handle<promise_type> handle) : m_handle(handle) {}
    std::coroutine_handle<promise_type> m_handle;
};

// The sleeps of the scenes, as timers of the main queue. Cancelling resumes every pending
// sleep at once, through the queue: a cancelled sleep counts as finished, so a scene that
// is cut short still ends in order. Main thread only.
class SceneTimers {
public:
    explicit SceneTimers(MainQueue& mainQueue) : m_mainQueue(mainQueue) {}
    ~SceneTimers() { *m_life = false; }
    SceneTimers(const SceneTimers&) = delete;
    SceneTimers& operator=(const SceneTimers&) = delete;

    MainQueue& mainQueue() { return m_mainQueue; }

    struct Sleep {
        SceneTimers& timers;
        std::chrono::nanoseconds delay;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> scene) { timers.arm(delay, scene); }
        void await_resume() const noexcept {}
    };

    // Suspends the awaiting scene for `seconds` (none or less: until the queue's next turn).
    Sleep sleep(double seconds) {
        const auto delay = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(seconds > 0 ? seconds : 0));
        return Sleep{*this, delay};
    }

    // Ends every pending sleep now; the scenes resume on the queue in the order they slept.
    void cancelAll();

    std::size_t pending() const { return m_pending.size(); }

    // The time the scenes have slept, as their script tells it: a sleep that ends, early or
    // late, moves it to the moment it was armed at plus its delay, so what is timed by it
    // does not depend on how late a loaded machine wakes the scenes. Read from any thread.
    std::chrono::nanoseconds sceneTime() const { return std::chrono::nanoseconds(m_sceneTime.load()); }

private:
    struct Pending {
        MainQueue::TimerID timer = 0;
        std::coroutine_handle<> scene;
        std::uint64_t order = 0;
        std::chrono::nanoseconds due{0}; // the scene time when the sleep ends
    };

    void arm(std::chrono::nanoseconds delay, std::coroutine_handle<> scene);
    void reach(std::chrono::nanoseconds due);

    MainQueue& m_mainQueue;
    std::uint64_t m_nextOrder = 0;
    std::vector<Pending> m_pending;
    std::atomic<std::int64_t> m_sceneTime{0};
    std::shared_ptr<bool> m_life = std::make_shared<bool>(true);
};

// A clock for what the scenes time by their script: its uptime is `timers`' scene time from
// the moment it was made, its wall time `wall`'s.
class SceneClock final : public Clock {
public:
    SceneClock(const Clock& wall, const SceneTimers& timers)
        : m_wall(wall), m_timers(timers), m_origin(wall.uptime() - timers.sceneTime()) {}
    WallTime now() const override { return m_wall.now(); }
    Uptime uptime() const override {
        return m_origin + std::chrono::duration_cast<Uptime>(m_timers.sceneTime());
    }

private:
    const Clock& m_wall;
    const SceneTimers& m_timers;
    Uptime m_origin;
};

} // namespace tovrin
