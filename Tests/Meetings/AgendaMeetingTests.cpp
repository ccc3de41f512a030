#include "OrvelCore/Meetings/AgendaMeeting.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Links = std::vector<std::string>;

const Date base = Date{} + std::chrono::hours(24 * 20000);

AgendaMeeting meeting(std::string id, Date start, Date end, std::string title = "Sync",
                      std::optional<std::string> externalID = std::nullopt,
                      std::optional<std::string> joinURL = std::nullopt, std::string calendar = "Work") {
    AgendaMeeting result;
    result.id = std::move(id);
    result.title = std::move(title);
    result.start = start;
    result.end = end;
    result.calendar = std::move(calendar);
    result.joinURL = std::move(joinURL);
    result.externalID = std::move(externalID);
    return result;
}

std::vector<std::string> ids(const std::vector<AgendaMeeting>& meetings) {
    std::vector<std::string> result;
    for (const auto& each : meetings)
        result.push_back(each.id);
    return result;
}

TEST(AgendaMeetingLinks, keepsHttpsLinksToMeetingServices) {
    struct Case {
        const char* name;
        const char* text;
        Links expected;
    };
    const Case cases[] = {
        {"an escaped ampersand", "Join: https://teams.microsoft.com/l/meetup-join/x?a=1&amp;b=2 now",
         {"https://teams.microsoft.com/l/meetup-join/x?a=1&b=2"}},
        {"a subdomain", "https://acme.zoom.us/j/1", {"https://acme.zoom.us/j/1"}},
        {"only the domain's letters", "https://notzoom.us/j/1", {}},
        {"plain http", "http://meet.google.com/abc-defg-hij", {}},
        {"a user name", "https://ana@meet.google.com/abc", {}},
        {"a password", "https://ana:pw@meet.google.com/abc", {}},
        {"another host", "https://example.com/zoom.us", {}},
        {"repeats once, in order",
         "https://meet.google.com/a https://acme.webex.com/m https://meet.google.com/a https://teams.live.com/x",
         {"https://meet.google.com/a", "https://acme.webex.com/m", "https://teams.live.com/x"}},
        {"the cloud domain of Teams", "https://teams.cloud.microsoft/meet/1", {"https://teams.cloud.microsoft/meet/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AgendaMeeting::meetingLinks(c.text), c.expected);
    }
}

TEST(AgendaMeetingLinks, theJoinLinkIsTheJoinURLOnlyWhenTheRuleGivesItBack) {
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"https://us02web.zoom.us/j/123?pwd=x", true},
        {std::nullopt, false},
        {"https://example.com/j/123", false},
        {"http://zoom.us/j/123", false},
        {"https://zoom.us/j/1?a=1&amp;b=2", false},
        {"https://zoom.us/j/1.", false},
    };
    for (const auto& [url, joins] : cases) {
        SCOPED_TRACE(url.value_or("none"));
        auto m = meeting("m", base, base + 30min);
        m.joinURL = url;
        EXPECT_EQ(m.joinLink(), joins ? url : std::nullopt);
    }
}

// An invitation's title and a calendar's name are shown in the windows as they come, less the
// direction controls that would turn them around there and the characters that would hide a
// part of them.
TEST(AgendaMeetingPrepared, titlesAndCalendarsLoseTheirDirectionControlsAndHiddenCharacters) {
    const auto prepared = AgendaMeeting::prepared({meeting("m", base + 1h, base + 2h, "Pay gnp\u202E.exe\u2028now\u200B",
                                                           std::nullopt, std::nullopt, "\u2067Wo\u00ADrk\u2069")},
                                                  base, base + 24h);
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0].title, "Pay gnp.exe now");
    EXPECT_EQ(prepared[0].calendar, "Work");
}

TEST(AgendaMeetingPrepared, keepsTheWindowAndOneEntryPerEvent) {
    const Date from = base;
    const Date to = base + 24h;
    const std::string zoom = "https://zoom.us/j/1";
    struct Case {
        const char* name;
        std::vector<AgendaMeeting> meetings;
        std::vector<std::string> expected;
    };
    auto withAlias = [&](AgendaMeeting m, std::string alias) {
        m.joinAliases.push_back(std::move(alias));
        return m;
    };
    const Case cases[] = {
        {"the window's edges",
         {meeting("ends-at-start", from - 1h, from), meeting("running", from - 1h, from + 1min),
          meeting("starts-at-end", to, to + 1h), meeting("last", to - 1s, to + 1h)},
         {"running", "last"}},
        {"the same event from two calendars: the first wins",
         {meeting("google", from + 1h, from + 2h, "Sync", "evt-1"),
          meeting("local", from + 1h, from + 2h, "Sync", "evt-1", std::nullopt, "Home")},
         {"google"}},
        {"the same external identifier at other times",
         {meeting("a", from + 1h, from + 2h, "Sync", "evt-1"), meeting("b", from + 3h, from + 4h, "Sync", "evt-1")},
         {"a", "b"}},
        {"one link, one time, titles that differ in case and spaces",
         {meeting("a", from + 1h, from + 2h, "Weekly Sync", "x", zoom),
          meeting("b", from + 1h, from + 2h, "  weekly sync ", "y", zoom)},
         {"a"}},
        {"one link at other times",
         {meeting("a", from + 1h, from + 2h, "Sync", "x", zoom), meeting("b", from + 2h, from + 3h, "Sync", "y", zoom)},
         {"a", "b"}},
        {"an alias matches a join link",
         {meeting("a", from + 1h, from + 2h, "Sync", std::nullopt, zoom),
          withAlias(meeting("b", from + 1h, from + 2h, "Sync", std::nullopt, "https://meet.google.com/q"), zoom)},
         {"a"}},
        {"a repeated id is dropped and records nothing",
         {meeting("a", from + 1h, from + 2h, "Sync", "x"), meeting("a", from + 5h, from + 6h, "Other", "y", zoom),
          meeting("c", from + 5h, from + 6h, "Other", "y", zoom)},
         {"a", "c"}},
        {"an external identifier of spaces is none",
         {meeting("a", from + 1h, from + 2h, "One", "  "), meeting("b", from + 1h, from + 2h, "Two", " ")},
         {"a", "b"}},
        {"times that differ below a millisecond",
         {meeting("a", from + 1h, from + 2h, "Sync", "x"),
          meeting("b", from + 1h + 400us, from + 2h, "Sync", "x")},
         {"a"}},
        {"equal starts by id",
         {meeting("b", from + 1h, from + 2h, "B"), meeting("a", from + 1h, from + 3h, "A"),
          meeting("0", from + 30min, from + 3h, "Z")},
         {"0", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(AgendaMeeting::prepared(c.meetings, from, to)), c.expected);
    }
}

} // namespace
} // namespace tovrin
