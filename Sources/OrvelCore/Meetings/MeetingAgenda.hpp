#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"
#include "OrvelCore/Meetings/OnlineCalendars.hpp"
#include "OrvelCore/Platform/LocalCalendars.hpp"

namespace tovrin {

// The user's calendar meetings from now to seven days ahead, merged from the online calendars
// (first, so that an event both show keeps its online form) and the calendars on this
// computer. Without sources it holds no meetings. A refresh publishes through the fields and
// `changed`; every list goes to `onChange`. Main thread only.
class MeetingAgenda {
public:
    struct Sources {
        MainQueue& mainQueue;
        Clock& clock;
        OnlineCalendars& online;
        LocalCalendars& local;
    };

    MeetingAgenda() = default;
    ~MeetingAgenda();
    MeetingAgenda(const MeetingAgenda&) = delete;
    MeetingAgenda& operator=(const MeetingAgenda&) = delete;

    // Reads the meetings from these sources from now on and refreshes at each change of the
    // online connections and at each change notice of this computer's calendars.
    void use(Sources sources);

    const std::vector<AgendaMeeting>& meetings() const { return m_meetings; }

    // Reloads the meetings as of `now`; an online load already running publishes instead.
    void refresh(Date now);
    // How many refreshes were asked for.
    int refreshes() const { return m_refreshes; }

    // Publishes `meetings` when they differ from the current list, and hands them to
    // `onChange` in every case.
    void setMeetings(std::vector<AgendaMeeting> meetings);

    // Shows sample meetings for good: refreshes change nothing afterwards.
    void preview(std::vector<AgendaMeeting> meetings, bool connected, bool accessDenied);
    bool previewing() const { return m_previewing; }

    // One event of this computer's calendars as a meeting; none for an all-day, cancelled or
    // declined event, or one without dates.
    static std::optional<AgendaMeeting> localMeeting(const LocalCalendars::Event& event);
    // One participant as a meeting person; none for a declined one, a resource, or one
    // without a mailto address.
    static std::optional<MeetingIdentity::Person> localPerson(const LocalCalendars::Participant& participant,
                                                              const LocalCalendars::Event& event);
    // The prepared meetings of this computer's calendars in [from, to).
    static std::vector<AgendaMeeting> localMeetings(LocalCalendars& local, Date from, Date to);

    // Published state.
    bool connected = false;    // a calendar source is usable
    bool accessDenied = false; // with no online calendar: access to the local calendars was refused
    std::optional<std::string> loadError;
    bool loading = false;
    Signal<> changed;

    std::function<void(const std::vector<AgendaMeeting>&)> onChange;

private:
    static Date windowEnd(Date now);

    std::vector<AgendaMeeting> m_meetings;
    std::optional<Sources> m_sources;
    bool m_previewing = false;
    int m_refreshes = 0;
    bool m_loadRunning = false;
    std::uint64_t m_loadGeneration = 0; // a new value drops the running load's result
    int m_cloudRevision = -1;
    Connection m_revisionChanges;
    Connection m_localChanges;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tovrin
