#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Meetings/MeetingIdentity.hpp"

namespace tovrin {

// One calendar meeting, as every calendar source gives it and every consumer reads it.
// Lists of meetings are kept in the meeting order: by start, equal starts by `id`.
struct AgendaMeeting {
    std::string id; // the meeting's key within its source
    std::string title;
    Date start{};
    Date end{};
    std::string calendar;                  // the display name of the calendar that holds it
    std::optional<std::string> joinURL;    // the event's first meeting link
    std::optional<std::string> externalID; // the service's identifier of the event in every calendar
    std::vector<std::string> joinAliases;  // the event's further meeting links, in the order found
    std::optional<MeetingIdentity> identity;

    // The link to open when joining: `joinURL` when the meeting-link rule, applied to its own
    // text, gives that same address first; otherwise none.
    std::optional<std::string> joinLink() const;

    // The https links of `text` to a meeting service (Teams, Google Meet, Zoom, Webex and
    // their subdomains) without a user or password, each once, in text order. "&amp;" in the
    // text reads as "&".
    static std::vector<std::string> meetingLinks(std::string_view text);

    // The meetings that overlap [from, to), each event once (by id, by the service's event
    // identifier and times, by link, times and title), earlier entries winning, in the
    // meeting order.
    static std::vector<AgendaMeeting> prepared(const std::vector<AgendaMeeting>& meetings, Date from, Date to);

    // The reminder pill's title: the title as stored, or "Meeting" when it is only white space.
    std::string reminderTitle() const;
    // The pill's timing line at `now`: "Starts in 2 min", "Starting now", "Started 3 min ago".
    std::string reminderTiming(Date now) const;

    // The meeting order.
    static bool precedes(const AgendaMeeting& left, const AgendaMeeting& right);

    bool operator==(const AgendaMeeting&) const = default;
};

} // namespace tovrin
