#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Result.hpp"

namespace tovrin {

// Warms the dictation model at start-up and keeps trying until it works: the first failure
// waits 30 s, each later wait doubles, up to 600 s, with no limit on the number of attempts.
// After the first success `whenWarm` runs (in the application: dictation is declared ready). In the application the first attempt waits until the
// account gives access. Main thread only; nothing here blocks it.
class ModelWarmup {
public:
    struct Steps {
        // Whether the first attempt may start; polled every 0.5 s. Empty: start at once (a
        // run from a terminal).
        std::function<bool()> hasAccess;
        // Loads (downloading when needed) and warms the model.
        std::function<void(Completion<void> completion)> warmUp;
        // What the menu bar shows meanwhile.
        std::function<void()> onLoading;
        std::function<void()> onFailed;
        std::function<void()> onTapDisabled;
        // Runs after the first success; may throw.
        std::function<void()> whenWarm;
    };

    static constexpr std::chrono::milliseconds accessPollInterval{500};
    static constexpr std::chrono::seconds firstRetryDelay{30};
    static constexpr std::chrono::seconds longestRetryDelay{600};

    ModelWarmup(MainQueue& mainQueue, Steps steps);
    ~ModelWarmup();
    ModelWarmup(const ModelWarmup&) = delete;
    ModelWarmup& operator=(const ModelWarmup&) = delete;

    // Starts the task once.
    void start();
    // After a failure, tries again now instead of at the end of the wait (the user's Try
    // Again); a failure then waits as long as the wait it cut short. Nothing while an attempt
    // runs or once the model is warm.
    void retryNow();

    bool isWarm() const { return m_warm; }
    int attempts() const { return m_attempts; }

private:
    void waitForAccess();
    void attempt();
    void finished(Result<void> result);

    MainQueue& m_mainQueue;
    Steps m_steps;
    bool m_started = false;
    bool m_warm = false;
    int m_attempts = 0;
    std::chrono::seconds m_delay{0};
    std::optional<MainQueue::TimerID> m_retry;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tovrin
