#include "OrvelCore/Meetings/GraphCalendarEvents.hpp"

#include <set>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Meetings/CalendarProvider.hpp"
#include "OrvelCore/Meetings/CalendarReading.hpp"
#include "OrvelCore/Meetings/CalendarRequests.hpp"

namespace tovrin::GraphCalendarEvents {
namespace {

using Error = CalendarConnectionError;

constexpr std::size_t mostPages = 100;

using CalendarReading::flag;
using CalendarReading::hasZone;
using CalendarReading::objectAt;
using CalendarReading::objects;
using CalendarReading::text;

std::optional<std::string> nested(const Json& object, std::string_view key, std::string_view inner) {
    const Json* found = objectAt(object, key);
    return found ? text(*found, inner) : std::nullopt;
}

bool keepsAttendee(const Json& attendee) {
    if (text(attendee, "type") == "resource") return false;
    return nested(attendee, "status", "response") != "declined";
}

std::optional<MeetingIdentity::Person> person(const Json& address, const std::optional<std::string>& ownAddress,
                                              const std::optional<std::string>& organizerEmail) {
    const auto email = text(address, "address");
    if (!email) return std::nullopt;
    const std::string lower = Unicode::lowercased(*email);
    const bool isSelf = ownAddress && Unicode::lowercased(*ownAddress) == lower;
    const bool isOrganizer = organizerEmail && *organizerEmail == lower;
    return MeetingIdentity::Person::fromCalendar(text(address, "name"), *email, isSelf, isOrganizer);
}

} // namespace

std::string nextLink(const std::string& base, const std::string& link) {
    const auto parts = Endpoints::parse(link);
    const auto graph = Endpoints::parse(base);
    if (!parts || !graph || parts->scheme != "https" || link.rfind("https:", 0) != 0) throw Error(Error::Case::pagination);
    if (parts->host != graph->host || parts->port != graph->port) throw Error(Error::Case::pagination);
    if (parts->user || parts->password) throw Error(Error::Case::pagination);
    if (!parts->path.starts_with("/v1.0/me/")) throw Error(Error::Case::pagination);
    return link;
}

std::vector<Json> pages(const Fetch& fetch, const std::string& base, const std::string& url) {
    std::vector<Json> items;
    std::set<std::string> seen;
    std::string next = url;
    for (;;) {
        if (!seen.insert(next).second || seen.size() > mostPages) throw Error(Error::Case::pagination);
        const Json page = fetch(next);
        auto value = objects(page, "value");
        if (!value) throw Error(Error::Case::response);
        for (Json& item : *value)
            items.push_back(std::move(item));
        const auto link = text(page, "@odata.nextLink");
        if (!link) return items;
        next = nextLink(base, *link);
    }
}

std::optional<Date> date(const Json& value) {
    const auto time = text(value, "dateTime");
    if (!time) return std::nullopt;
    if (hasZone(*time)) return parseISO8601(*time);
    const auto zone = text(value, "timeZone");
    if (zone == "UTC" || zone == "Etc/UTC") return parseISO8601(*time + "Z");
    return std::nullopt;
}

std::optional<AgendaMeeting> meeting(const Json& event, const std::string& calendarID,
                                     const std::string& calendarName, const std::optional<std::string>& ownAddress) {
    if (flag(event, "isAllDay") == true || flag(event, "isCancelled") == true) return std::nullopt;
    if (nested(event, "responseStatus", "response") == "declined") return std::nullopt;
    const auto id = text(event, "id");
    if (!id) throw Error(Error::Case::response);
    const Json none = Json::object();
    const Json* startValue = objectAt(event, "start");
    const Json* endValue = objectAt(event, "end");
    const auto start = date(startValue ? *startValue : none);
    const auto end = date(endValue ? *endValue : none);
    if (!start || !end) throw Error(Error::Case::response);

    std::string linkText;
    for (const auto& part : {nested(event, "onlineMeeting", "joinUrl"), nested(event, "location", "displayName"),
                             text(event, "bodyPreview"), nested(event, "body", "content")}) {
        if (!part) continue;
        if (!linkText.empty()) linkText += "\n";
        linkText += *part;
    }

    const Json* organizer = nullptr;
    if (const Json* entry = objectAt(event, "organizer")) organizer = objectAt(*entry, "emailAddress");
    std::optional<std::string> organizerEmail;
    if (organizer)
        if (const auto email = text(*organizer, "address")) organizerEmail = Unicode::lowercased(*email);
    std::vector<MeetingIdentity::Person> people;
    for (const Json& attendee : objects(event, "attendees").value_or(std::vector<Json>{})) {
        const Json* address = objectAt(attendee, "emailAddress");
        if (!address || !keepsAttendee(attendee)) continue;
        if (auto each = person(*address, ownAddress, organizerEmail)) people.push_back(std::move(*each));
    }
    if (organizer)
        if (auto each = person(*organizer, ownAddress, organizerEmail)) people.push_back(std::move(*each));

    AgendaMeeting result;
    result.id = "outlook|" + calendarID + "|" + *id;
    result.title = text(event, "subject").value_or(localized("Meeting"));
    result.start = *start;
    result.end = *end;
    result.calendar = "Outlook · " + calendarName;
    result.externalID = text(event, "iCalUId");
    CalendarReading::addLinksAndIdentity(result, linkText, people, ownAddress);
    return result;
}

Account meetings(const Fetch& fetch, const std::string& base, Date from, Date to) {
    std::vector<Json> calendars;
    try {
        calendars = pages(fetch, base,
                          CalendarRequests::calendarURL(base + "/v1.0/me/calendars",
                                                        {{"$select", "id,name,owner,isDefaultCalendar"}}));
    } catch (const CalendarAccessRefused&) {
        throw Error(Error::Case::reconnect);
    }
    Account account;
    for (const Json& calendar : calendars) {
        if (flag(calendar, "isDefaultCalendar") != true) continue;
        account.ownAddress = nested(calendar, "owner", "address");
        break;
    }
    std::vector<AgendaMeeting> collected;
    for (const Json& calendar : calendars) {
        const auto id = text(calendar, "id");
        if (!id) throw Error(Error::Case::response);
        const std::string url = CalendarRequests::calendarURL(
            base + "/v1.0/me/calendars/" + CalendarRequests::encodedPathComponent(*id) + "/calendarView",
            {{"startDateTime", iso8601String(from)},
             {"endDateTime", iso8601String(to)},
             {"$top", "250"},
             {"$select", "id,iCalUId,subject,start,end,isAllDay,isCancelled,responseStatus,onlineMeeting,location,"
                         "bodyPreview,body,attendees,organizer"}});
        std::vector<Json> events;
        try {
            events = pages(fetch, base, url);
        } catch (const CalendarAccessRefused&) {
            continue; // a shared calendar whose events are not ours to read
        }
        const std::string name = text(calendar, "name").value_or("Outlook");
        for (const Json& event : events)
            if (auto each = meeting(event, *id, name, account.ownAddress)) collected.push_back(std::move(*each));
    }
    account.meetings = AgendaMeeting::prepared(collected, from, to);
    return account;
}

} // namespace tovrin::GraphCalendarEvents
