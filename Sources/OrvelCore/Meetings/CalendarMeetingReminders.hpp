#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"

namespace tovrin {

// What the reminders offer now.
struct CalendarReminderPlan {
    std::optional<AgendaMeeting> offering;
};

// The reminders one minute before a meeting. Until the meetings area plans them they offer
// nothing; the controller's hooks already decide whether they may. Main thread only.
class CalendarMeetingReminders {
public:
    // Begins the repeating evaluation and evaluates at once.
    void start(Date now) {
        started = true;
        update(now);
    }

    // Recomputes the plan at `now` and shows or hides the reminder.
    void update(Date now) {
        lastUpdate = now;
        ++updates;
    }

    std::function<bool()> enabled;
    std::function<bool()> blocked;
    std::function<void(const AgendaMeeting&)> onShow;
    std::function<void()> onHide;
    bool actionPending = false;
    std::vector<AgendaMeeting> meetings;
    CalendarReminderPlan plan;

    bool started = false;
    int updates = 0;
    Date lastUpdate{};
};

} // namespace tovrin
