#pragma once

#include <string>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Platform/LocalCalendars.hpp"

namespace tovrin {

class UserDefaults;

// The people of the event of this computer's calendars during which a recording was made.
namespace LocalCalendarAttendees {

// The seconds by which `event` overlaps [start, end); negative when they do not meet.
double eventOverlap(const LocalCalendars::Event& event, Date start, Date end);

// The names of the attendees (then the organizer) of the timed event with attendees that
// overlaps the recording the most (the first of equals), each once, trimmed, without ones
// that are addresses. Empty when the calendars on this computer are turned off, access is not
// full, or no event overlaps. A recording shorter than 60 s counts as 60 s. Never fails.
// Waits for the calendar store (a few seconds at most): not on the main thread.
std::vector<std::string> names(LocalCalendars& calendars, UserDefaults& defaults, Date start, double duration);

} // namespace LocalCalendarAttendees
} // namespace tovrin
