#pragma once

#include <functional>
#include <optional>

#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

// The login session's announcements: the machine is about to sleep, the session was locked,
// the screen saver came on, the session stopped being the active one (another user took the
// seat).
//
// `subscribe` calls its handler on a backend thread until the connection is reset.
// `lockedHint` may be called from any thread; it asks the session manager and blocks briefly.
class SessionEvents {
public:
    enum class Event { preparingForSleep, locked, screenSaverStarted, deactivated };

    virtual ~SessionEvents() = default;
    [[nodiscard]] virtual Connection subscribe(std::function<void(Event)> handler) = 0;
    // Whether the session is locked now; none when the session manager cannot say.
    virtual std::optional<bool> lockedHint() = 0;
};

} // namespace tovrin
