#include "OrvelCore/Meetings/CalendarMeetingReminders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Plan = CalendarReminderPlan;

const Date t0 = Date{} + std::chrono::seconds(1'767'225'600);

AgendaMeeting meeting(std::string id, Date start, std::chrono::seconds length = 30min, std::string title = "Sync") {
    AgendaMeeting result;
    result.id = std::move(id);
    result.title = std::move(title);
    result.start = start;
    result.end = start + length;
    result.calendar = "Work";
    return result;
}

std::string shown(const std::optional<Plan::Change>& change) {
    if (!change) return "none";
    if (const auto* show = std::get_if<Plan::Show>(&*change)) return "show " + show->meeting.id;
    return "hide";
}

TEST(CalendarReminderPlan, aMeetingIsDueFromAMinuteBeforeUntilFiveAfterAndNotAfterItsEnd) {
    const std::pair<const char*, std::pair<std::chrono::seconds, bool>> cases[] = {
        {"61 s ahead", {-61s, false}},
        {"60 s ahead", {-60s, true}},
        {"at its start", {0s, true}},
        {"299 s after", {299s, true}},
        {"300 s after", {300s, false}},
    };
    for (const auto& [name, test] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Plan::isDue(meeting("m", t0), t0 + test.first), test.second);
    }
    EXPECT_FALSE(Plan::isDue(meeting("short", t0, 3min), t0 + 3min)) << "a meeting that ended";
    EXPECT_EQ(Plan::reminderKey(meeting("m", t0)), "m|1767225600.0");
    EXPECT_EQ(Plan::reminderKey(meeting("m", t0 + 250ms)), "m|1767225600.25");
}

