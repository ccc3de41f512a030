#include "OrvelCore/Meetings/GoogleCalendarEvents.hpp"

#include <set>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Meetings/CalendarProvider.hpp"
#include "OrvelCore/Meetings/CalendarReading.hpp"
#include "OrvelCore/Meetings/CalendarRequests.hpp"

namespace tovrin::GoogleCalendarEvents {
namespace {

using Error = CalendarConnectionError;

constexpr std::size_t mostPageTokens = 100;

using CalendarReading::flag;
using CalendarReading::objectAt;
using CalendarReading::text;

// An array of objects; one element of another kind makes the whole key absent.
std::vector<Json> objects(const Json& object, std::string_view key) {
    return CalendarReading::objects(object, key).value_or(std::vector<Json>{});
}

Date parsedTime(const std::string& time) {
    if (!CalendarReading::hasZone(time)) throw Error(Error::Case::response);
    const auto parsed = parseISO8601(time);
    if (!parsed) throw Error(Error::Case::response);
    return *parsed;
}

} // namespace

std::vector<Json> pages(const Fetch& fetch, const std::string& url, std::map<std::string, std::string> query) {
    std::vector<Json> items;
    std::set<std::string> seen;
    for (;;) {
        const Json page = fetch(CalendarRequests::calendarURL(url, query));
        for (Json& item : objects(page, "items"))
            items.push_back(std::move(item));
        const auto next = text(page, "nextPageToken");
        if (!next || next->empty()) return items;
        if (!seen.insert(*next).second || seen.size() > mostPageTokens) throw Error(Error::Case::pagination);
        query["pageToken"] = *next;
    }
}

std::optional<MeetingIdentity::Person> person(const Json& entry, const std::optional<std::string>& ownAddress,
                                              const std::optional<std::string>& organizerEmail) {
    if (text(entry, "responseStatus") == "declined") return std::nullopt;
    if (flag(entry, "resource") == true) return std::nullopt;
    const auto email = text(entry, "email");
    if (!email) return std::nullopt;
    const std::string lower = Unicode::lowercased(*email);
    const bool isSelf = ownAddress ? lower == Unicode::lowercased(*ownAddress) : flag(entry, "self").value_or(false);
    const bool isOrganizer = organizerEmail && *organizerEmail == lower;
    return MeetingIdentity::Person::fromCalendar(text(entry, "displayName"), *email, isSelf, isOrganizer);
}

std::optional<AgendaMeeting> meeting(const Json& event, const std::string& calendarID,
                                     const std::string& calendarName, const std::optional<std::string>& ownAddress) {
    if (text(event, "status") == "cancelled") return std::nullopt;
    const std::vector<Json> attendees = objects(event, "attendees");
    for (const Json& attendee : attendees)
        if (flag(attendee, "self") == true && text(attendee, "responseStatus") == "declined") return std::nullopt;
    const Json none = Json::object();
    const Json* start = objectAt(event, "start");
    const Json* end = objectAt(event, "end");
    if (start && start->contains("date")) return std::nullopt; // an all-day event

    const auto id = text(event, "id");
    const auto startTime = text(start ? *start : none, "dateTime");
    const auto endTime = text(end ? *end : none, "dateTime");
    if (!id || !startTime || !endTime) throw Error(Error::Case::response);

    std::string linkText;
    const auto add = [&](const std::optional<std::string>& part) {
        if (!part) return;
        if (!linkText.empty()) linkText += "\n";
        linkText += *part;
    };
    add(text(event, "hangoutLink"));
    add(text(event, "location"));
    add(text(event, "description"));
    if (const Json* conference = objectAt(event, "conferenceData"))
        for (const Json& entry : objects(*conference, "entryPoints"))
            add(text(entry, "uri"));

    const Json* organizer = objectAt(event, "organizer");
    std::optional<std::string> organizerEmail;
    if (organizer)
        if (const auto email = text(*organizer, "email")) organizerEmail = Unicode::lowercased(*email);
    std::vector<MeetingIdentity::Person> people;
    for (const Json& attendee : attendees)
        if (auto each = person(attendee, ownAddress, organizerEmail)) people.push_back(std::move(*each));
    if (organizer)
        if (auto each = person(*organizer, ownAddress, organizerEmail)) people.push_back(std::move(*each));

    AgendaMeeting result;
    result.id = "google|" + calendarID + "|" + *id;
    result.title = text(event, "summary").value_or(localized("Meeting"));
    result.start = parsedTime(*startTime);
    result.end = parsedTime(*endTime);
    result.calendar = "Google · " + calendarName;
    result.externalID = text(event, "iCalUID");
    CalendarReading::addLinksAndIdentity(result, linkText, people, ownAddress);
    return result;
}

Account meetings(const Fetch& fetch, const std::string& base, Date from, Date to) {
    std::vector<Json> calendars;
    try {
        calendars = pages(fetch, base + "/calendar/v3/users/me/calendarList", {{"maxResults", "250"}});
    } catch (const CalendarAccessRefused&) {
        throw Error(Error::Case::reconnect);
    }
    Account account;
    for (const Json& calendar : calendars) {
        if (flag(calendar, "primary") != true) continue;
        account.ownAddress = text(calendar, "id");
        break;
    }
    std::vector<AgendaMeeting> collected;
    for (const Json& calendar : calendars) {
        if (flag(calendar, "selected") == false) continue;
        if (text(calendar, "accessRole") == "freeBusyReader") continue;
        const auto id = text(calendar, "id");
        if (!id) throw Error(Error::Case::response);
        std::vector<Json> events;
        try {
            events = pages(fetch, base + "/calendar/v3/calendars/" + CalendarRequests::encodedPathComponent(*id) + "/events",
                           {{"singleEvents", "true"},
                            {"orderBy", "startTime"},
                            {"timeMin", iso8601String(from)},
                            {"timeMax", iso8601String(to)},
                            {"maxResults", "2500"}});
        } catch (const CalendarAccessRefused&) {
            continue; // this calendar's events are not ours to read; the others still are
        }
        const std::string name = text(calendar, "summary").value_or("Google Calendar");
        for (const Json& event : events)
            if (auto each = meeting(event, *id, name, account.ownAddress)) collected.push_back(std::move(*each));
    }
    account.meetings = AgendaMeeting::prepared(collected, from, to);
    return account;
}

} // namespace tovrin::GoogleCalendarEvents
