#include "OrvelCore/Meetings/AgendaListing.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "OrvelCore/Meetings/MeetingAgenda.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/ScopedEnvironment.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

// 2026-11-04 08:00 UTC, a Wednesday: 09:00 in Berlin.
const Date wednesdayMorning = Date{} + std::chrono::seconds(1'793'779'200);

AgendaMeeting meeting(std::string id, Date start, std::chrono::minutes length = 60min) {
    AgendaMeeting result;
    result.id = std::move(id);
    result.title = "Review";
    result.start = start;
    result.end = start + length;
    result.calendar = "Work";
    return result;
}

class AgendaListingTest : public ::testing::Test {
protected:
    AgendaListingTest() {
        tzset();
        useInterfaceLanguage("en");
        setInterfaceLocale("en_US");
    }
    ~AgendaListingTest() override { tzset(); }

    ScopedEnvironment zone{{{"TZ", "Europe/Berlin"}}};
};

TEST_F(AgendaListingTest, meetingsGroupByTheirLocalDayUnderTodayTomorrowOrTheWeekday) {
    const std::vector<AgendaMeeting> meetings{
        meeting("now", wednesdayMorning - 10min),
        meeting("noon", wednesdayMorning + 3h),
        meeting("late", wednesdayMorning + 14h + 30min), // 23:30 in Berlin, still Wednesday
        meeting("thursday", wednesdayMorning + 15h + 30min), // 00:30 on Thursday in Berlin
        meeting("saturday", wednesdayMorning + 72h),
        meeting("new-year", wednesdayMorning + 24h * 58),
    };
    const auto content = AgendaListing::content(meetings, true, false, false, std::nullopt, wednesdayMorning);
    EXPECT_EQ(content.notice, AgendaListing::Notice::none);
    ASSERT_EQ(content.days.size(), 4u);

    struct Expected {
        int year, month, day;
        const char* title;
        const char* subtitle;
        std::vector<std::string> ids;
    };
    const Expected expected[] = {
        {2026, 11, 4, "Today", "November", {"now", "noon", "late"}},
        {2026, 11, 5, "Tomorrow", "November", {"thursday"}},
        {2026, 11, 7, "Saturday", "November", {"saturday"}},
        {2027, 1, 1, "Friday", "January 2027", {"new-year"}},
    };
    for (std::size_t index = 0; index < content.days.size(); ++index) {
        const auto& day = content.days[index];
        const auto& want = expected[index];
        EXPECT_EQ(day.year, want.year) << index;
        EXPECT_EQ(day.month, want.month) << index;
        EXPECT_EQ(day.dayOfMonth, want.day) << index;
        EXPECT_EQ(day.title, want.title) << index;
        EXPECT_EQ(day.subtitle, want.subtitle) << index;
        std::vector<std::string> ids;
        for (const auto& row : day.rows) ids.push_back(row.meeting.id);
        EXPECT_EQ(ids, want.ids) << index;
    }
    EXPECT_EQ(content.meetingCount(), 6u);
    EXPECT_EQ(content.days[0].rows[0].time, "8:50\u202fAM \u2013 9:50\u202fAM");
    EXPECT_TRUE(content.days[0].rows[0].underWay);
    EXPECT_FALSE(content.days[0].rows[1].underWay);
}

TEST_F(AgendaListingTest, aLiveAgendaDropsEndedMeetingsWhileAPreviewKeepsThem) {
    const std::vector<AgendaMeeting> meetings{meeting("ended", wednesdayMorning - 2h),
                                              meeting("ending", wednesdayMorning - 60min),
                                              meeting("next", wednesdayMorning + 1h)};
    const auto live = AgendaListing::content(meetings, true, false, false, std::nullopt, wednesdayMorning);
    ASSERT_EQ(live.days.size(), 1u);
    ASSERT_EQ(live.days[0].rows.size(), 1u) << "a meeting ending this instant is over";
    EXPECT_EQ(live.days[0].rows[0].meeting.id, "next");

    EXPECT_EQ(AgendaListing::content({meetings[0]}, true, false, false, std::nullopt, wednesdayMorning).notice,
              AgendaListing::Notice::empty)
        << "only ended meetings: nothing ahead";

    MeetingAgenda agenda;
    agenda.preview(meetings, true, false);
    EXPECT_EQ(AgendaListing::content(agenda, wednesdayMorning + 24h * 30).meetingCount(), 3u)
        << "a preview shows what it was given, whatever the day";
}

TEST_F(AgendaListingTest, withoutMeetingsTheNoticeSaysWhy) {
    struct Case {
        bool connected;
        bool accessDenied;
        AgendaListing::Notice notice;
    };
    const Case cases[] = {
        {false, false, AgendaListing::Notice::disconnected},
        {false, true, AgendaListing::Notice::accessDenied},
        {true, false, AgendaListing::Notice::empty},
        {true, true, AgendaListing::Notice::empty}, // an online calendar is connected
    };
    for (const Case& c : cases) {
        const auto content =
            AgendaListing::content({}, c.connected, c.accessDenied, false, std::string("failed"), wednesdayMorning);
        EXPECT_EQ(content.notice, c.notice) << c.connected << c.accessDenied;
        EXPECT_TRUE(content.days.empty());
        EXPECT_EQ(content.error, "failed") << "the load error shows with any notice";
    }
}

// When some events of this computer's calendars could not be read, the agenda says so: above
// the meetings that could, or in place of the list, and never that the calendars are empty.
TEST_F(AgendaListingTest, calendarsNotReadInFullAreNeverCalledEmpty) {
    struct Case {
        const char* language;
        std::vector<AgendaMeeting> meetings;
        std::optional<std::string> loadError;
        AgendaListing::Notice notice;
        std::optional<std::string> error;
    };
    const std::string english = "Some events on this computer's calendars took too long to read and are not shown.";
    const std::string spanish =
        "Algunos eventos de los calendarios de este ordenador tardaron demasiado en leerse y no se muestran.";
    const std::vector<AgendaMeeting> one{meeting("next", wednesdayMorning + 1h)};
    const Case cases[] = {
        {"en", one, std::nullopt, AgendaListing::Notice::none, english},
        {"es", one, std::nullopt, AgendaListing::Notice::none, spanish},
        {"en", {}, std::nullopt, AgendaListing::Notice::incomplete, std::nullopt},
        {"en", one, std::string("online failed"), AgendaListing::Notice::none, std::string("online failed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " with " + std::to_string(c.meetings.size()) + " meetings");
        useInterfaceLanguage(c.language);
        const auto content =
            AgendaListing::content(c.meetings, true, false, false, c.loadError, wednesdayMorning, true);
        EXPECT_EQ(content.notice, c.notice);
        EXPECT_EQ(content.error, c.error);
        EXPECT_EQ(content.meetingCount(), c.meetings.size());
    }

    struct Words {
        const char* language;
        std::string title;
        std::string body;
    };
    for (const Words& words : {Words{"en", "Calendars not read in full", english},
                               Words{"es", "Calendarios no leídos del todo", spanish}}) {
        SCOPED_TRACE(words.language);
        useInterfaceLanguage(words.language);
        const auto text = AgendaListing::noticeText(AgendaListing::Notice::incomplete);
        EXPECT_EQ(text.title, words.title);
        EXPECT_EQ(text.body, words.body);
        EXPECT_NE(text.body, AgendaListing::noticeText(AgendaListing::Notice::empty).body);
    }
    useInterfaceLanguage("en");
}

TEST_F(AgendaListingTest, theCompactListShowsOneThenTheLimitThenAll) {
    struct Case {
        std::size_t total;
        bool expanded;
        bool showingAll;
        int limit;
        std::size_t shown;
        std::optional<std::string> more;
    };
    const Case cases[] = {
        {0, false, false, 2, 0, std::nullopt},
        {1, false, false, 2, 1, std::nullopt},
        {5, false, false, 2, 1, "4 more"},
        {5, true, false, 2, 2, "Show all 5"},
        {5, true, false, 3, 3, "Show all 5"},
        {5, true, false, 5, 5, std::nullopt},
        {2, true, false, 3, 2, std::nullopt},
        {5, true, true, 2, 5, std::nullopt},
        {5, false, true, 2, 5, std::nullopt},
        {5, true, false, 0, 1, "Show all 5"}, // a limit below one still shows the next meeting
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AgendaListing::compactShown(c.total, c.expanded, c.showingAll, c.limit), c.shown)
            << c.total << c.expanded << c.showingAll << c.limit;
        EXPECT_EQ(AgendaListing::compactMoreLabel(c.total, c.expanded, c.showingAll, c.limit), c.more)
            << c.total << c.expanded << c.showingAll << c.limit;
    }
}

TEST_F(AgendaListingTest, aCompactRowElidesOnlyWhatDoesNotFit) {
    struct Case {
        const char* what;
        int room;
        int titleNeed;
        int calendarNeed;
        AgendaListing::CompactWidths widths;
    };
    const Case cases[] = {
        {"both fit", 300, 200, 50, {200, 50}},
        {"both fit exactly", 262, 200, 50, {200, 50}},
        {"a short title leaves the calendar more than a third", 300, 60, 200, {60, 200}},
        {"a short title, a calendar too long even so", 300, 60, 400, {60, 228}},
        {"a long title leaves a short calendar whole", 200, 300, 50, {138, 50}},
        {"both long: the calendar keeps a third", 300, 400, 400, {188, 100}},
        {"no calendar: no gap", 300, 400, 0, {300, 0}},
        {"no room", 0, 100, 50, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AgendaListing::compactWidths(c.room, c.titleNeed, c.calendarNeed, 12), c.widths) << c.what;
    }
}

class SlowOnlineCalendars final : public OnlineCalendars {
public:
    void loadStoredAccounts() override {}
    bool anyConnected() const override { return true; }
    int revision() const override { return 0; }
    bool usesLocalCalendars() const override { return false; }
    void upcomingMeetings(Date, std::function<void(Upcoming)> completion) override {
        pending.push_back(std::move(completion));
    }
    std::vector<std::function<void(Upcoming)>> pending;
};

class RefusedLocalCalendars final : public LocalCalendars {
public:
    Authorization authorization() override { return Authorization::denied; }
    std::vector<Event> events(Date, Date) override { return {}; }
    void readEvents(Date, Date, std::function<void(Reading)> completion) override { completion({}); }
    void requestAccess(std::function<void(bool)> completion) override { completion(false); }
};

TEST(AgendaRefreshTest, aManualRefreshRunsUntilTheLoadEndsThenIsAcknowledgedForAMoment) {
    ManualMainQueue queue;
    SlowOnlineCalendars online;
    RefusedLocalCalendars local;
    MeetingAgenda agenda;
    agenda.use({queue, queue, online, local});
    AgendaRefresh refresh(agenda, queue);
    int changes = 0;
    auto counting = refresh.changed.connect([&] { ++changes; });

    refresh.start(queue.now());
    EXPECT_TRUE(refresh.manualRefresh());
    EXPECT_FALSE(refresh.refreshFinished());
    refresh.start(queue.now());
    EXPECT_EQ(agenda.refreshes(), 1) << "one refresh at a time";

    queue.advanceBy(10s);
    EXPECT_TRUE(refresh.manualRefresh()) << "still loading";
    ASSERT_EQ(online.pending.size(), 1u);
    online.pending.front()({{meeting("next", queue.now() + 1h)}, false});
    EXPECT_FALSE(refresh.manualRefresh());
    EXPECT_TRUE(refresh.refreshFinished());

    queue.advanceBy(AgendaRefresh::acknowledgement - 1ms);
    EXPECT_TRUE(refresh.refreshFinished());
    queue.advanceBy(1ms);
    EXPECT_FALSE(refresh.refreshFinished());
    EXPECT_EQ(changes, 3);
}

TEST(AgendaRefreshTest, aRefreshWithNothingToLoadIsOverAtOnceAndANewOneRestartsTheAcknowledgement) {
    ManualMainQueue queue;
    MeetingAgenda agenda; // no sources: a preview, or a build without calendars
    AgendaRefresh refresh(agenda, queue);
    refresh.start(queue.now());
    EXPECT_FALSE(refresh.manualRefresh());
    EXPECT_TRUE(refresh.refreshFinished());
    queue.advanceBy(1s);
    refresh.start(queue.now());
    EXPECT_EQ(agenda.refreshes(), 2);
    queue.advanceBy(1s);
    EXPECT_TRUE(refresh.refreshFinished()) << "the first acknowledgement no longer ends it";
    queue.advanceBy(AgendaRefresh::acknowledgement);
    EXPECT_FALSE(refresh.refreshFinished());
}

} // namespace
} // namespace tovrin
