#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Meetings/CalendarConnections.hpp"
#include "OrvelCore/Meetings/CalendarCredentials.hpp"
#include "Platform/Linux/QtWorkspace.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
#include "Support/CalendarServiceServer.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/OAuthProviderServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TemporaryFolder.hpp"

// Qt last: its "emit" keyword would clash with the signals of the core headers.
#include <QGuiApplication>

namespace tovrin {
namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The user's browser as xdg-open starts it: it asks the provider, and follows the redirect
// back to the program's listener.
void writeBrowser(const std::filesystem::path& folder) {
    const auto script = folder / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                             "echo \"$#\" >> \"" << (folder / "arguments").string() << "\"\n"
                             "location=$(curl -s --cacert \"$TOVRIN_TEST_CA\" -o /dev/null -w '%{redirect_url}' \"$1\")\n"
                             "[ -n \"$location\" ] && curl -s \"$location\" >> \"" << (folder / "pages").string() << "\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

TEST(CalendarSignInEndToEnd, googleAndOutlookConnectIntoTheKeyringAndTheirMeetingsAreRead) {
    if (!std::getenv("TOVRIN_TEST_KEYRING")) GTEST_SKIP() << "no unlocked Secret Service keyring: run the tests through scripts/test-env";
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display for the desktop's browser: run the tests through scripts/test-env";
    static int argc = 1;
    static char name[] = "CalendarSignInEndToEnd";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);

    TemporaryFolder folder;
    std::filesystem::create_directories(folder / "provider");
    std::filesystem::create_directories(folder / "calendar");
    std::filesystem::create_directories(folder / "graph");
    std::filesystem::create_directories(folder / "bin");
    OAuthProviderServer provider(folder / "provider", "client-1");
    CalendarServiceServer google(folder / "calendar", "access-1"); // the first account's token
    CalendarServiceServer graph(folder / "graph", "access-2");     // the second's
    std::ofstream(folder / "authorities.pem") << contents(provider.authorityFile()) << contents(google.authorityFile())
                                              << contents(graph.authorityFile());
    writeBrowser(folder / "bin");
    ScopedEnvironment environment({{"PATH", (folder / "bin").string() + ":" + std::getenv("PATH")},
                                   {"TOVRIN_TEST_CA", (folder / "authorities.pem").string()},
                                   {"TOVRIN_GOOGLE_OAUTH_URL", provider.baseURL()},
                                   {"TOVRIN_MICROSOFT_LOGIN_URL", provider.baseURL()},
                                   {"TOVRIN_GOOGLE_CALENDAR_URL", google.baseURL()},
                                   {"TOVRIN_GRAPH_URL", graph.baseURL()}});

    const std::string list = "/calendar/v3/users/me/calendarList?maxResults=250";
    google.answer(list, {200, R"({"items": [{"id": "ana@acme.com", "summary": "Ana", "primary": true}]})"});
    google.answer("/calendar/v3/calendars/ana%40acme%2Ecom/events?maxResults=2500&orderBy=startTime&singleEvents=true"
                  "&timeMax=2026-05-11T08:00:00Z&timeMin=2026-05-04T08:00:00Z",
                  {200, R"({"items": [{"id": "e1", "summary": "Weekly",
                                       "start": {"dateTime": "2026-05-04T09:30:00Z"},
                                       "end": {"dateTime": "2026-05-04T10:00:00Z"}}]})"});
    graph.answer("/v1.0/me/calendars?$select=id,name,owner,isDefaultCalendar",
                 {200, R"({"value": [{"id": "main", "name": "Calendar", "isDefaultCalendar": true,
                                      "owner": {"address": "ana@outlook.example"}}]})"});
    graph.answer("/v1.0/me/calendars/main/calendarView?$select=id,iCalUId,subject,start,end,isAllDay,isCancelled,"
                 "responseStatus,onlineMeeting,location,bodyPreview,body,attendees,organizer&$top=250"
                 "&endDateTime=2026-05-11T08:00:00Z&startDateTime=2026-05-04T08:00:00Z",
                 {200, R"({"value": [{"id": "o1", "subject": "Standup",
                                      "start": {"dateTime": "2026-05-04T11:00:00.0000000", "timeZone": "UTC"},
                                      "end": {"dateTime": "2026-05-04T11:15:00.0000000", "timeZone": "UTC"}}]})"});

    ScopedEnvironment zone(std::map<std::string, std::string>{{"TZ", "UTC"}});
    ManualMainQueue queue;
    queue.setNow(*parseISO8601("2026-05-04T08:00:00Z"));
    UserDefaults defaults;
    SecretServiceKeychain keychain;
    QtWorkspace browser;
    CalendarConnections connections({
        .mainQueue = queue,
        .clock = queue,
        .defaults = defaults,
        .credentials = CalendarCredentialStore::access(keychain),
        .configuration = [] { return CalendarOAuthConfig{{{"client-1", {}}}, {{"client-1", {}}}}; },
        .browser = &browser,
        .localCalendars = nullptr,
        .activate = {},
        .reader = {},
    });
    struct Forget {
        SecretServiceKeychain& keychain;
        ~Forget() { keychain.removeAll(CalendarCredentialStore::service); }
    } forget{keychain};

    for (const CalendarProvider each : CalendarProviders::all) {
        SCOPED_TRACE(CalendarProviders::rawValue(each));
        bool done = false;
        connections.connect(each, [&] { done = true; });
        queue.runUntil([&] { return done; });
        EXPECT_EQ(connections.error, std::nullopt);
        EXPECT_TRUE(connections.connected.contains(each));
        const auto stored = CalendarCredentialStore::load(keychain, each);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->label, std::nullopt);
        EXPECT_FALSE(stored->state.refreshToken.empty());
    }
    EXPECT_EQ(contents(folder / "bin/arguments"), "1\n1\n") << "one argument for xdg-open each time";
    EXPECT_NE(contents(folder / "bin/pages").find("Authorization complete."), std::string::npos);
    const auto requests = provider.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_TRUE(requests[2].fields.at("redirect_uri").starts_with("http://localhost:")) << "Outlook's redirect";

    std::optional<OnlineCalendars::Upcoming> upcoming;
    connections.upcomingMeetings(queue.now(), [&](OnlineCalendars::Upcoming given) { upcoming = std::move(given); });
    queue.runUntil([&] { return upcoming.has_value(); });
    ASSERT_EQ(upcoming->meetings.size(), 2u);
    EXPECT_EQ(upcoming->meetings[0].title, "Weekly");
    EXPECT_EQ(upcoming->meetings[1].title, "Standup");
    EXPECT_FALSE(upcoming->failed);
    EXPECT_TRUE(connections.problems.empty());
    EXPECT_EQ(connections.names.at(CalendarProvider::google), "ana@acme.com");
    EXPECT_EQ(connections.names.at(CalendarProvider::outlook), "ana@outlook.example");
    EXPECT_EQ(graph.requests().front().headers.at("Prefer"), "outlook.timezone=\"UTC\"");
    EXPECT_EQ(CalendarCredentialStore::load(keychain, CalendarProvider::google)->label, "ana@acme.com");

    for (const CalendarProvider each : CalendarProviders::all)
        connections.disconnect(each);
    EXPECT_FALSE(keychain.contains(CalendarCredentialStore::service, "google"));
    EXPECT_FALSE(keychain.contains(CalendarCredentialStore::service, "outlook"));
    EXPECT_TRUE(connections.connected.empty());
}

} // namespace
} // namespace tovrin
