#include "OrvelCore/Meetings/GoogleCalendarEvents.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Meetings/CalendarProvider.hpp"
#include "OrvelCore/Meetings/CalendarRequests.hpp"
#include "Support/CalendarServiceServer.hpp"
#include "Support/FakeCalendarService.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Error = CalendarConnectionError;

constexpr auto failure = calendarFailure;

TEST(CalendarRequests, queriesAreSortedAndEncoded) {
    EXPECT_EQ(CalendarRequests::calendarURL("https://x/list", {{"timeMin", "2026-05-04T09:30:00Z"},
                                                              {"$select", "a,b"},
                                                              {"pageToken", "a b/c+d"},
                                                              {"Zed", "1"}}),
              "https://x/list?$select=a,b&Zed=1&pageToken=a%20b%2Fc%2Bd&timeMin=2026-05-04T09:30:00Z");
    EXPECT_EQ(CalendarRequests::encodedPathComponent("ana@acme.com#1"), "ana%40acme%2Ecom%231");
}

TEST(CalendarRequests, oneAuthorisedRequestAndWhatItsAnswerMeans) {
    TemporaryFolder folder;
    CalendarServiceServer service(folder.path(), "token-1");
    const Paths::Environment environment = [&](std::string_view name) -> std::optional<std::string> {
        if (name == "TOVRIN_TEST_CA") return service.authorityFile().string();
        if (name == "TOVRIN_GRAPH_URL") return service.baseURL();
        return std::nullopt;
    };
    service.answer("/ok", {200, R"({"items": []})"});
    service.answer("/array", {200, "[1]"});
    service.answer("/text", {200, "not json"});
    service.answer("/gone", {403, R"({"error": {"errors": [{"reason": "forbidden"}]}})"});
    service.answer("/busy", {403, R"({"error": {"errors": [{"reason": "rateLimitExceeded"}]}})"});
    service.answer("/broken", {500, "{}"});
    service.answer("/large", {200, "{\"a\": \"" + std::string(CalendarRequests::largestAnswer, 'x') + "\"}"});

    const auto fetch = [&](const std::string& path, const std::string& token = "token-1") {
        return CalendarRequests::fetchCalendarJSON(service.baseURL() + path, token, {}, environment);
    };
    EXPECT_EQ(fetch("/ok"), Json::parse(R"({"items": []})"));
    const auto sent = service.requests().back();
    EXPECT_EQ(sent.headers.at("Accept"), "application/json");
    EXPECT_EQ(sent.headers.at("Prefer"), "outlook.timezone=\"UTC\"") << "the configured Graph host gets it";

    struct Case {
        const char* path;
        const char* token;
        std::optional<Error::Case> expected;
    };
    const Case cases[] = {
        {"/ok", "wrong", Error::Case::reconnect},       {"/array", "token-1", Error::Case::response},
        {"/text", "token-1", Error::Case::response},    {"/busy", "token-1", Error::Case::response},
        {"/broken", "token-1", Error::Case::response},  {"/missing", "token-1", Error::Case::response},
        {"/large", "token-1", Error::Case::response},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure([&] { fetch(c.path, c.token); }), c.expected) << c.path;
    EXPECT_THROW(fetch("/gone"), CalendarAccessRefused);

    std::stop_source stop;
    stop.request_stop();
    const auto before = service.requests().size();
    EXPECT_THROW(CalendarRequests::fetchCalendarJSON(service.baseURL() + "/ok", "token-1", stop.get_token(), environment),
                 CancellationError);
    EXPECT_EQ(service.requests().size(), before) << "nothing is sent after a stop";
}

// A Google account played by a table of pages.
using FakeGoogle = FakeCalendarService;

const Date from = *parseISO8601("2026-05-04T08:00:00Z");
const Date to = from + std::chrono::hours(24 * 7);
const std::string base = "https://g";
const std::string listURL = base + "/calendar/v3/users/me/calendarList?maxResults=250";

std::string eventsURL(const std::string& encodedID, const std::string& pageToken = "") {
    return base + "/calendar/v3/calendars/" + encodedID + "/events?maxResults=2500&orderBy=startTime" +
           (pageToken.empty() ? "" : "&pageToken=" + pageToken) +
           "&singleEvents=true&timeMax=2026-05-11T08:00:00Z&timeMin=2026-05-04T08:00:00Z";
}

Json timed(std::string id, std::string start, std::string end = "2026-05-04T11:00:00Z") {
    return {{"id", id}, {"start", {{"dateTime", start}}}, {"end", {{"dateTime", end}}}};
}

