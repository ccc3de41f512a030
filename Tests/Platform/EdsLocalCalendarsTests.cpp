#include "Platform/Linux/EdsLocalCalendars.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>

#include <glib.h>

#include "Support/ManualMainQueue.hpp"
#include "Support/TestCalendarStore.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Event = LocalCalendars::Event;
using TimePoint = std::chrono::system_clock::time_point;

TimePoint utc(int year, int month, int day, int hour = 0, int minute = 0) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    return std::chrono::system_clock::from_time_t(timegm(&fields));
}

// The events of one calendar: other tests may keep calendars of their own in the same store.
std::vector<Event> eventsOf(LocalCalendars& calendars, const std::string& title, TimePoint from, TimePoint to) {
    std::vector<Event> mine;
    for (auto& event : calendars.events(from, to))
        if (event.calendarTitle == title) mine.push_back(std::move(event));
    return mine;
}

const Event* titled(const std::vector<Event>& events, const std::string& title) {
    const auto found =
        std::find_if(events.begin(), events.end(), [&](const Event& event) { return event.title == title; });
    return found == events.end() ? nullptr : &*found;
}

struct EdsLocalCalendarsTest : ::testing::Test {
    void SetUp() override {
        if (auto reason = TestCalendarStore::unavailable()) GTEST_SKIP() << *reason;
        ASSERT_TRUE(store.ready()) << store.problem();
    }

    // Waits until the calendars read `title`'s calendar, as a running program would.
    void awaitCalendar(EdsLocalCalendars& calendars) {
        queue.runUntil([&] {
            return calendars.authorization() == LocalCalendars::Authorization::fullAccess &&
                   !eventsOf(calendars, title, utc(2027, 3, 1), utc(2027, 3, 22)).empty();
        });
    }

    const std::string title = "Team " + std::to_string(::getpid()) + " " +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    TestCalendarStore store{title};
    ManualMainQueue queue;
};

TEST_F(EdsLocalCalendarsTest, readsEachEventWithItsPeopleAndExpandsRepeatsWithinTheRange) {
    ASSERT_TRUE(store.addOwnAddress("me@example.com")) << store.problem();
    ASSERT_TRUE(store.add("BEGIN:VEVENT\nUID:planning\nDTSTAMP:20270301T080000Z\n"
                          "DTSTART:20270301T100000Z\nDTEND:20270301T110000Z\nSUMMARY:Planning\n"
                          "LOCATION:Room 4\nDESCRIPTION:Join at https://meet.example.com/abc\n"
                          "URL:https://example.com/planning\n"
                          "ORGANIZER;CN=Olga Organizer:mailto:olga@example.com\n"
                          "ATTENDEE;CN=Ann Attendee;PARTSTAT=ACCEPTED:mailto:ann@example.com\n"
                          "ATTENDEE;CN=Dee Declined;PARTSTAT=DECLINED:mailto:dee@example.com\n"
                          "ATTENDEE;CN=Room Four;CUTYPE=ROOM:mailto:room4@example.com\n"
                          "ATTENDEE;CN=Me Myself:MAILTO:Me@Example.com\n"
                          "END:VEVENT\n"))
        << store.problem();
    ASSERT_TRUE(store.add("BEGIN:VEVENT\nUID:weekly\nDTSTAMP:20270301T080000Z\n"
                          "DTSTART:20270302T090000Z\nDTEND:20270302T093000Z\nRRULE:FREQ=WEEKLY;COUNT=10\n"
                          "SUMMARY:Weekly sync\nEND:VEVENT\n"))
        << store.problem();
    ASSERT_TRUE(store.add("BEGIN:VEVENT\nUID:offsite\nDTSTAMP:20270301T080000Z\n"
                          "DTSTART;VALUE=DATE:20270303\nDTEND;VALUE=DATE:20270304\nSUMMARY:Offsite\nEND:VEVENT\n"))
        << store.problem();
    ASSERT_TRUE(store.add("BEGIN:VEVENT\nUID:called-off\nDTSTAMP:20270301T080000Z\n"
                          "DTSTART:20270304T150000Z\nDTEND:20270304T160000Z\nSUMMARY:Called off\n"
                          "STATUS:CANCELLED\nEND:VEVENT\n"))
        << store.problem();

    EdsLocalCalendars calendars(queue);
    awaitCalendar(calendars);
    const auto events = eventsOf(calendars, title, utc(2027, 3, 1), utc(2027, 3, 15));

    const Event* planning = titled(events, "Planning");
    ASSERT_TRUE(planning);
    EXPECT_EQ(planning->start, utc(2027, 3, 1, 10));
    EXPECT_EQ(planning->end, utc(2027, 3, 1, 11));
    EXPECT_FALSE(planning->allDay);
    EXPECT_FALSE(planning->cancelled);
    EXPECT_EQ(planning->externalIdentifier, "planning");
    EXPECT_EQ(planning->url, "https://example.com/planning");
    EXPECT_EQ(planning->location, "Room 4");
    EXPECT_EQ(planning->notes, "Join at https://meet.example.com/abc");
    ASSERT_TRUE(planning->organizer);
    EXPECT_EQ(planning->organizer->name, "Olga Organizer");
    EXPECT_EQ(planning->organizer->url, "mailto:olga@example.com");
    ASSERT_EQ(planning->attendees.size(), 4u);
    struct Expected {
        const char* name;
        bool declined, resource, currentUser;
    };
    const Expected expected[] = {{"Ann Attendee", false, false, false},
                                 {"Dee Declined", true, false, false},
                                 {"Room Four", false, true, false},
                                 {"Me Myself", false, false, true}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(planning->attendees[i].name, expected[i].name);
        EXPECT_EQ(planning->attendees[i].declined, expected[i].declined);
        EXPECT_EQ(planning->attendees[i].isResource, expected[i].resource);
        EXPECT_EQ(planning->attendees[i].isCurrentUser, expected[i].currentUser);
    }

    std::vector<TimePoint> weekly;
    std::set<std::optional<std::string>> weeklyIDs;
    for (const auto& event : events)
        if (event.title == "Weekly sync") {
            weekly.push_back(*event.start);
            EXPECT_EQ(*event.end - *event.start, 30min);
            weeklyIDs.insert(event.eventIdentifier);
        }
    EXPECT_EQ(weekly, (std::vector<TimePoint>{utc(2027, 3, 2, 9), utc(2027, 3, 9, 9)}))
        << "the occurrences within the range, and only those";

    const Event* offsite = titled(events, "Offsite");
    ASSERT_TRUE(offsite);
    EXPECT_TRUE(offsite->allDay);
    const Event* calledOff = titled(events, "Called off");
    ASSERT_TRUE(calledOff);
    EXPECT_TRUE(calledOff->cancelled);
    EXPECT_EQ(calledOff->calendarTitle, title);
}

