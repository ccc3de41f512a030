#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/LocalCalendars.hpp"

namespace tovrin {

// The calendars on this computer, read from Evolution Data Server: the store that GNOME
// Calendar, Evolution and the desktop's online accounts keep. Its services start on demand
// over the session bus.
//
// One thread of its own talks to the store: it connects to the source registry when this
// object is made, connects to every enabled calendar (not the address book's birthdays, and
// without a calendar that does not answer within a few seconds), and watches the registry and
// each calendar for changes, which `changed` reports on the main thread. `readEvents` hands
// that thread a read and returns; `events` and `calendarCount` wait for it, a few seconds at
// most. A read ends at its deadline, each repeating event gives at most `occurrences` of its
// occurrences to it, and one whose occurrences are not made within `recurrence` is left out on
// its own (and from the reads after, until a calendar changes); the read keeps the rest and
// says that it is not complete. A store that never answered reads as no calendars.
class EdsLocalCalendars final : public LocalCalendars {
public:
    struct Limits {
        std::chrono::milliseconds registry{std::chrono::seconds(20)}; // the store's first start
        std::chrono::milliseconds calendar{std::chrono::seconds(5)};  // one calendar's connect
        std::chrono::milliseconds read{std::chrono::seconds(10)};     // one read of all calendars' events
        std::chrono::milliseconds recurrence{std::chrono::seconds(2)}; // one repeating event's occurrences
        std::size_t occurrences = 200;                                // of one event in one read
    };

    explicit EdsLocalCalendars(MainQueue& mainQueue);
    EdsLocalCalendars(MainQueue& mainQueue, Limits limits);
    ~EdsLocalCalendars() override;
    EdsLocalCalendars(const EdsLocalCalendars&) = delete;
    EdsLocalCalendars& operator=(const EdsLocalCalendars&) = delete;

    Authorization authorization() override;
    // From the making of this object until its first start of the store has answered or failed.
    bool starting() override;
    std::vector<Event> events(std::chrono::system_clock::time_point from,
                              std::chrono::system_clock::time_point to) override;
    void readEvents(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to,
                    std::function<void(Reading)> completion) override;
    // Starts the store when it did not answer yet; granted = it answers now.
    void requestAccess(std::function<void(bool granted)> completion) override;
    // GNOME's online accounts, where calendars of Google or Exchange accounts are added.
    void openSettings() override;

    // How many calendars are read, once the store answered; none when it does not answer.
    std::optional<std::size_t> calendarCount();

    // Whether there is a session bus to start the store on; without one the store is never asked
    // (GLib would start a bus of its own).
    static bool sessionBus();

    class Store;

private:
    MainQueue& m_mainQueue;
    Limits m_limits;
    std::shared_ptr<Store> m_store;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tovrin
