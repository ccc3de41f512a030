#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvelCore/Platform/SessionEvents.hpp"

struct DBusConnection;
struct DBusMessage;

namespace tovrin {

// The login session's announcements over D-Bus: logind's PrepareForSleep, this session's
// Lock signal and its Active property on the system bus, the screen saver's ActiveChanged on
// the session bus; `lockedHint` reads this session's LockedHint from logind. A bus that is not
// there is left out (its announcements never come); nothing fails.
//
// Threading: one thread of its own reads both buses and calls the handlers there.
class DBusSessionEvents final : public SessionEvents {
public:
    DBusSessionEvents();
    ~DBusSessionEvents() override;
    DBusSessionEvents(const DBusSessionEvents&) = delete;
    DBusSessionEvents& operator=(const DBusSessionEvents&) = delete;

    Connection subscribe(std::function<void(Event)> handler) override;
    std::optional<bool> lockedHint() override;

private:
    struct Bus;
    void run(std::stop_token stop);
    void handle(DBusMessage* message);
    void announce(Event event);
    std::string findSessionPath();

    std::unique_ptr<Bus> m_system;  // read by the thread
    std::unique_ptr<Bus> m_session; // read by the thread
    std::mutex m_callsMutex;
    std::unique_ptr<Bus> m_calls; // asks logind, from any thread, one question at a time
    std::string m_sessionPath;    // logind's object of this login session; empty without logind
    std::mutex m_handlersMutex;
    std::uint64_t m_lastHandler = 0;
    std::vector<std::pair<std::uint64_t, std::function<void(Event)>>> m_handlers;
    std::jthread m_reader;
};

} // namespace tovrin
