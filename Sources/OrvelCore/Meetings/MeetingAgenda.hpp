#pragma once

#include <functional>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"

namespace tovrin {

// The upcoming meetings of the connected calendars. Until calendars can be connected it
// holds none; a refresh hands the current list to `onChange`. Main thread only.
class MeetingAgenda {
public:
    const std::vector<AgendaMeeting>& meetings() const { return m_meetings; }

    // Reloads the meetings as of `now` and hands them to `onChange`.
    void refresh(Date now) {
        lastRefresh = now;
        ++refreshes;
        if (onChange) onChange(m_meetings);
    }

    // What the calendars gave; handed on at once.
    void setMeetings(std::vector<AgendaMeeting> meetings) {
        m_meetings = std::move(meetings);
        if (onChange) onChange(m_meetings);
    }

    std::function<void(const std::vector<AgendaMeeting>&)> onChange;
    int refreshes = 0;
    Date lastRefresh{};

private:
    std::vector<AgendaMeeting> m_meetings;
};

} // namespace tovrin
