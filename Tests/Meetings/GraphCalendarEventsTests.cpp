#include "OrvelCore/Meetings/GraphCalendarEvents.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Meetings/CalendarProvider.hpp"
#include "OrvelCore/Meetings/CalendarRequests.hpp"
#include "Support/FakeCalendarService.hpp"

namespace tovrin {
namespace {

using Error = CalendarConnectionError;

constexpr auto failure = calendarFailure;

const std::string base = "https://127.0.0.1:8443";
const Date from = *parseISO8601("2026-05-04T08:00:00Z");
const Date to = from + std::chrono::hours(24 * 7);
const std::string calendarsURL = base + "/v1.0/me/calendars?$select=id,name,owner,isDefaultCalendar";

std::string viewURL(const std::string& encodedID) {
    return base + "/v1.0/me/calendars/" + encodedID +
           "/calendarView?$select=id,iCalUId,subject,start,end,isAllDay,isCancelled,responseStatus,onlineMeeting,"
           "location,bodyPreview,body,attendees,organizer&$top=250&endDateTime=2026-05-11T08:00:00Z&"
           "startDateTime=2026-05-04T08:00:00Z";
}

using FakeGraph = FakeCalendarService;

Json event(std::string id, std::string start = "2026-05-04T09:00:00.0000000", std::string zone = "UTC") {
    return {{"id", id},
            {"start", {{"dateTime", start}, {"timeZone", zone}}},
            {"end", {{"dateTime", "2026-05-04T10:00:00.0000000"}, {"timeZone", "UTC"}}}};
}

TEST(GraphCalendarEvents, nextLinksAreFollowedOnlyOnTheGraphHost) {
    const std::pair<std::string, bool> cases[] = {
        {base + "/v1.0/me/calendars?$skip=10", true},
        {"https://example.com/v1.0/me/calendars?$skip=10", false},
        {"http://127.0.0.1:8443/v1.0/me/calendars", false},
        {"https://127.0.0.1:9000/v1.0/me/calendars", false},
        {"https://user:pw@127.0.0.1:8443/v1.0/me/calendars", false},
        {base + "/v1.0/users/other/calendars", false},
        {"not a link", false},
    };
    for (const auto& [link, followed] : cases) {
        const std::string& asked = link; // a plain reference: clang 14 captures no bindings
        EXPECT_EQ(failure([&] { GraphCalendarEvents::nextLink(base, asked); }),
                  followed ? std::nullopt : std::optional(Error::Case::pagination))
            << link;
    }

    FakeGraph graph;
    graph.pages[calendarsURL] = Json{{"value", Json::array()}, {"@odata.nextLink", base + "/v1.0/me/calendars?p=2"}};
    graph.pages[base + "/v1.0/me/calendars?p=2"] = Json{{"value", Json::array()}, {"@odata.nextLink", calendarsURL}};
    EXPECT_EQ(failure([&] { GraphCalendarEvents::meetings(graph.fetch(), base, from, to); }), Error::Case::pagination)
        << "a link back to an earlier page";
    EXPECT_EQ(graph.asked.size(), 2u);
}

TEST(GraphCalendarEvents, readsEveryCalendarOfAnAccount) {
    FakeGraph graph;
    graph.pages[calendarsURL] = Json::parse(R"({"value": [
        {"id": "shared=1", "name": "Team"},
        {"id": "main", "isDefaultCalendar": true, "owner": {"address": "ana@acme.com"}}
    ]})");
    Json weekly = event("e1");
    weekly["subject"] = "Weekly";
    weekly["onlineMeeting"] = {{"joinUrl", "https://teams.microsoft.com/l/meetup-join/1"}};
    weekly["body"] = {{"content", "Join: https://teams.microsoft.com/l/meetup-join/1 or https://zoom.us/j/2"}};
    weekly["organizer"] = {{"emailAddress", {{"address", "Ben@Acme.com"}, {"name", "Ben"}}}};
    weekly["attendees"] = Json::parse(R"([
        {"type": "required", "emailAddress": {"address": "ana@acme.com", "name": "Ana"}},
        {"type": "resource", "emailAddress": {"address": "room@acme.com"}},
        {"type": "optional", "status": {"response": "declined"}, "emailAddress": {"address": "cid@acme.com"}},
        {"type": "required"}
    ])");
    weekly["iCalUId"] = "ical-1";
    Json declined = event("e2");
    declined["responseStatus"] = {{"response", "declined"}};
    graph.pages[viewURL("shared%3D1")] = Json{{"value", {weekly, declined}}};
    graph.pages[viewURL("main")] = Json{{"value", {event("e3", "2026-05-04T12:00:00+02:00", "W. Europe Standard Time")}}};

    const auto account = GraphCalendarEvents::meetings(graph.fetch(), base, from, to);
    EXPECT_EQ(account.ownAddress, std::optional<std::string>("ana@acme.com"));
    ASSERT_EQ(account.meetings.size(), 2u);
    const auto& first = account.meetings[0];
    EXPECT_EQ(first.id, "outlook|shared=1|e1");
    EXPECT_EQ(first.calendar, "Outlook · Team");
    EXPECT_EQ(first.start, *parseISO8601("2026-05-04T09:00:00Z"));
    EXPECT_EQ(first.joinURL, std::optional<std::string>("https://teams.microsoft.com/l/meetup-join/1"));
    EXPECT_EQ(first.joinAliases, std::vector<std::string>{"https://zoom.us/j/2"});
    ASSERT_TRUE(first.identity);
    std::vector<std::string> people;
    for (const auto& person : first.identity->people)
        people.push_back(person.email + (person.isSelf ? " self" : "") + (person.isOrganizer ? " organizer" : ""));
    EXPECT_EQ(people, (std::vector<std::string>{"ana@acme.com self", "ben@acme.com organizer"}));
    EXPECT_EQ(account.meetings[1].title, "Meeting");
    EXPECT_EQ(account.meetings[1].start, *parseISO8601("2026-05-04T10:00:00Z")) << "its own offset counts";
}

