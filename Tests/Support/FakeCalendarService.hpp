#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Meetings/CalendarProvider.hpp"
#include "OrvelCore/Meetings/CalendarRequests.hpp"

namespace tovrin {

// The case of the CalendarConnectionError that `body` throws; none when it returns.
inline std::optional<CalendarConnectionError::Case> calendarFailure(const std::function<void()>& body) {
    try {
        body();
    } catch (const CalendarConnectionError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// A calendar service played by a table of pages: an address it does not hold is a `response`
// failure, one in `refused` a CalendarAccessRefused. Every address asked is kept in order.
struct FakeCalendarService {
    std::map<std::string, Json> pages;
    std::set<std::string> refused;
    std::vector<std::string> asked;

    std::function<Json(const std::string& url)> fetch() {
        return [this](const std::string& url) -> Json {
            asked.push_back(url);
            if (refused.contains(url)) throw CalendarAccessRefused();
            const auto found = pages.find(url);
            if (found == pages.end()) throw CalendarConnectionError(CalendarConnectionError::Case::response);
            return found->second;
        };
    }
};

} // namespace tovrin
