#pragma once

#include <functional>
#include <memory>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/SessionEvents.hpp"

namespace tovrin {

// Tells the program that the machine is about to sleep, the screen was locked, the screen
// saver started or the session stopped being the active one. Made and destroyed on the main
// thread; the handler runs on the main thread, never after the watcher is gone.
class SessionWatcher {
public:
    enum class Event { willSleep, screenLocked, screenSaver, sessionResigned };

    SessionWatcher(SessionEvents& events, MainQueue& mainQueue, std::function<void(Event)> handler);
    ~SessionWatcher();
    SessionWatcher(const SessionWatcher&) = delete;
    SessionWatcher& operator=(const SessionWatcher&) = delete;

    // True when the session manager says the session is locked; false when it says not, or
    // cannot say. Safe from any thread.
    static bool isScreenLocked(SessionEvents& events);

private:
    std::shared_ptr<bool> m_alive; // reset first, so posted events for a gone watcher are dropped
    std::function<void(Event)> m_handler;
    Connection m_subscription;
};

} // namespace tovrin