TEST(GoogleCalendarEvents, readsTheCalendarsOfAnAccount) {
    FakeGoogle google;
    google.pages[listURL] = Json::parse(R"({"items": [
        {"id": "ana@acme.com", "summary": "Ana", "primary": true},
        {"id": "team#1@group", "selected": true},
        {"id": "hidden", "selected": false},
        {"id": "busy-only", "accessRole": "freeBusyReader"},
        {"id": "refused"}
    ]})");
    Json first = timed("e1", "2026-05-04T09:30:00.250+02:00");
    first["summary"] = "Weekly";
    first["hangoutLink"] = "https://meet.google.com/abc-defg-hij";
    first["conferenceData"] = {{"entryPoints", {{{"uri", "https://meet.google.com/abc-defg-hij"}}}}};
    first["iCalUID"] = "ical-1";
    first["organizer"] = {{"email", "Ben@Acme.com"}, {"displayName", "Ben"}};
    first["attendees"] = Json::parse(R"([
        {"email": "ANA@acme.com", "displayName": "Ana"},
        {"email": "cid@acme.com", "responseStatus": "declined"},
        {"email": "room@acme.com", "resource": true},
        {"email": "ben@acme.com"}
    ])");
    google.pages[eventsURL("ana%40acme%2Ecom")] = Json{{"items", {first, {{"start", {{"date", "2026-05-05"}}}}}},
                                                       {"nextPageToken", "p2"}};
    google.pages[eventsURL("ana%40acme%2Ecom", "p2")] = Json{{"items", {timed("e2", "2026-05-04T10:00:00Z")}}};
    google.pages[eventsURL("team%231%40group")] = Json{{"items", {timed("e3", "2026-05-04T12:00:00Z", "2026-05-04T13:00:00Z")}}};
    google.refused.insert(eventsURL("refused"));

    const auto account = GoogleCalendarEvents::meetings(google.fetch(), base, from, to);
    EXPECT_EQ(account.ownAddress, std::optional<std::string>("ana@acme.com"));
    ASSERT_EQ(account.meetings.size(), 3u);
    const auto& weekly = account.meetings[0];
    EXPECT_EQ(weekly.id, "google|ana@acme.com|e1");
    EXPECT_EQ(weekly.start, *parseISO8601("2026-05-04T07:30:00.250Z"));
    EXPECT_EQ(weekly.calendar, "Google · Ana");
    EXPECT_EQ(weekly.joinURL, std::optional<std::string>("https://meet.google.com/abc-defg-hij"));
    EXPECT_TRUE(weekly.joinAliases.empty());
    EXPECT_EQ(weekly.externalID, std::optional<std::string>("ical-1"));
    ASSERT_TRUE(weekly.identity);
    std::vector<std::string> people;
    for (const auto& person : weekly.identity->people)
        people.push_back(person.email + (person.isSelf ? " self" : "") + (person.isOrganizer ? " organizer" : ""));
    EXPECT_EQ(people, (std::vector<std::string>{"ana@acme.com self", "ben@acme.com organizer"}));
    EXPECT_EQ(account.meetings[2].calendar, "Google · Google Calendar");
    EXPECT_EQ(account.meetings[2].title, "Meeting");
    for (const auto& url : google.asked) {
        EXPECT_EQ(url.find("hidden"), std::string::npos);
        EXPECT_EQ(url.find("busy-only"), std::string::npos);
    }
}

TEST(GoogleCalendarEvents, failuresEndTheWholeFetch) {
    struct Case {
        const char* name;
        std::function<void(FakeGoogle&)> setUp;
        std::optional<Error::Case> expected;
    };
    const auto oneCalendar = [](FakeGoogle& google, Json events) {
        google.pages[listURL] = Json{{"items", {{{"id", "c"}}}}};
        google.pages[eventsURL("c")] = std::move(events);
    };
    const Case cases[] = {
        {"a timed event without an id",
         [&](FakeGoogle& g) { oneCalendar(g, Json{{"items", {{{"start", {{"dateTime", "2026-05-04T09:00:00Z"}}}}}}}); },
         Error::Case::response},
        {"a time without a zone",
         [&](FakeGoogle& g) { oneCalendar(g, Json{{"items", {timed("e", "2026-05-04T09:30:00")}}}); },
         Error::Case::response},
        {"an all-day event without an id is skipped",
         [&](FakeGoogle& g) { oneCalendar(g, Json{{"items", {{{"start", {{"date", "2026-05-04"}}}}}}}); }, std::nullopt},
        {"the user declined", [&](FakeGoogle& g) {
             Json e = timed("e", "2026-05-04T09:30:00Z");
             e["attendees"] = Json::parse(R"([{"email": "x@y.co", "self": true, "responseStatus": "declined"}])");
             oneCalendar(g, Json{{"items", {e}}});
         }, std::nullopt},
        {"a calendar without an id", [](FakeGoogle& g) { g.pages[listURL] = Json{{"items", {{{"summary", "x"}}}}}; },
         Error::Case::response},
        {"a page token twice", [&](FakeGoogle& g) {
             oneCalendar(g, Json{{"items", Json::array()}, {"nextPageToken", "t"}});
             g.pages[eventsURL("c", "t")] = Json{{"nextPageToken", "t"}};
         }, Error::Case::pagination},
        {"an empty page token ends the listing",
         [&](FakeGoogle& g) { oneCalendar(g, Json{{"items", Json::array()}, {"nextPageToken", ""}}); }, std::nullopt},
        {"a refused calendar list", [](FakeGoogle& g) { g.refused.insert(listURL); }, Error::Case::reconnect},
        {"items that are not all objects count as none",
         [&](FakeGoogle& g) { oneCalendar(g, Json{{"items", {timed("e", "bad"), 3}}}); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGoogle google;
        c.setUp(google);
        EXPECT_EQ(failure([&] { GoogleCalendarEvents::meetings(google.fetch(), base, from, to); }), c.expected);
    }
}

TEST(GoogleCalendarEvents, aListingStopsAfterOneHundredTokens) {
    int requests = 0;
    const GoogleCalendarEvents::Fetch endless = [&](const std::string&) {
        ++requests;
        return Json{{"items", Json::array()}, {"nextPageToken", "t" + std::to_string(requests)}};
    };
    EXPECT_EQ(failure([&] { GoogleCalendarEvents::pages(endless, "https://g/x", {}); }), Error::Case::pagination);
    EXPECT_EQ(requests, 101) << "the first page and one for each of 100 tokens";
}

} // namespace
} // namespace tovrin
