#include "OrvelCore/Meetings/MeetingAgenda.hpp"

#include <ctime>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

using Authorization = LocalCalendars::Authorization;

bool isRefused(Authorization status) {
    return status == Authorization::denied || status == Authorization::restricted ||
           status == Authorization::writeOnly;
}

// The start of the local day that holds `date`.
Date startOfDay(Date date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&seconds, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    const std::time_t midnight = std::mktime(&local);
    if (midnight == -1) return date;
    return std::chrono::system_clock::from_time_t(midnight);
}

// The address of a mailto URL, without resolving anything: the text after the scheme up to a
// query or fragment.
std::optional<std::string> mailtoAddress(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos) return std::nullopt;
    if (asciiLowercased(url.substr(0, colon)) != "mailto") return std::nullopt;
    std::string address = url.substr(colon + 1);
    address = address.substr(0, address.find_first_of("?#"));
    return address;
}

} // namespace

MeetingAgenda::~MeetingAgenda() {
    m_alive.reset();
}

void MeetingAgenda::use(Sources sources) {
    m_sources.emplace(sources);
    std::weak_ptr<int> alive = m_alive;
    auto refreshLater = [this, alive] {
        m_sources->mainQueue.post([this, alive] {
            if (!alive.expired()) refresh(m_sources->clock.now());
        });
    };
    m_revisionChanges = sources.online.revisionChanged.connect(refreshLater);
    m_localChanges = sources.local.changed.connect(refreshLater);
}

Date MeetingAgenda::windowEnd(Date now) {
    return now + std::chrono::hours(24 * 7);
}

void MeetingAgenda::setMeetings(std::vector<AgendaMeeting> meetings) {
    if (meetings != m_meetings) {
        m_meetings = std::move(meetings);
        changed.emit();
    }
    if (onChange) onChange(m_meetings);
}

void MeetingAgenda::preview(std::vector<AgendaMeeting> meetings, bool connected_, bool accessDenied_) {
    m_previewing = true;
    connected = connected_;
    accessDenied = accessDenied_;
    changed.emit();
    setMeetings(std::move(meetings));
}

void MeetingAgenda::refresh(Date now) {
    ++m_refreshes;
    if (m_previewing) return;
    if (!m_sources) { // no calendars to read: the list stays as it is
        if (onChange) onChange(m_meetings);
        return;
    }
    OnlineCalendars& online = m_sources->online;
    LocalCalendars& local = m_sources->local;
    online.loadStoredAccounts();

    const int revision = online.revision();
    if (m_cloudRevision != revision) {
        ++m_loadGeneration;
        m_loadRunning = false;
        loading = false;
        setMeetings({});
        m_cloudRevision = revision;
    }

    if (!online.anyConnected()) {
        loadError.reset();
        loading = false;
        const Authorization status = local.authorization();
        connected = online.usesLocalCalendars() && status == Authorization::fullAccess;
        accessDenied = isRefused(status);
        changed.emit();
        setMeetings(connected ? localMeetings(local, now, windowEnd(now)) : std::vector<AgendaMeeting>{});
        return;
    }

    connected = true;
    accessDenied = false;
    if (m_loadRunning) {
        changed.emit();
        return;
    }
    m_loadRunning = true;
    loading = true;
    changed.emit();
    const std::uint64_t generation = m_loadGeneration;
    std::weak_ptr<int> alive = m_alive;
    online.upcomingMeetings(now, [this, alive, generation, revision, now](OnlineCalendars::Upcoming upcoming) {
        if (alive.expired() || generation != m_loadGeneration) return;
        if (m_sources->online.revision() != revision) return; // the refresh of that change resets the load
        loadError = upcoming.failed
                        ? std::optional(localized("Could not load all meetings. Check your calendar connections."))
                        : std::nullopt;
        const Date end = windowEnd(now);
        std::vector<AgendaMeeting> all = std::move(upcoming.meetings);
        if (m_sources->online.usesLocalCalendars() && m_sources->local.authorization() == Authorization::fullAccess) {
            auto onThisComputer = localMeetings(m_sources->local, now, end);
            all.insert(all.end(), onThisComputer.begin(), onThisComputer.end());
        }
        auto list = AgendaMeeting::prepared(all, now, end);
        if (!upcoming.failed || !list.empty()) setMeetings(std::move(list));
        m_loadRunning = false;
        loading = false;
        changed.emit();
    });
}

std::vector<AgendaMeeting> MeetingAgenda::localMeetings(LocalCalendars& local, Date from, Date to) {
    std::vector<AgendaMeeting> list;
    for (const auto& event : local.events(startOfDay(from), to))
        if (auto meeting = localMeeting(event)) list.push_back(std::move(*meeting));
    return AgendaMeeting::prepared(list, from, to);
}

std::optional<AgendaMeeting> MeetingAgenda::localMeeting(const LocalCalendars::Event& event) {
    if (event.allDay || event.cancelled || !event.start || !event.end) return std::nullopt;
    for (const auto& attendee : event.attendees)
        if (attendee.isCurrentUser && attendee.declined) return std::nullopt;

    std::string linkText;
    for (const auto* part : {&event.url, &event.location, &event.notes}) {
        if (!*part) continue;
        if (!linkText.empty()) linkText += "\n";
        linkText += **part;
    }
    const std::vector<std::string> links = AgendaMeeting::meetingLinks(linkText);

    std::vector<MeetingIdentity::Person> people;
    for (const auto& attendee : event.attendees)
        if (auto person = localPerson(attendee, event)) people.push_back(std::move(*person));
    if (event.organizer)
        if (auto person = localPerson(*event.organizer, event)) people.push_back(std::move(*person));

    AgendaMeeting meeting;
    meeting.id = event.eventIdentifier.value_or(event.calendarItemIdentifier) + "|" + secondsSince1970Text(*event.start);
    meeting.title = event.title && !event.title->empty() ? *event.title : localized("Meeting");
    meeting.start = *event.start;
    meeting.end = *event.end;
    meeting.calendar = event.calendarTitle;
    if (!links.empty()) {
        meeting.joinURL = links.front();
        meeting.joinAliases.assign(links.begin() + 1, links.end());
    }
    meeting.externalID = event.externalIdentifier;
    meeting.identity = MeetingIdentity::fromCalendar(people, {});
    return meeting;
}

std::optional<MeetingIdentity::Person> MeetingAgenda::localPerson(const LocalCalendars::Participant& participant,
                                                                  const LocalCalendars::Event& event) {
    if (participant.declined || participant.isResource || !participant.url) return std::nullopt;
    const auto address = mailtoAddress(*participant.url);
    if (!address) return std::nullopt;
    const bool organizer = event.organizer && event.organizer->url == participant.url;
    return MeetingIdentity::Person::fromCalendar(participant.name, *address, participant.isCurrentUser, organizer);
}

} // namespace tovrin