TEST(CalendarReminderPlan, stepsThroughOffersHidesAndConsumedMeetings) {
    struct Step {
        std::chrono::seconds at; // from t0
        std::vector<AgendaMeeting> meetings;
        bool enabled;
        bool blocked;
        std::string expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const auto a = meeting("a", t0);
    const auto b = meeting("b", t0);
    const auto later = meeting("later", t0 + 60s);
    const auto short3 = meeting("short", t0, 3min);
    auto renamed = a;
    renamed.title = "Sync (moved room)";
    const auto moved = meeting("a", t0 + 10min);
    const Case cases[] = {
        {"offered 60 s ahead, not 61 s",
         {{-61s, {a}, true, false, "none"}, {-60s, {a}, true, false, "show a"}, {-50s, {a}, true, false, "none"}}},
        {"hidden once 300 s old", {{0s, {a}, true, false, "show a"}, {299s, {a}, true, false, "none"},
                                   {300s, {a}, true, false, "hide"}, {301s, {a}, true, false, "none"}}},
        {"hidden when it ends", {{0s, {short3}, true, false, "show short"}, {180s, {short3}, true, false, "hide"}}},
        {"equal starts by id, then the next one",
         {{0s, {b, a}, true, false, "show a"}, {5s, {b}, true, false, "hide"}, {10s, {b}, true, false, "show b"}}},
        {"the earlier start first", {{60s, {later, a}, true, false, "show a"}}},
        {"falling due while busy consumes it",
         {{0s, {a}, true, true, "none"}, {30s, {a}, true, false, "none"}}},
        {"not enabled: nothing, not even consumed",
         {{0s, {a}, false, false, "none"}, {10s, {a}, true, false, "show a"}}},
        {"turning reminders off hides; on again does not offer again",
         {{0s, {a}, true, false, "show a"}, {10s, {a}, false, false, "hide"}, {20s, {a}, true, false, "none"}}},
        {"blocked while offered hides", {{0s, {a}, true, false, "show a"}, {10s, {a}, true, true, "hide"}}},
        {"the agenda emptied hides", {{0s, {a}, true, false, "show a"}, {10s, {}, true, false, "hide"}}},
        {"new details show again", {{0s, {a}, true, false, "show a"}, {10s, {renamed}, true, false, "show a"},
                                    {20s, {renamed}, true, false, "none"}}},
        {"a dismissed meeting moved to a new start is offered again",
         {{0s, {a}, true, false, "show a"}, {10s, {moved}, true, false, "hide"}, {20s, {moved}, true, false, "none"},
          {540s, {moved}, true, false, "show a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plan plan;
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE("step " + std::to_string(index++));
            EXPECT_EQ(shown(plan.update(step.meetings, t0 + step.at, step.enabled, step.blocked)), step.expected);
        }
    }
}

TEST(CalendarReminderPlan, consumedEntriesLastUntilADayAfterTheEnd) {
    Plan plan;
    const auto a = meeting("a", t0);
    ASSERT_EQ(shown(plan.update({a}, t0, true, false)), "show a");
    ASSERT_EQ(plan.consumed.at(Plan::reminderKey(a)), a.end + 24h);
    plan.offering.reset();
    plan.update({}, a.end + 24h - 1s, true, false);
    EXPECT_EQ(plan.consumed.size(), 1u);
    plan.update({}, a.end + 24h, true, false);
    EXPECT_TRUE(plan.consumed.empty());
}

class CalendarMeetingRemindersTest : public ::testing::Test {
protected:
    CalendarMeetingRemindersTest() { queue.setNow(t0 - 2min); }

    std::unique_ptr<CalendarMeetingReminders> make() {
        auto reminders = std::make_unique<CalendarMeetingReminders>(queue, queue, defaults);
        reminders->onShow = [this](const AgendaMeeting& m) { events.push_back("show " + m.id); };
        reminders->onHide = [this] { events.push_back("hide"); };
        return reminders;
    }

    ManualMainQueue queue;
    UserDefaults defaults;
    std::vector<std::string> events;
};

TEST_F(CalendarMeetingRemindersTest, theTimerOffersOnceAndARestartDoesNotOfferAgain) {
    auto reminders = make();
    reminders->meetings = {meeting("a", t0)};
    reminders->start();
    reminders->start();
    EXPECT_EQ(queue.timerCount(), 1u);
    queue.advanceBy(59s);
    EXPECT_TRUE(events.empty());
    queue.advanceBy(1s);
    EXPECT_EQ(events, std::vector<std::string>{"show a"});
    const Json stored = *defaults.value(CalendarMeetingReminders::consumedKey);
    EXPECT_EQ(stored.at("a|1767225600.0"), 1'767'225'600.0 + 30 * 60 + 86'400);

    reminders.reset();
    EXPECT_EQ(queue.timerCount(), 0u);
    events.clear();
    auto again = make();
    again->meetings = {meeting("a", t0)};
    again->start();
    queue.advanceBy(30s);
    EXPECT_TRUE(events.empty()) << "the consumed map came back from the user defaults";
}

TEST_F(CalendarMeetingRemindersTest, aPendingActionBlocksAndTheProvidersAreAsked) {
    auto reminders = make();
    reminders->meetings = {meeting("a", t0)};
    reminders->actionPending = true;
    reminders->update(t0);
    EXPECT_TRUE(events.empty());
    reminders->actionPending = false;
    bool busy = false;
    reminders->blocked = [&] { return busy; };
    reminders->meetings = {meeting("b", t0)};
    reminders->update(t0);
    EXPECT_EQ(events, std::vector<std::string>{"show b"});
    busy = true;
    reminders->update(t0 + 1s);
    EXPECT_EQ(events.back(), "hide");
}

TEST_F(CalendarMeetingRemindersTest, aStoredMapThatIsNotOneOfDatesStartsEmpty) {
    const Json broken[] = {Json("yes"), Json::array({1}), Json{{"a|1767225600.0", 1.0e12}, {"b|1.0", "soon"}}};
    for (const Json& value : broken) {
        SCOPED_TRACE(value.dump());
        defaults.set(CalendarMeetingReminders::consumedKey, value);
        EXPECT_TRUE(make()->plan.consumed.empty());
    }
}

TEST_F(CalendarMeetingRemindersTest, aStoredNumberBecomesADateTheClockCanHold) {
    const struct {
        const char* name;
        double seconds;
        Date date;
    } cases[] = {
        {"1e300", 1e300, Date::max()},
        {"-1e300", -1e300, Date::min()},
        {"minus one", -1.0, Date{} - 1s},
        {"just past the clock", 9.3e9, Date::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.set(CalendarMeetingReminders::consumedKey, Json{{"a|1767225600.0", c.seconds}});
        const auto consumed = make()->plan.consumed;
        ASSERT_EQ(consumed.size(), 1u);
        EXPECT_EQ(consumed.begin()->second, c.date);
    }
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double unreadable : {std::nan(""), infinity, -infinity}) {
        defaults.set(CalendarMeetingReminders::consumedKey, Json{{"a|1767225600.0", unreadable}});
        EXPECT_TRUE(make()->plan.consumed.empty()) << unreadable;
    }
}

TEST_F(CalendarMeetingRemindersTest, theStoredMapKeepsTheLatest256) {
    auto reminders = make();
    for (int index = 0; index < 300; ++index)
        reminders->plan.consumed["m" + std::to_string(index) + "|0.0"] = t0 + std::chrono::hours(index + 1);
    reminders->blocked = [] { return true; };
    reminders->meetings = {meeting("now", t0)};
    reminders->update(t0);
    const Json stored = *defaults.value(CalendarMeetingReminders::consumedKey);
    EXPECT_EQ(stored.size(), 256u);
    EXPECT_TRUE(stored.contains("m299|0.0"));
    EXPECT_TRUE(stored.contains("m44|0.0"));
    EXPECT_FALSE(stored.contains("m43|0.0"));
    EXPECT_FALSE(stored.contains("now|1767225600.0")) << "its date, a day after its end, is earlier than the rest";
    EXPECT_EQ(reminders->plan.consumed.size(), 301u) << "memory keeps every entry";
}

TEST(AgendaMeetingReminderTexts, titleAndTiming) {
    EXPECT_EQ(meeting("m", t0, 30min, " \n\t ").reminderTitle(), "Meeting");
    EXPECT_EQ(meeting("m", t0, 30min, "  Sync  ").reminderTitle(), "  Sync  ");
    const std::pair<std::chrono::seconds, const char*> cases[] = {
        {-61s, "Starts in 2 min"}, {-60s, "Starts in 1 min"}, {-1s, "Starts in 1 min"},
        {0s, "Starting now"},      {59s, "Starting now"},     {60s, "Started 1 min ago"},
        {119s, "Started 1 min ago"}, {120s, "Started 2 min ago"},
    };
    for (const auto& [offset, expected] : cases)
        EXPECT_EQ(meeting("m", t0).reminderTiming(t0 + offset), expected) << offset.count();
}

} // namespace
} // namespace tovrin
