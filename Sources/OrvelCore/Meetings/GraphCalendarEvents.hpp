#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"
#include "OrvelCore/Meetings/GoogleCalendarEvents.hpp"

namespace tovrin {

// The upcoming events of an Outlook account, through Microsoft Graph v1.0 (times asked for in
// UTC). Every function blocks and keeps nothing; `Fetch` performs one authorised request.
namespace GraphCalendarEvents {

using Fetch = GoogleCalendarEvents::Fetch;
using Account = GoogleCalendarEvents::Account;

// Every page from `url` on, the `value` arrays in order. A next link is followed only on the
// configured Graph host and port, over https, below "/v1.0/me/", without a user or password,
// and never twice; anything else, or a 101st page, is `pagination`.
std::vector<Json> pages(const Fetch& fetch, const std::string& base, const std::string& url);

// The checked address of a next link; throws CalendarConnectionError (pagination).
std::string nextLink(const std::string& base, const std::string& link);

// The meetings of every calendar in [from, to) and the account's own address.
Account meetings(const Fetch& fetch, const std::string& base, Date from, Date to);

// One event as a meeting; none for an all-day, cancelled or declined one.
std::optional<AgendaMeeting> meeting(const Json& event, const std::string& calendarID,
                                     const std::string& calendarName, const std::optional<std::string>& ownAddress);

// A start or end value: a time with its own zone, or one in "UTC" / "Etc/UTC"; none otherwise.
std::optional<Date> date(const Json& value);

} // namespace GraphCalendarEvents
} // namespace tovrin
