#pragma once

#include <map>
#include <stop_token>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

// The request frame of the calendar services: addresses with their query, and one authorised
// GET that gives the answer's JSON object. Requests block; callers run them off the main
// thread, one after the other.
namespace CalendarRequests {

// The largest answer read; a longer one is a `response` failure.
inline constexpr std::size_t largestAnswer = 32u << 20;

// `base` with the query's parameters in ascending order of their names; values are
// percent-encoded except for the characters that stand literally in a query (",", "$", ":").
std::string calendarURL(std::string_view base, const std::map<std::string, std::string>& query);

// Percent-encodes every byte but ASCII letters and digits (for a path component).
std::string encodedPathComponent(std::string_view text);

// GET `url` with "Authorization: Bearer <token>" and "Accept: application/json" (and, for the
// Graph host, `Prefer: outlook.timezone="UTC"`), 25 s at most. Throws CalendarConnectionError:
// `reconnect` for 401, `response` for a 403 about a rate or a quota, for another status, for
// an answer that is not a JSON object or one over 32 MiB. Any other 403 throws
// CalendarAccessRefused, which the readers weigh by what was asked. Transport failures throw
// CalendarTransportError; a stop request throws CancellationError.
Json fetchCalendarJSON(const std::string& url, const std::string& token, const std::stop_token& stop = {},
                       const Paths::Environment& environment = Paths::processEnvironment);

// The Microsoft Graph base address (TOVRIN_GRAPH_URL moves it to a test server).
std::string graphBase(const Paths::Environment& environment = Paths::processEnvironment);
// The Google Calendar API base address (TOVRIN_GOOGLE_CALENDAR_URL moves it).
std::string googleBase(const Paths::Environment& environment = Paths::processEnvironment);

} // namespace CalendarRequests

class CalendarTransportError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The service refused this request (403) for a reason other than a rate or a quota.
class CalendarAccessRefused final : public std::runtime_error {
public:
    CalendarAccessRefused()
        : std::runtime_error("access refused") {}
};

} // namespace tovrin
