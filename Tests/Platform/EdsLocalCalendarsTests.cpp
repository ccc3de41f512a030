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
        if (event.about().calendarTitle == title) mine.push_back(std::move(event));
    return mine;
}

const Event* titled(const std::vector<Event>& events, const std::string& title) {
    const auto found =
        std::find_if(events.begin(), events.end(), [&](const Event& event) { return event.about().title == title; });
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
    EXPECT_FALSE(planning->about().cancelled);
    EXPECT_EQ(planning->about().externalIdentifier, "planning");
    EXPECT_EQ(planning->about().url, "https://example.com/planning");
    EXPECT_EQ(planning->about().location, "Room 4");
    EXPECT_EQ(planning->about().notes, "Join at https://meet.example.com/abc");
    ASSERT_TRUE(planning->about().organizer);
    EXPECT_EQ(planning->about().organizer->name, "Olga Organizer");
    EXPECT_EQ(planning->about().organizer->url, "mailto:olga@example.com");
    ASSERT_EQ(planning->about().attendees.size(), 4u);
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
        EXPECT_EQ(planning->about().attendees[i].name, expected[i].name);
        EXPECT_EQ(planning->about().attendees[i].declined, expected[i].declined);
        EXPECT_EQ(planning->about().attendees[i].isResource, expected[i].resource);
        EXPECT_EQ(planning->about().attendees[i].isCurrentUser, expected[i].currentUser);
    }

    std::vector<TimePoint> weekly;
    std::set<std::optional<std::string>> weeklyIDs;
    for (const auto& event : events)
        if (event.about().title == "Weekly sync") {
            weekly.push_back(*event.start);
            EXPECT_EQ(*event.end - *event.start, 30min);
            weeklyIDs.insert(event.about().eventIdentifier);
        }
    EXPECT_EQ(weekly, (std::vector<TimePoint>{utc(2027, 3, 2, 9), utc(2027, 3, 9, 9)}))
        << "the occurrences within the range, and only those";

    const Event* offsite = titled(events, "Offsite");
    ASSERT_TRUE(offsite);
    EXPECT_TRUE(offsite->allDay);
    const Event* calledOff = titled(events, "Called off");
    ASSERT_TRUE(calledOff);
    EXPECT_TRUE(calledOff->about().cancelled);
    EXPECT_EQ(calledOff->about().calendarTitle, title);
}

// An occurrence moved on its own (a detached one, with its RECURRENCE-ID) stands in for the
// occurrence it replaces.
TEST_F(EdsLocalCalendarsTest, aMovedOccurrenceReplacesTheOneItStandsFor) {
    ASSERT_TRUE(store.add("BEGIN:VEVENT\nUID:standup\nDTSTAMP:20270301T080000Z\n"
                          "DTSTART:20270301T090000Z\nDTEND:20270301T091500Z\nRRULE:FREQ=DAILY\n"
                          "SUMMARY:Standup\nEND:VEVENT\n"))
        << store.problem();
    ASSERT_TRUE(store.changeOccurrence("BEGIN:VEVENT\nUID:standup\nDTSTAMP:20270301T080000Z\nRECURRENCE-ID:20270303T090000Z\n"
                          "DTSTART:20270303T140000Z\nDTEND:20270303T141500Z\n"
                          "SUMMARY:Standup (moved)\nEND:VEVENT\n"))
        << store.problem();
    EdsLocalCalendars calendars(queue);
    awaitCalendar(calendars);
    std::vector<std::pair<TimePoint, std::string>> seen;
    for (const auto& event : eventsOf(calendars, title, utc(2027, 3, 2), utc(2027, 3, 5)))
        seen.emplace_back(*event.start, *event.about().title);
    EXPECT_EQ(seen, (std::vector<std::pair<TimePoint, std::string>>{{utc(2027, 3, 2, 9), "Standup"},
                                                                    {utc(2027, 3, 3, 14), "Standup (moved)"},
                                                                    {utc(2027, 3, 4, 9), "Standup"}}));
}

// An event repeating every minute for ever, with a description of a megabyte: a read gives
// the earliest occurrences up to the limit, all sharing one copy of the event's details, the
// description cut.
TEST_F(EdsLocalCalendarsTest, aRepeatingEventGivesItsEarliestOccurrencesUpToTheLimitSharingOneCopy) {
    std::string description;
    while (description.size() < 1024 * 1024)
        description += "Agenda, notes and the dial-in numbers of every country. ";
    std::string folded = "DESCRIPTION:";
    for (std::size_t at = 0; at < description.size(); at += 70)
        folded += (at == 0 ? "" : "\n ") + description.substr(at, 70);
    ASSERT_TRUE(store.add("BEGIN:VEVENT\nUID:minutely\nDTSTAMP:20270301T080000Z\n"
                          "DTSTART:20270225T000000Z\nDTEND:20270225T000030Z\nRRULE:FREQ=MINUTELY\n"
                          "SUMMARY:Every minute\n" +
                          folded + "\nEND:VEVENT\n"))
        << store.problem();
    EdsLocalCalendars calendars(queue, {.occurrences = 5});
    awaitCalendar(calendars);
    const auto from = utc(2027, 3, 1, 10) + 10s;
    const auto events = eventsOf(calendars, title, from, from + 7 * 24h);
    std::vector<TimePoint> starts;
    for (const auto& event : events)
        if (event.about().title == "Every minute") {
            starts.push_back(*event.start);
            EXPECT_EQ(event.details, events.front().details) << "one copy for every occurrence";
        }
    EXPECT_EQ(starts, (std::vector<TimePoint>{utc(2027, 3, 1, 10), utc(2027, 3, 1, 10, 1), utc(2027, 3, 1, 10, 2),
                                              utc(2027, 3, 1, 10, 3), utc(2027, 3, 1, 10, 4)}))
        << "the one running at the start, then the next ones";
    ASSERT_FALSE(events.empty());
    const auto& notes = events.front().about().notes;
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->size(), 32u * 1024);
    EXPECT_TRUE(description.starts_with(*notes));

    // The same read without waiting answers on the main queue.
    std::optional<LocalCalendars::Reading> answer;
    calendars.readEvents(from, from + 24h, [&](LocalCalendars::Reading reading) { answer = std::move(reading); });
    EXPECT_FALSE(answer) << "answered later, not inside the call";
    queue.runUntil([&] { return answer.has_value(); });
    EXPECT_TRUE(answer->complete);
    EXPECT_GE(answer->events.size(), 5u);
}

// A read that outlasts its time answers nothing and says it is not complete, and the store
// goes on serving the next one.
TEST_F(EdsLocalCalendarsTest, aReadPastItsDeadlineAnswersNothing) {
    ASSERT_TRUE(store.add("BEGIN:VEVENT\nUID:first\nDTSTAMP:20270301T080000Z\nDTSTART:20270301T100000Z\n"
                          "DTEND:20270301T110000Z\nSUMMARY:First\nEND:VEVENT\n"))
        << store.problem();
    EdsLocalCalendars calendars(queue, {.read = std::chrono::milliseconds(0)});
    queue.runUntil([&] { return calendars.authorization() == LocalCalendars::Authorization::fullAccess; });
    std::optional<LocalCalendars::Reading> answer;
    calendars.readEvents(utc(2027, 3, 1), utc(2027, 3, 8), [&](LocalCalendars::Reading reading) { answer = std::move(reading); });
    queue.runUntil([&] { return answer.has_value(); });
    EXPECT_FALSE(answer->complete);
    EXPECT_TRUE(answer->events.empty());
    EXPECT_TRUE(calendars.events(utc(2027, 3, 1), utc(2027, 3, 8)).empty());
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
