#include "OrvelCore/Meetings/MeetingAgenda.hpp"

#include <map>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

using Authorization = LocalCalendars::Authorization;

bool isRefused(Authorization status) {
    return status == Authorization::denied || status == Authorization::restricted ||
           status == Authorization::writeOnly;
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
        dropLocalMeetings();
        setMeetings({});
        m_cloudRevision = revision;
        m_hasRead = false;
    }

    if (!online.anyConnected()) {
        loadError.reset();
        loading = false;
        const Authorization status = local.authorization();
        connected = online.usesLocalCalendars() && status == Authorization::fullAccess;
        accessDenied = isRefused(status);
        if (!connected) m_hasRead = false;
        // A store still starting has not said yet whether the calendars can be read: that is
        // part of their first read, not "no calendar connected".
        const bool storeStarting = !connected && online.usesLocalCalendars() && local.starting();
        firstReadPending = (connected && !m_hasRead) || storeStarting;
        changed.emit();
        if (!connected) {
            dropLocalMeetings();
            setMeetings({});
            return;
        }
        if (m_localReads > 0) {
            m_localAgain = true;
            return;
        }
        readLocalMeetings(now, [this](Date from) {
            setMeetings(AgendaMeeting::prepared(m_localMeetings, from, windowEnd(from)));
            firstReadAnswered();
        });
        return;
    }

    connected = true;
    accessDenied = false;
    firstReadPending = !m_hasRead;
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
        auto finish = [this, generation, failed = upcoming.failed,
                       onlineMeetings = std::move(upcoming.meetings)](Date from, bool withLocal) {
            if (generation != m_loadGeneration) return;
            std::vector<AgendaMeeting> all = onlineMeetings;
            if (withLocal) all.insert(all.end(), m_localMeetings.begin(), m_localMeetings.end());
            auto list = AgendaMeeting::prepared(all, from, windowEnd(from));
            if (!failed || !list.empty()) setMeetings(std::move(list));
            m_loadRunning = false;
            loading = false;
            m_hasRead = true;
            firstReadPending = false;
            changed.emit();
        };
        if (!readsLocalCalendars()) {
            dropLocalMeetings();
            finish(now, false);
            return;
        }
        // The load ends when this computer's calendars have answered too.
        readLocalMeetings(now, [finish](Date from) { finish(from, true); });
    });
}

void MeetingAgenda::firstReadAnswered() {
    m_hasRead = true;
    if (!firstReadPending) return;
    firstReadPending = false;
    changed.emit();
}

bool MeetingAgenda::readsLocalCalendars() const {
    return m_sources->online.usesLocalCalendars() && m_sources->local.authorization() == Authorization::fullAccess;
}

void MeetingAgenda::readLocalMeetings(Date now, std::function<void(Date now)> publish) {
    ++m_localReads;
    const std::uint64_t generation = m_localGeneration;
    const Date end = windowEnd(now);
    m_sources->local.readEvents(
        now, end, [this, alive = std::weak_ptr<int>(m_alive), generation, now, end, publish](LocalCalendars::Reading reading) {
            if (alive.expired() || generation != m_localGeneration) return;
            --m_localReads;
            // A read that left something out and found nothing keeps the last meetings: it may
            // have run out of time before any calendar answered.
            if (reading.complete || !reading.events.empty()) m_localMeetings = localMeetings(reading.events, now, end);
            if (reading.complete && localIncomplete) {
                Log::info("agenda: the calendars on this computer are read in full again");
            } else if (!reading.complete && !localIncomplete) {
                Log::warning("agenda: the calendars on this computer could not be read in full; what did not answer "
                             "in time is left out");
            }
            if (localIncomplete == reading.complete) {
                localIncomplete = !reading.complete;
                changed.emit();
            }
            publish(now);
            if (m_localReads == 0 && m_localAgain) {
                m_localAgain = false;
                refresh(m_sources->clock.now());
            }
        });
}

void MeetingAgenda::dropLocalMeetings() {
    ++m_localGeneration;
    m_localReads = 0;
    m_localAgain = false;
    m_localMeetings.clear();
    if (localIncomplete) {
        localIncomplete = false;
        changed.emit();
    }
}

std::vector<AgendaMeeting> MeetingAgenda::localMeetings(const std::vector<LocalCalendars::Event>& events, Date from,
                                                        Date to) {
    // The occurrences of a repeating event share their details: links and people are found
    // once per event.
    std::map<const LocalCalendars::Event::Details*, std::optional<AgendaMeeting>> shared;
    std::vector<AgendaMeeting> list;
    for (const auto& event : events) {
        if (event.allDay || !event.start || !event.end) continue;
        auto [entry, added] = shared.try_emplace(event.details.get());
        if (added) entry->second = sharedMeeting(event.about());
        if (entry->second) list.push_back(occurrence(*entry->second, event));
    }
    return AgendaMeeting::prepared(list, from, to);
}

std::optional<AgendaMeeting> MeetingAgenda::localMeeting(const LocalCalendars::Event& event) {
    if (event.allDay || !event.start || !event.end) return std::nullopt;
    const auto shared = sharedMeeting(event.about());
    if (!shared) return std::nullopt;
    return occurrence(*shared, event);
}

std::optional<AgendaMeeting> MeetingAgenda::sharedMeeting(const LocalCalendars::Event::Details& event) {
    if (event.cancelled) return std::nullopt;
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
    meeting.id = event.eventIdentifier.value_or(event.calendarItemIdentifier);
    meeting.title = event.title && !event.title->empty() ? *event.title : localized("Meeting");
    meeting.calendar = event.calendarTitle;
    if (!links.empty()) {
        meeting.joinURL = links.front();
        meeting.joinAliases.assign(links.begin() + 1, links.end());
    }
    meeting.externalID = event.externalIdentifier;
    meeting.identity = MeetingIdentity::fromCalendar(people, {});
    return meeting;
}

AgendaMeeting MeetingAgenda::occurrence(const AgendaMeeting& shared, const LocalCalendars::Event& event) {
    AgendaMeeting meeting = shared;
    meeting.id += "|" + secondsSince1970Text(*event.start);
    meeting.start = *event.start;
    meeting.end = *event.end;
    return meeting;
}

std::optional<MeetingIdentity::Person> MeetingAgenda::localPerson(const LocalCalendars::Participant& participant,
                                                                  const LocalCalendars::Event::Details& event) {
    if (participant.declined || participant.isResource || !participant.url) return std::nullopt;
    const auto address = mailtoAddress(*participant.url);
    if (!address) return std::nullopt;
    const bool organizer = event.organizer && event.organizer->url == participant.url;
    return MeetingIdentity::Person::fromCalendar(participant.name, *address, participant.isCurrentUser, organizer);
}

} // namespace tovrin
