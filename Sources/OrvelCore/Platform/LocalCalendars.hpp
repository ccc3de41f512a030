#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

// The calendars kept on this computer: the desktop's calendar store, which the calendar
// applications and the desktop's online accounts fill. The store is the user's own, so there
// is no prompt: access is full once the store answers and not determined while it does not.
//
// Threading: `authorization` and `events` may be called on any thread; `events` waits for the
// store (a few seconds at most). `requestAccess` and `openSettings` are called on the main
// thread, and `changed` is emitted there.
class LocalCalendars {
public:
    enum class Authorization { notDetermined, restricted, denied, fullAccess, writeOnly };

    struct Participant {
        std::optional<std::string> name;
        std::optional<std::string> url; // "mailto:..." for a person
        bool isCurrentUser = false;
        bool declined = false;
        bool isResource = false;
    };

    struct Event {
        std::optional<std::string> eventIdentifier;
        std::string calendarItemIdentifier;
        std::optional<std::string> externalIdentifier;
        std::optional<std::string> title;
        std::optional<std::chrono::system_clock::time_point> start;
        std::optional<std::chrono::system_clock::time_point> end;
        bool allDay = false;
        bool cancelled = false;
        std::optional<std::string> url;
        std::optional<std::string> location;
        std::optional<std::string> notes;
        std::string calendarTitle;
        std::vector<Participant> attendees;
        std::optional<Participant> organizer;
    };

    virtual ~LocalCalendars() = default;

    virtual Authorization authorization() = 0;
    // The events from `from` to `to`, in all calendars.
    virtual std::vector<Event> events(std::chrono::system_clock::time_point from,
                                      std::chrono::system_clock::time_point to) = 0;
    // Asks for full access; `completion` gets whether it was granted (on the main thread).
    virtual void requestAccess(std::function<void(bool granted)> completion) = 0;
    // Opens the desktop's settings where calendars are added; does nothing where there are none.
    virtual void openSettings() {}

    // A calendar, or events in one, were added, removed or changed, or access changed.
    Signal<> changed;
};

// A computer without a calendar store.
class NoLocalCalendars final : public LocalCalendars {
public:
    Authorization authorization() override { return Authorization::notDetermined; }
    std::vector<Event> events(std::chrono::system_clock::time_point, std::chrono::system_clock::time_point) override {
        return {};
    }
    void requestAccess(std::function<void(bool)> completion) override { completion(false); }
};

} // namespace tovrin
