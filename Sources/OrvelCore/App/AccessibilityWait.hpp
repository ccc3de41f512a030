#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

// Sets up the dictation key once the program may watch the keyboard: at once when it may,
// else after a 2 s poll finds that it may. On Linux the keyboard can be watched when the X
// display offers the XInput2 and XTest extensions. Main thread only.
class AccessibilityWait {
public:
    struct Steps {
        std::function<bool()> isTrusted;
        // Shows the desktop's own prompt (a run from a terminal); empty in the application.
        std::function<void()> prompt;
        // Starts watching the dictation key; may throw.
        std::function<void()> install;
        std::function<void()> onMissing;     // the menu bar shows that access is missing
        std::function<void()> onTapDisabled; // the key could not be watched
    };

    static constexpr std::chrono::seconds pollInterval{2};
    static constexpr const char* waitingLine =
        "accessibility not granted; waiting (an X11 display with the XInput2 and XTest extensions is needed)";

    AccessibilityWait(MainQueue& mainQueue, Steps steps);
    ~AccessibilityWait();
    AccessibilityWait(const AccessibilityWait&) = delete;
    AccessibilityWait& operator=(const AccessibilityWait&) = delete;

    // Once. When access is there, installs now and lets its error through; otherwise logs the
    // waiting line, reports the missing access, prompts, and polls.
    void run();

    bool isPolling() const { return m_poll.has_value(); }

private:
    void tick();

    MainQueue& m_mainQueue;
    Steps m_steps;
    std::optional<MainQueue::TimerID> m_poll;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tovrin
