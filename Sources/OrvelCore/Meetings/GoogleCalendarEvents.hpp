#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"

namespace tovrin {

// The upcoming timed events of a Google account, through the Google Calendar API v3. Every
// function blocks and keeps nothing; `Fetch` performs one authorised request (in the
// application `CalendarRequests::fetchCalendarJSON` with the account's token).
namespace GoogleCalendarEvents {

using Fetch = std::function<Json(const std::string& url)>;

struct Account {
    std::vector<AgendaMeeting> meetings; // prepared: the window, each event once, in order
    std::optional<std::string> ownAddress;
};

// Every page of a listing, the `items` in order. Throws CalendarConnectionError (pagination)
// for a page token seen before or a 101st page.
std::vector<Json> pages(const Fetch& fetch, const std::string& url, std::map<std::string, std::string> query);

// The meetings of every calendar read in [from, to) and the account's own address. A calendar
// whose events the service refuses (403) is skipped; a refused calendar list is `reconnect`.
Account meetings(const Fetch& fetch, const std::string& base, Date from, Date to);

// One event as a meeting; none for a cancelled, declined or all-day event. Throws
// CalendarConnectionError (response) for an event without its id or times.
std::optional<AgendaMeeting> meeting(const Json& event, const std::string& calendarID,
                                     const std::string& calendarName, const std::optional<std::string>& ownAddress);

// One attendee or organizer as a person; none for a declined one, a resource, or one without
// an address.
std::optional<MeetingIdentity::Person> person(const Json& entry, const std::optional<std::string>& ownAddress,
                                              const std::optional<std::string>& organizerEmail);

} // namespace GoogleCalendarEvents
} // namespace tovrin
