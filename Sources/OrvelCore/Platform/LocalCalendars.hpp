#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

// The calendars kept on this computer: the desktop's calendar store, which the calendar
// applications and the desktop's online accounts fill. The store is the user's own, so there
// is no prompt: access is full once the store answers and not determined while it does not.
//
// Any calendar the desktop syncs can bring an event that repeats every minute, never ends and
// carries a long description, so a read is bounded: a repeating event gives at most a limited
// number of its occurrences in the window asked (the earliest), every occurrence shares one
// copy of the event's texts and people, and long texts are cut. A calendar or a repeating
// event that does not answer in its time is left out on its own, and the read says so: what
// did answer is kept.
//
// Threading: `authorization` and `starting` may be called on any thread. `events` waits for the store (a few
// seconds at most) and is for threads other than the main thread; the main thread uses
// `readEvents`, which never waits. `requestAccess` and `openSettings` are called on the main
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

    // One occurrence of an event: a repeating event is read as its occurrences in the window,
    // each with its own times, all pointing at one copy of what the event says.
    struct Event {
        struct Details {
            std::optional<std::string> eventIdentifier;
            std::string calendarItemIdentifier;
            std::optional<std::string> externalIdentifier;
            std::optional<std::string> title;
            bool cancelled = false;
            std::optional<std::string> url;
            std::optional<std::string> location;
            std::optional<std::string> notes;
            std::string calendarTitle;
            std::vector<Participant> attendees;
            std::optional<Participant> organizer;
        };

        std::optional<std::chrono::system_clock::time_point> start;
        std::optional<std::chrono::system_clock::time_point> end;
        bool allDay = false;
        std::shared_ptr<const Details> details = std::make_shared<const Details>();

        const Details& about() const { return *details; }
    };

    // The answer of a read: the events that were read, and whether that is all of them.
    struct Reading {
        std::vector<Event> events;
        bool complete = true; // false: a calendar or an event did not answer in time and is left out
    };

    virtual ~LocalCalendars() = default;

    virtual Authorization authorization() = 0;
    // The store's first start is still in hand: whether it answers is not known yet, so its
    // access says nothing of the user's calendars. `changed` is emitted when the start ends,
    // whether the store answered or not.
    virtual bool starting() { return false; }
    // The events from `from` to `to`, in all calendars, without those that did not answer in
    // time. Waits for the store: not on the main thread.
    virtual std::vector<Event> events(std::chrono::system_clock::time_point from,
                                      std::chrono::system_clock::time_point to) = 0;
    // The same read without waiting: `completion` gets its answer later, on the main thread.
    virtual void readEvents(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to,
                            std::function<void(Reading)> completion) = 0;
    // Asks for full access; `completion` gets whether it was granted (on the main thread).
    virtual void requestAccess(std::function<void(bool granted)> completion) = 0;
    // Opens the desktop's settings where calendars are added; does nothing where there are none.
    virtual void openSettings() {}

    // A calendar, or events in one, were added, removed or changed, or access changed.
    Signal<> changed;
};

// A computer without a calendar store: every read answers at once with nothing.
class NoLocalCalendars final : public LocalCalendars {
public:
    Authorization authorization() override { return Authorization::notDetermined; }
    std::vector<Event> events(std::chrono::system_clock::time_point, std::chrono::system_clock::time_point) override {
        return {};
    }
    void readEvents(std::chrono::system_clock::time_point, std::chrono::system_clock::time_point,
                    std::function<void(Reading)> completion) override {
        completion({});
    }
    void requestAccess(std::function<void(bool)> completion) override { completion(false); }
};

} // namespace tovrin
