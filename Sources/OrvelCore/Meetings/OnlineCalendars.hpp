#pragma once

#include <functional>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"

namespace tovrin {

// What the agenda asks of the online calendar connections (Google, Outlook): whether any is
// connected, the revision that rises at every change of the accounts or of the choice of the
// calendars on this computer, and the upcoming meetings of them all. Main thread only.
class OnlineCalendars {
public:
    struct Upcoming {
        std::vector<AgendaMeeting> meetings;
        bool failed = false; // a provider failed, or the work was cancelled
    };

    virtual ~OnlineCalendars() = default;

    // Restores the stored accounts once.
    virtual void loadStoredAccounts() = 0;
    virtual bool anyConnected() const = 0;
    virtual int revision() const = 0;
    // Whether the calendars on this computer are a meeting source.
    virtual bool usesLocalCalendars() const = 0;
    // The meetings of every connected account for the seven days from `from`; `completion`
    // is called once on the main thread and never fails.
    virtual void upcomingMeetings(Date from, std::function<void(Upcoming)> completion) = 0;

    // Emitted after each rise of `revision`.
    Signal<> revisionChanged;
};

} // namespace tovrin
