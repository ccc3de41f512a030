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
//
// The main thread never waits for this computer's calendar store: a refresh asks it for the
// window and publishes when the answer comes back. One read runs at a time; a refresh that
// comes meanwhile reads again once it is answered. A read that leaves out a calendar or an
// event that did not answer in time keeps the rest, and `localIncomplete` says so; one that
// found nothing at all leaves the last meetings of this computer in place.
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

    // Reloads the meetings as of `now`; an online load already running publishes instead, and
    // a read of this computer's calendars in hand is followed by one more.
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
                                                              const LocalCalendars::Event::Details& event);
    // The prepared meetings of these events of this computer's calendars in [from, to).
    static std::vector<AgendaMeeting> localMeetings(const std::vector<LocalCalendars::Event>& events, Date from,
                                                    Date to);

    // Published state.
    bool connected = false;    // a calendar source is usable
    bool accessDenied = false; // with no online calendar: access to the local calendars was refused
    std::optional<std::string> loadError;
    bool loading = false;
    bool localIncomplete = false; // the last read of this computer's calendars left something out
    // The calendars are connected but their first read has not answered, or this computer's
    // calendar store is still starting: an empty list says nothing yet of what they hold.
    bool firstReadPending = false;
    Signal<> changed;

    std::function<void(const std::vector<AgendaMeeting>&)> onChange;

private:
    static Date windowEnd(Date now);
    // What every occurrence of an event has in common, as a meeting without times; none for a
    // cancelled or declined event.
    static std::optional<AgendaMeeting> sharedMeeting(const LocalCalendars::Event::Details& event);
    static AgendaMeeting occurrence(const AgendaMeeting& shared, const LocalCalendars::Event& event);
    bool readsLocalCalendars() const;
    // The connected calendars answered: what the list holds now is what they hold.
    void firstReadAnswered();
    // Reads this computer's calendars for the window of `now`, keeps a good answer as the
    // last good meetings, then calls `publish` with the window's start (an answer that is
    // dropped calls nothing).
    void readLocalMeetings(Date now, std::function<void(Date now)> publish);
    // Forgets the reads in hand (their answers are dropped) and the last good meetings.
    void dropLocalMeetings();

    std::vector<AgendaMeeting> m_meetings;
    std::optional<Sources> m_sources;
    bool m_previewing = false;
    int m_refreshes = 0;
    bool m_loadRunning = false;
    std::uint64_t m_loadGeneration = 0; // a new value drops the running load's result
    int m_cloudRevision = -1;
    bool m_hasRead = false; // a read of the connected calendars answered since they were connected
    std::vector<AgendaMeeting> m_localMeetings; // the last good answer of this computer's calendars
    int m_localReads = 0;                       // reads of this computer's calendars in hand
    bool m_localAgain = false;                  // a refresh came while one was in hand
    std::uint64_t m_localGeneration = 0;        // a new value drops the answers of the reads in hand
    Connection m_revisionChanges;
    Connection m_localChanges;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tovrin
