#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"
#include "OrvelCore/Meetings/MeetingIdentity.hpp"

namespace tovrin {

// The reading of a calendar service's event JSON that the Google and the Graph readers share.
// A key counts only with a value of the expected type; anything that is not an object has no keys.
namespace CalendarReading {

std::optional<std::string> text(const Json& object, std::string_view key);
std::optional<bool> flag(const Json& object, std::string_view key);
const Json* objectAt(const Json& object, std::string_view key);
// An array of objects; one element of another kind makes the whole key absent.
std::optional<std::vector<Json>> objects(const Json& object, std::string_view key);

// Whether an ISO 8601 time carries its zone ("Z" or an offset after the clock).
bool hasZone(std::string_view time);

// Fills in the join address and its aliases from the links found in `linkText`, and the
// identity of `people` as seen by `ownAddress`.
void addLinksAndIdentity(AgendaMeeting& meeting, std::string_view linkText,
                         const std::vector<MeetingIdentity::Person>& people,
                         const std::optional<std::string>& ownAddress);

} // namespace CalendarReading
} // namespace tovrin
