#include "OrvelCore/Meetings/CalendarMeetingReminders.hpp"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Foundation/Clock.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

double secondsBetween(Date later, Date earlier) {
    return std::chrono::duration<double>(later - earlier).count();
}

// Seconds read back from the user defaults, held to the dates the clock can hold.
Date dateFromSeconds(double seconds) { return Date(ticksWithin(seconds)); }

std::map<std::string, Date> storedConsumed(const std::optional<Json>& value) {
    std::map<std::string, Date> consumed;
    if (!value || !value->is_object()) return {};
    for (const auto& [key, seconds] : value->items()) {
        if (!seconds.is_number() || !std::isfinite(seconds.get<double>())) return {};
        consumed.emplace(key, dateFromSeconds(seconds.get<double>()));
    }
    return consumed;
}

} // namespace

std::string CalendarReminderPlan::reminderKey(const AgendaMeeting& meeting) {
    return meeting.id + "|" + secondsSince1970Text(meeting.start);
}

bool CalendarReminderPlan::isDue(const AgendaMeeting& meeting, Date now) {
    return secondsBetween(meeting.start, now) <= 60 && secondsBetween(now, meeting.start) < 300 && meeting.end > now;
}

std::optional<CalendarReminderPlan::Change> CalendarReminderPlan::update(const std::vector<AgendaMeeting>& meetings,
                                                                         Date now, bool enabled, bool blocked) {
    std::erase_if(consumed, [&](const auto& entry) { return entry.second <= now; });

    if (offering) {
        if (enabled && !blocked && !meetings.empty()) {
            const std::string key = reminderKey(*offering);
            const auto found = std::find_if(meetings.begin(), meetings.end(),
                                            [&](const AgendaMeeting& meeting) { return reminderKey(meeting) == key; });
            if (found != meetings.end() && isDue(*found, now)) {
                if (*found == *offering) return std::nullopt;
                offering = *found;
                return Show{*found};
            }
        }
        offering.reset();
        return Hide{};
    }

    if (!enabled) return std::nullopt;
    std::vector<AgendaMeeting> due;
    for (const AgendaMeeting& meeting : meetings)
        if (isDue(meeting, now)) due.push_back(meeting);
    std::stable_sort(due.begin(), due.end(), AgendaMeeting::precedes);

    if (blocked) {
        for (const AgendaMeeting& meeting : due)
            consumed[reminderKey(meeting)] = meeting.end + 24h;
        return std::nullopt;
    }
    for (const AgendaMeeting& meeting : due) {
        const std::string key = reminderKey(meeting);
        if (consumed.contains(key)) continue;
        consumed[key] = meeting.end + 24h;
        offering = meeting;
        return Show{meeting};
    }
    return std::nullopt;
}

CalendarMeetingReminders::CalendarMeetingReminders(MainQueue& mainQueue, Clock& clock, UserDefaults& defaults)
    : m_mainQueue(mainQueue)
    , m_clock(clock)
    , m_defaults(defaults) {
    plan.consumed = storedConsumed(m_defaults.value(consumedKey));
}

CalendarMeetingReminders::~CalendarMeetingReminders() {
    if (m_timer) m_mainQueue.cancel(*m_timer);
}

void CalendarMeetingReminders::start() {
    if (m_timer) return;
    m_timer = m_mainQueue.every(5s, [this] { update(m_clock.now()); });
    update(m_clock.now());
}

void CalendarMeetingReminders::update(Date now) {
    const auto before = plan.consumed;
    const bool isEnabled = enabled ? enabled() : true;
    const bool isBlocked = (blocked && blocked()) || actionPending;
    const auto change = plan.update(meetings, now, isEnabled, isBlocked);
    if (plan.consumed != before) store();
    if (!change) return;
    if (const auto* show = std::get_if<CalendarReminderPlan::Show>(&*change)) {
        if (onShow) onShow(show->meeting);
        return;
    }
    if (onHide) onHide();
}

void CalendarMeetingReminders::store() {
    std::vector<std::pair<std::string, Date>> entries(plan.consumed.begin(), plan.consumed.end());
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (entries.size() > storedLimit) entries.resize(storedLimit);
    Json stored = Json::object();
    for (const auto& [key, date] : entries)
        stored[key] = secondsSince1970(date);
    m_defaults.set(consumedKey, std::move(stored));
}

} // namespace tovrin
