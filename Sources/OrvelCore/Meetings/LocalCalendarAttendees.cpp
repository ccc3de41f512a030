#include "OrvelCore/Meetings/LocalCalendarAttendees.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Meetings/CalendarConnections.hpp"

namespace tovrin {

double LocalCalendarAttendees::eventOverlap(const LocalCalendars::Event& event, Date start, Date end) {
    if (!event.start || !event.end) return -1;
    const Date later = std::max(*event.start, start);
    const Date earlier = std::min(*event.end, end);
    return std::chrono::duration<double>(earlier - later).count();
}

std::vector<std::string> LocalCalendarAttendees::names(LocalCalendars& calendars, UserDefaults& defaults, Date start,
                                                       double duration) {
    const auto stored = defaults.value(CalendarConnections::useLocalCalendarsKey);
    if (stored && stored->is_boolean() && !stored->get<bool>()) return {};
    if (calendars.authorization() != LocalCalendars::Authorization::fullAccess) return {};
    // The length is read from the recording's file: at least a minute, and the end no later
    // than the clock can hold.
    const Date::duration length = std::max<Date::duration>(ticksWithin(duration), std::chrono::minutes(1));
    Date::rep last = 0;
    if (__builtin_add_overflow(start.time_since_epoch().count(), length.count(), &last))
        last = Date::max().time_since_epoch().count();
    const Date end{Date::duration(last)};

    const LocalCalendars::Event* best = nullptr;
    double bestOverlap = 0;
    const auto events = calendars.events(start - std::chrono::seconds(900), end);
    for (const auto& event : events) {
        if (event.allDay || event.about().attendees.empty()) continue;
        const double overlap = eventOverlap(event, start, end);
        if (!best || overlap > bestOverlap) {
            best = &event;
            bestOverlap = overlap;
        }
    }
    if (!best || bestOverlap <= 0) return {};

    std::vector<LocalCalendars::Participant> participants = best->about().attendees;
    if (best->about().organizer) participants.push_back(*best->about().organizer);
    std::vector<std::string> taken;
    for (const auto& participant : participants) {
        if (!participant.name) continue;
        const std::string name = trimmedSpacesAndTabs(*participant.name);
        if (name.empty() || name.find('@') != std::string::npos) continue;
        if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
        taken.push_back(name);
    }
    return taken;
}

} // namespace tovrin
