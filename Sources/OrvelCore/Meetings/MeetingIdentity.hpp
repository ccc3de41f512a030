#pragma once

#include <string>
#include <vector>

#include "OrvelCore/Foundation/Json.hpp"

namespace tovrin {

// The people of a meeting as a recording keeps them, and the user's own addresses among
// them. The people are kept as the calendar gave them; the meetings area reads them.
struct MeetingIdentity {
    Json people = Json::array();
    std::vector<std::string> ownEmails;

    // The form kept in recording.json's "meetingIdentity".
    Json toJson() const { return Json{{"people", people}, {"ownEmails", ownEmails}}; }
    bool operator==(const MeetingIdentity&) const = default;
};

} // namespace tovrin