TEST_F(EdsLocalCalendarsTest, reportsAnEventAddedAndACalendarAddedWhileItRuns) {
    ASSERT_TRUE(store.add("BEGIN:VEVENT\nUID:first\nDTSTAMP:20270301T080000Z\nDTSTART:20270301T100000Z\n"
                          "DTEND:20270301T110000Z\nSUMMARY:First\nEND:VEVENT\n"))
        << store.problem();
    EdsLocalCalendars calendars(queue);
    int notices = 0;
    Connection watch = calendars.changed.connect([&] { ++notices; });
    awaitCalendar(calendars);
    queue.runPending(); // the notice of the start, posted before the calendar could be read
    notices = 0;

    ASSERT_TRUE(store.add("BEGIN:VEVENT\nUID:second\nDTSTAMP:20270301T080000Z\nDTSTART:20270302T100000Z\n"
                          "DTEND:20270302T110000Z\nSUMMARY:Second\nEND:VEVENT\n"))
        << store.problem();
    queue.runUntil([&] { return notices > 0; });
    EXPECT_TRUE(titled(eventsOf(calendars, title, utc(2027, 3, 1), utc(2027, 3, 8)), "Second"));

    notices = 0;
    const std::string otherTitle = title + " (other)";
    {
        TestCalendarStore other(otherTitle);
        ASSERT_TRUE(other.ready()) << other.problem();
        queue.runUntil([&] { return notices > 0; });
        ASSERT_TRUE(other.add("BEGIN:VEVENT\nUID:third\nDTSTAMP:20270301T080000Z\nDTSTART:20270303T100000Z\n"
                              "DTEND:20270303T110000Z\nSUMMARY:Third\nEND:VEVENT\n"))
            << other.problem();
        queue.runUntil(
            [&] { return titled(eventsOf(calendars, otherTitle, utc(2027, 3, 1), utc(2027, 3, 8)), "Third"); });
        notices = 0;
    }

    // A calendar removed while the program runs is dropped, and the others stay.
    queue.runUntil([&] { return notices > 0; });
    EXPECT_FALSE(titled(eventsOf(calendars, otherTitle, utc(2027, 3, 1), utc(2027, 3, 8)), "Third"));
    EXPECT_TRUE(titled(eventsOf(calendars, title, utc(2027, 3, 1), utc(2027, 3, 8)), "Second"));
}

// A calendar removed as the program quits: the registry's removal notice may come on another
// thread while the store closes its calendars. The race is lost only now and then, hence the
// rounds; its first sign is a critical of the calendar library, which ends the run here.
TEST_F(EdsLocalCalendarsTest, outlivesACalendarRemovedJustBeforeItGoes) {
    struct CriticalsFatal {
        GLogLevelFlags before =
            g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
        ~CriticalsFatal() { g_log_set_always_fatal(before); }
    } criticalsFatal;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string otherTitle = title + " (removed " + std::to_string(round) + ")";
        EdsLocalCalendars calendars(queue);
        {
            TestCalendarStore other(otherTitle);
            ASSERT_TRUE(other.ready()) << other.problem();
            ASSERT_TRUE(other.add("BEGIN:VEVENT\nUID:doomed\nDTSTAMP:20270301T080000Z\nDTSTART:20270303T100000Z\n"
                                  "DTEND:20270303T110000Z\nSUMMARY:Doomed\nEND:VEVENT\n"))
                << other.problem();
            queue.runUntil(
                [&] { return titled(eventsOf(calendars, otherTitle, utc(2027, 3, 1), utc(2027, 3, 8)), "Doomed"); });
        }
    }
}

TEST_F(EdsLocalCalendarsTest, grantsAccessOnceTheStoreAnswers) {
    EdsLocalCalendars calendars(queue);
    std::optional<bool> granted;
    calendars.requestAccess([&](bool answer) { granted = answer; });
    queue.runUntil([&] { return granted.has_value(); });
    EXPECT_EQ(granted, true);
    EXPECT_EQ(calendars.authorization(), LocalCalendars::Authorization::fullAccess);
    EXPECT_GE(calendars.calendarCount().value_or(0), 1u);
}

} // namespace
} // namespace tovrin
