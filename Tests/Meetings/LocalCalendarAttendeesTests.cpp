#include "OrvelCore/Meetings/LocalCalendarAttendees.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Meetings/CalendarConnections.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Event = LocalCalendars::Event;
using Participant = LocalCalendars::Participant;
using Names = std::vector<std::string>;

class ListedCalendars final : public LocalCalendars {
public:
    Authorization authorization() override { return status; }
    std::vector<Event> events(Date from, Date to) override {
        asked = {from, to};
        return listed;
    }
    void readEvents(Date, Date, std::function<void(Reading)>) override { ADD_FAILURE() << "attendees are read at once"; }
    void requestAccess(std::function<void(bool)> completion) override { completion(false); }
    Authorization status = Authorization::fullAccess;
    std::vector<Event> listed;
    std::pair<Date, Date> asked;
};

const Date recording = Date{} + std::chrono::seconds(1'767'225'600);

Event event(Date start, Date end, std::vector<std::string> names, bool allDay = false,
            std::optional<Participant> organizer = std::nullopt) {
    Event result;
    result.start = start;
    result.end = end;
    result.allDay = allDay;
    Event::Details details;
    for (auto& name : names)
        details.attendees.push_back(Participant{std::move(name), "mailto:x@y.co"});
    details.organizer = std::move(organizer);
    result.details = std::make_shared<const Event::Details>(std::move(details));
    return result;
}

TEST(LocalCalendarAttendees, theBestOverlappingEventNamesItsPeople) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        double duration;
        Names expected;
    };
    const auto withOrganizer = event(recording, recording + 30min, {"  Ana  ", "Ana", "ben@acme.com", ""}, false,
                                     Participant{"Cid", "mailto:cid@acme.com"});
    const Case cases[] = {
        {"names trimmed, once, without addresses, organizer last", {withOrganizer}, 600, {"Ana", "Cid"}},
        {"an event that ended before is no match", {event(recording - 20min, recording - 10min, {"Old"})}, 600, {}},
        {"a short recording counts as 60 s",
         {event(recording + 50s, recording + 30min, {"Late"})}, 20, {"Late"}},
        {"equal overlaps: the first listed",
         {event(recording, recording + 1h, {"First"}), event(recording, recording + 2h, {"Second"})}, 600, {"First"}},
        {"the larger overlap wins",
         {event(recording + 5min, recording + 1h, {"Short"}), event(recording, recording + 1h, {"Long"})}, 600,
         {"Long"}},
        {"all-day and attendee-less events never count",
         {event(recording, recording + 1h, {"Day"}, true), event(recording, recording + 1h, {})}, 600, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListedCalendars calendars;
        calendars.listed = c.events;
        UserDefaults defaults;
        EXPECT_EQ(LocalCalendarAttendees::names(calendars, defaults, recording, c.duration), c.expected);
        EXPECT_EQ(calendars.asked.first, recording - 900s);
    }
}

// The recording's length comes from its file: any number asks for a span the clock can hold.
TEST(LocalCalendarAttendees, anyLengthAsksForASpanTheClockCanHold) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double duration;
        Date end;
    } cases[] = {
        {"NaN", std::nan(""), recording + 60s},
        {"infinity", infinity, Date::max()},
        {"minus infinity", -infinity, recording + 60s},
        {"1e300", 1e300, Date::max()},
        {"minus one", -1.0, recording + 60s},
        {"just past the clock", 9.3e9, Date::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListedCalendars calendars;
        calendars.listed = {event(recording, recording + 1h, {"Ana"})};
        UserDefaults defaults;
        EXPECT_EQ(LocalCalendarAttendees::names(calendars, defaults, recording, c.duration), Names{"Ana"});
        EXPECT_EQ(calendars.asked.second, c.end);
    }
}

TEST(LocalCalendarAttendees, theChoiceAndTheAccessGate) {
    ListedCalendars calendars;
    calendars.listed = {event(recording, recording + 1h, {"Ana"})};
    UserDefaults defaults;
    defaults.set(CalendarConnections::useLocalCalendarsKey, true);
    EXPECT_EQ(LocalCalendarAttendees::names(calendars, defaults, recording, 600), Names{"Ana"});
    calendars.status = LocalCalendars::Authorization::writeOnly;
    EXPECT_EQ(LocalCalendarAttendees::names(calendars, defaults, recording, 600), Names{});
    calendars.status = LocalCalendars::Authorization::fullAccess;
    defaults.set(CalendarConnections::useLocalCalendarsKey, false);
    EXPECT_EQ(LocalCalendarAttendees::names(calendars, defaults, recording, 600), Names{});
    NoLocalCalendars none;
    defaults.remove(CalendarConnections::useLocalCalendarsKey);
    EXPECT_EQ(LocalCalendarAttendees::names(none, defaults, recording, 600), Names{});
}

} // namespace
} // namespace tovrin
