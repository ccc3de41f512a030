#include "OrvelCore/Design/DesignRecorders.hpp"

#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/MenuBar/RecordingIndicator.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"
#include "Support/FakeIndicatorPanel.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

Date utc(const char* text) { return *parseISO8601(text); }

TEST(SampleMeetings, theNthMeetingIsAnHourLongSoManyCalendarDaysLater) {
    const std::unique_ptr<icu::TimeZone> berlin(icu::TimeZone::createTimeZone("Europe/Berlin"));
    struct Case {
        int n;
        int days;
        const char* date;
        const char* start;
        const char* title;
    };
    const Case cases[] = {
        {0, 0, "2026-06-10T08:00:00Z", "2026-06-10T08:00:00Z", "Quarterly review with Arvent Logistics"},
        {1, 1, "2026-06-10T08:00:00Z", "2026-06-11T08:00:00Z", "Staff — week review"},
        // Over the spring change a calendar day is 23 hours: the local time stays 10:00.
        {2, 1, "2026-03-28T09:00:00Z", "2026-03-29T08:00:00Z", "Seguimiento de proyectos"},
        {3, 3, "2026-10-23T08:00:00Z", "2026-10-26T09:00:00Z", "Planificación del equipo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const AgendaMeeting meeting = sampleMeeting(c.n, c.days, utc(c.date), *berlin);
        EXPECT_EQ(meeting.id, "day-" + std::to_string(c.n));
        EXPECT_EQ(meeting.title, c.title);
        EXPECT_EQ(iso8601String(meeting.start), c.start);
        EXPECT_EQ(meeting.end - meeting.start, std::chrono::seconds(3600));
        EXPECT_EQ(meeting.calendar, "Kelvane");
        ASSERT_TRUE(meeting.joinURL);
        EXPECT_TRUE(meeting.joinLink().has_value()) << "the sample link reads as a Teams meeting link";
        EXPECT_FALSE(meeting.externalID);
        EXPECT_TRUE(meeting.joinAliases.empty());
        EXPECT_FALSE(meeting.identity);
    }
}

TEST(SampleAgenda, theThreeMeetingsAreTimedFromTheDayTheyShow) {
    struct Case {
        const char* id;
        const char* title;
        const char* start;
        const char* end;
        bool joinable; // its link reads as a meeting link, so the agenda offers to join
    };
    const Case cases[] = {
        {"preview-1", "Follow-up with Arvent Logistics", "2026-06-10T10:00:00Z", "2026-06-10T11:00:00Z", true},
        {"preview-2", "Design review with Norwell Studio", "2026-06-10T11:30:00Z", "2026-06-10T12:00:00Z", true},
        {"preview-3", "Daily team Kelvane", "2026-06-11T12:30:00Z", "2026-06-11T13:30:00Z", false},
    };
    const auto meetings = sampleAgendaMeetings(utc("2026-06-10T00:00:00Z"));
    ASSERT_EQ(meetings.size(), std::size(cases));
    for (std::size_t n = 0; n < meetings.size(); ++n) {
        const Case& c = cases[n];
        const AgendaMeeting& meeting = meetings[n];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(meeting.id, c.id);
        EXPECT_EQ(meeting.title, c.title);
        EXPECT_EQ(iso8601String(meeting.start), c.start);
        EXPECT_EQ(iso8601String(meeting.end), c.end);
        EXPECT_EQ(meeting.calendar, "Kelvane");
        EXPECT_EQ(meeting.joinLink().has_value(), c.joinable);
        EXPECT_FALSE(meeting.externalID);
        EXPECT_TRUE(meeting.joinAliases.empty());
        EXPECT_FALSE(meeting.identity);
    }
}

TEST(SampleAgenda, theAllDaysMeetingsFallOnFourDaysWithTheTeamMeetingSecond) {
    const std::unique_ptr<icu::TimeZone> madrid(icu::TimeZone::createTimeZone("Europe/Madrid"));
    struct Case {
        const char* id;
        const char* start; // 10:00 in Madrid is 09:00 UTC in November
        bool joinable;
    };
    const Case cases[] = {{"day-0", "2026-11-04T09:00:00Z", true},  {"day-extra", "2026-11-04T11:30:00Z", false},
                          {"day-1", "2026-11-06T09:00:00Z", true},  {"day-2", "2026-11-09T09:00:00Z", true},
                          {"day-3", "2026-11-10T09:00:00Z", true}};
    const auto meetings = allDaysMeetings(*madrid);
    ASSERT_EQ(meetings.size(), std::size(cases));
    for (std::size_t n = 0; n < meetings.size(); ++n) {
        SCOPED_TRACE(cases[n].id);
        EXPECT_EQ(meetings[n].id, cases[n].id);
        EXPECT_EQ(iso8601String(meetings[n].start), cases[n].start);
        EXPECT_EQ(meetings[n].end - meetings[n].start, std::chrono::seconds(3600));
        EXPECT_EQ(meetings[n].calendar, "Kelvane");
        EXPECT_EQ(meetings[n].joinLink().has_value(), cases[n].joinable);
    }
    EXPECT_EQ(meetings[1].title, "Daily team");
}

// The shared records stay the member's own, so that the lists show each once; the teammates
// bring recordings of their own, never one of the member's.
TEST(SampleTeam, theSharedRecordsAreTheMembersOwnAndTeammatesBringTheirOwn) {
    RecordingInfo first, second;
    first.id = "2026-06-10 09.30.00";
    first.createdAt = *parseISO8601("2026-06-10T09:30:00Z");
    first.title = "Weekly product sync";
    first.duration = 1845;
    first.summary = RecordingInfo::Stage::done;
    second.id = "2026-06-09 15.40.00";
    second.createdAt = *parseISO8601("2026-06-09T15:40:00Z");
    second.title = "Checkout bug walkthrough";
    second.transcript = RecordingInfo::Stage::done;
    const auto entries = sampleTeamEntries({first, second});
    ASSERT_EQ(entries.size(), 5u);
    const std::string self = TeamSettings::slug(sampleMemberName);
    EXPECT_EQ(entries[0].recordingID, first.id);
    EXPECT_EQ(entries[0].title, "Weekly product sync");
    EXPECT_EQ(entries[0].member, sampleMemberName);
    EXPECT_EQ(entries[0].memberSlug, self);
    EXPECT_EQ(entries[1].memberSlug, self);
    EXPECT_EQ(entries[0].folder, "members/" + self + "/" + first.id + "/");
    EXPECT_TRUE(entries[0].hasSummary);
    EXPECT_FALSE(entries[0].hasTranscript);
    EXPECT_TRUE(entries[1].hasTranscript);
    std::set<std::string> ids, members;
    for (std::size_t index = 2; index < entries.size(); ++index) {
        const SharedEntry& entry = entries[index];
        SCOPED_TRACE(entry.member);
        EXPECT_NE(entry.memberSlug, self);
        EXPECT_NE(entry.recordingID, first.id);
        EXPECT_NE(entry.recordingID, second.id);
        EXPECT_NE(entry.title, first.title);
        EXPECT_NE(entry.title, second.title);
        EXPECT_LT(entry.createdAt, first.createdAt) << "before the newest shared recording";
        EXPECT_EQ(entry.folder, "members/" + entry.memberSlug + "/" + entry.recordingID + "/");
        ids.insert(entry.id());
        members.insert(entry.member);
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(members.size(), 3u);
    EXPECT_TRUE(sampleTeamEntries({}).empty());
}

TEST(FadeSamples, eachSampleIsAppendedWithBothClocksInMilliseconds) {
    Json timeline = Json::array();
    recordFadeSample(timeline, "reminder", 10.0, 10.25, {"enter", 0.125, 0.5, true, "meeting"});
    recordFadeSample(timeline, "reminder", 10.0, 10.5, {"exit", 0.0, 1.0, false, "recording"});
    ASSERT_EQ(timeline.size(), 2u);
    EXPECT_EQ(timeline[0], (Json{{"scenario", "reminder"},
                                 {"edge", "enter"},
                                 {"edgeElapsedMS", 125.0},
                                 {"scenarioElapsedMS", 250.0},
                                 {"alpha", 0.5},
                                 {"visible", true},
                                 {"mode", "meeting"}}));
    EXPECT_EQ(timeline[1].at("scenarioElapsedMS"), 500.0);
}

TEST(StartCounts, onlyAPresentStartIsCounted) {
    int starts = 0;
    countStarts(std::nullopt, starts);
    countStarts(Date{}, starts);
    countStarts(utc("2026-06-10T08:00:00Z"), starts);
    EXPECT_EQ(starts, 2);
}

TEST(ReminderFixture, onlyRecordingActsAndItStartsThePill) {
    ManualMainQueue queue;
    UserDefaults defaults;
    FakeIndicatorSurfaces fakes;
    fakes.layout.screenList = {{{0, 0, 1920, 1200}, {0, 0, 1920, 1200}}};
    RecordingIndicator indicator(RecordingIndicator::Placement::recording, true,
                                 {.mainQueue = queue, .clock = queue, .defaults = defaults, .surfaces = fakes.surfaces});
    int records = 0;
    EXPECT_FALSE(fixtureRecordAction(MeetingReminderAction::join, records, indicator));
    EXPECT_FALSE(fixtureRecordAction(MeetingReminderAction::dismiss, records, indicator));
    const auto record = fixtureRecordAction(MeetingReminderAction::record, records, indicator);
    ASSERT_TRUE(record);
    EXPECT_EQ(records, 0) << "nothing happens before the button is pressed";
    record();
    record();
    EXPECT_EQ(records, 2);
    EXPECT_EQ(indicator.model.source, "Microsoft Teams");
    EXPECT_TRUE(indicator.model.microphone);
    EXPECT_TRUE(indicator.model.systemAudio);
    EXPECT_TRUE(defaults.value(RecordingIndicator::originKey) == std::nullopt) << "a preview stores no place";
}

} // namespace
} // namespace tovrin
