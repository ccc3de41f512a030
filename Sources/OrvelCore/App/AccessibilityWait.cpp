#include "OrvelCore/App/AccessibilityWait.hpp"

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {

AccessibilityWait::AccessibilityWait(MainQueue& mainQueue, Steps steps)
    : m_mainQueue(mainQueue)
    , m_steps(std::move(steps)) {}

AccessibilityWait::~AccessibilityWait() {
    m_alive.reset();
    if (m_poll) m_mainQueue.cancel(*m_poll);
}

void AccessibilityWait::run() {
    if (m_steps.isTrusted()) {
        m_steps.install();
        return;
    }
    Log::info(waitingLine);
    if (m_steps.onMissing) m_steps.onMissing();
    if (m_steps.prompt) m_steps.prompt();
    m_poll = m_mainQueue.every(pollInterval, [this, alive = std::weak_ptr(m_alive)] {
        if (!alive.expired()) tick();
    });
}

void AccessibilityWait::tick() {
    if (!m_steps.isTrusted()) return;
    m_mainQueue.cancel(*m_poll);
    m_poll.reset();
    Log::info("accessibility granted");
    try {
        m_steps.install();
    } catch (...) {
        Log::info("failed to register hotkey tap: " + describeError(std::current_exception()) +
                  "\nrun `tovrin setup` to configure permissions.");
        if (m_steps.onTapDisabled) m_steps.onTapDisabled();
    }
}

} // namespace tovrin
