#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

class Clock;
class UserDefaults;

// What the user picked on the meeting reminder pill.
enum class MeetingReminderAction { record, join, dismiss };

// The decision state of the reminders: which meeting is on offer and which meetings must not
// be offered again, each until its date. A meeting is due from one minute before its start
// until five minutes after it, and never after its end.
struct CalendarReminderPlan {
    struct Show {
        AgendaMeeting meeting;
        bool operator==(const Show&) const = default;
    };
    struct Hide {
        bool operator==(const Hide&) const = default;
    };
    using Change = std::variant<Show, Hide>;

    std::optional<AgendaMeeting> offering;
    std::map<std::string, Date> consumed; // by reminder key

    // The key of a meeting's reminder: its id and its start, so a moved meeting is new.
    static std::string reminderKey(const AgendaMeeting& meeting);
    static bool isDue(const AgendaMeeting& meeting, Date now);

    // Re-evaluates the plan at `now`; what the pill must do, if anything.
    std::optional<Change> update(const std::vector<AgendaMeeting>& meetings, Date now, bool enabled, bool blocked);
};

// Offers once, one minute before a meeting of the agenda, to record it or to join and record
// it. Re-evaluates every 5 s and whenever the owner calls `update`. The meetings that must not
// be offered again survive a restart in the user defaults ("calendarReminders.consumed",
// seconds since 1970 by reminder key, at most 256 entries). Main thread only.
class CalendarMeetingReminders {
public:
    static constexpr std::string_view consumedKey = "calendarReminders.consumed";
    static constexpr std::size_t storedLimit = 256;

    CalendarMeetingReminders(MainQueue& mainQueue, Clock& clock, UserDefaults& defaults);
    ~CalendarMeetingReminders();
    CalendarMeetingReminders(const CalendarMeetingReminders&) = delete;
    CalendarMeetingReminders& operator=(const CalendarMeetingReminders&) = delete;

    // Begins the 5 s evaluation and evaluates at once; a second call does nothing.
    void start();
    bool isRunning() const { return m_timer.has_value(); }

    // Recomputes the plan at `now`, stores a changed consumed map and shows or hides the pill.
    void update(Date now);

    std::function<bool()> enabled = [] { return true; };
    std::function<bool()> blocked = [] { return false; };
    std::function<void(const AgendaMeeting&)> onShow;
    std::function<void()> onHide;
    bool actionPending = false;
    std::vector<AgendaMeeting> meetings;
    CalendarReminderPlan plan;

private:
    void store();

    MainQueue& m_mainQueue;
    Clock& m_clock;
    UserDefaults& m_defaults;
    std::optional<MainQueue::TimerID> m_timer;
};

} // namespace tovrin
