#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Meetings/MeetingIdentity.hpp"

namespace tovrin {

// A calendar meeting as any calendar source gives it.
struct AgendaMeeting {
    std::string id;
    std::string title;
    Date start{};
    Date end{};
    std::string calendar;
    std::optional<std::string> joinURL;
    std::optional<MeetingIdentity> identity;

    // The link to open when joining, or none.
    std::optional<std::string> joinLink() const { return joinURL; }

    bool operator==(const AgendaMeeting&) const = default;
};

} // namespace tovrin