TEST(GraphCalendarEvents, timesAndFailures) {
    const std::pair<Json, std::optional<Date>> times[] = {
        {Json{{"dateTime", "2026-05-04T09:00:00.0000000"}, {"timeZone", "UTC"}}, *parseISO8601("2026-05-04T09:00:00Z")},
        {Json{{"dateTime", "2026-05-04T09:00:00"}, {"timeZone", "Etc/UTC"}}, *parseISO8601("2026-05-04T09:00:00Z")},
        {Json{{"dateTime", "2026-05-04T09:00:00"}, {"timeZone", "Pacific Standard Time"}}, std::nullopt},
        {Json{{"dateTime", "2026-05-04T09:00:00-07:00"}, {"timeZone", "Pacific Standard Time"}},
         *parseISO8601("2026-05-04T16:00:00Z")},
        {Json{{"timeZone", "UTC"}}, std::nullopt},
    };
    for (const auto& [value, expected] : times)
        EXPECT_EQ(GraphCalendarEvents::date(value), expected) << value.dump();

    struct Case {
        const char* name;
        Json calendars;
        Json events;
        std::optional<Error::Case> expected;
    };
    const Case cases[] = {
        {"a page without value", Json::object(), Json(), Error::Case::response},
        {"a calendar without an id", Json{{"value", {{{"name", "x"}}}}}, Json(), Error::Case::response},
        {"a named zone", Json{{"value", {{{"id", "c"}}}}},
         Json{{"value", {event("e", "2026-05-04T09:00:00", "Tokyo Standard Time")}}}, Error::Case::response},
        {"an event without an id", Json{{"value", {{{"id", "c"}}}}},
         Json{{"value", {{{"start", {{"dateTime", "2026-05-04T09:00:00Z"}}}}}}}, Error::Case::response},
        {"an all-day event without an id is skipped", Json{{"value", {{{"id", "c"}}}}},
         Json{{"value", {{{"isAllDay", true}}}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGraph graph;
        graph.pages[calendarsURL] = c.calendars;
        if (!c.events.is_null()) graph.pages[viewURL("c")] = c.events;
        EXPECT_EQ(failure([&] { GraphCalendarEvents::meetings(graph.fetch(), base, from, to); }), c.expected);
    }
}

} // namespace
} // namespace tovrin
