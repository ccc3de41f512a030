#include "OrvelCore/Capture/SessionWatcher.hpp"

namespace tovrin {

namespace {

SessionWatcher::Event eventOf(SessionEvents::Event event) {
    switch (event) {
    case SessionEvents::Event::preparingForSleep: return SessionWatcher::Event::willSleep;
    case SessionEvents::Event::locked: return SessionWatcher::Event::screenLocked;
    case SessionEvents::Event::screenSaverStarted: return SessionWatcher::Event::screenSaver;
    case SessionEvents::Event::deactivated: return SessionWatcher::Event::sessionResigned;
    }
    return SessionWatcher::Event::sessionResigned;
}

} // namespace

SessionWatcher::SessionWatcher(SessionEvents& events, MainQueue& mainQueue, std::function<void(Event)> handler)
    : m_alive(std::make_shared<bool>(true))
    , m_handler(std::move(handler)) {
    m_subscription = events.subscribe([this, alive = std::weak_ptr(m_alive), &mainQueue](SessionEvents::Event event) {
        mainQueue.post([this, alive, event] {
            if (!alive.expired() && m_handler) m_handler(eventOf(event));
        });
    });
}

SessionWatcher::~SessionWatcher() {
    m_alive.reset();
    m_subscription.reset();
}

bool SessionWatcher::isScreenLocked(SessionEvents& events) {
    return events.lockedHint().value_or(false);
}

} // namespace tovrin
