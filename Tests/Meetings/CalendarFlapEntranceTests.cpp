#include "OrvelCore/Meetings/CalendarFlapEntrance.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "OrvelCore/Meetings/MeetingAgenda.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Pose = CalendarDayFlapPose;

struct PhaseCase {
    const char* name;
    int digit;
    int position;
    double elapsed;
    Pose pose;
};

// Digit 7: the turning faces are "5" and "6". Stages of the tens card end at 294, 574 and
// 844 ms, those of the units card at 348, 618 and 888 ms.
const PhaseCase phaseCases[] = {
    {"before the tens card is released", 7, 0, 0.023, {"", "", false, 0}},
    {"the tens card's first turn begins", 7, 0, 0.024, {"", "5", true, 0}},
    {"upper half at the horizontal", 7, 0, 0.024 + 0.108, {"", "5", false, 90}},
    {"tens second stage begins on its boundary", 7, 0, 0.294, {"5", "6", true, 0}},
    {"a time rounding onto the boundary", 7, 0, 0.2939996, {"5", "6", true, 0}},
    {"tens third stage", 7, 0, 0.574, {"6", "7", true, 0}},
    {"tens settled when the last stage ends", 7, 0, 0.844, {"7", "7", false, 0}},
    {"units still waiting at the tens' release", 7, 1, 0.024, {"", "", false, 0}},
    {"units released", 7, 1, 0.068, {"", "5", true, 0}},
    {"units second stage", 7, 1, 0.348, {"5", "6", true, 0}},
    {"units third stage", 7, 1, 0.618, {"6", "7", true, 0}},
    {"units settled", 7, 1, 0.888, {"7", "7", false, 0}},
    {"faces wrap past nine", 3, 1, 0.348, {"1", "2", true, 0}},
    {"nought turns through eight and nine", 0, 0, 0.300, {"8", "9", true, -90 * std::pow(6.0 / 280 / 0.4, 2.2)}},
    {"a negative time waits", 4, 0, -1, {"", "", false, 0}},
    {"long after the entrance", 4, 1, 60, {"4", "4", false, 0}},
};

TEST(CalendarDayFlapTest, phaseFollowsTheStagesOfEachCard) {
    for (const auto& c : phaseCases) {
        SCOPED_TRACE(c.name);
        const Pose pose = CalendarDayFlap::phase(c.digit, c.position, c.elapsed, false);
        EXPECT_EQ(pose.current, c.pose.current);
        EXPECT_EQ(pose.next, c.pose.next);
        EXPECT_EQ(pose.upper, c.pose.upper);
        EXPECT_NEAR(pose.degrees, c.pose.degrees, 1e-9);
        EXPECT_FALSE(std::signbit(pose.degrees) && pose.degrees == 0) << "negative zero";
    }
}

TEST(CalendarDayFlapTest, theTurnFallsSwingsBackAndSettles) {
    // Within a 270 ms stage of the tens card (starting at 24 ms).
    const auto at = [](double millisecondsIntoStage) {
        return CalendarDayFlap::phase(2, 0, (24 + millisecondsIntoStage) / 1000, false);
    };
    EXPECT_NEAR(at(54).degrees, -90 * std::pow(0.2 / 0.4, 2.2), 1e-9);
    EXPECT_TRUE(at(54).upper);
    EXPECT_NEAR(at(162).degrees, 88 * std::pow(1 - (0.6 - 0.4) / 0.4, 2.1) + 2, 1e-9);
    EXPECT_FALSE(at(162).upper);
    EXPECT_NEAR(at(243).degrees, 2 * std::pow(1 - (0.9 - 0.8) / 0.2, 3), 1e-9);
    EXPECT_NEAR(at(216).degrees, 2, 1e-9) << "the swing ends at the small overshoot";
}

TEST(CalendarDayFlapTest, reducedMotionShowsTheDigitAtOnce) {
    for (double elapsed : {0.0, 0.1, 0.5, 2.0})
        EXPECT_EQ(CalendarDayFlap::phase(9, 1, elapsed, true), (Pose{"9", "9", false, 0}));
}

TEST(CalendarDayFlapTest, dayDigitsAreTensThenUnits) {
    EXPECT_EQ(CalendarDayFlap::digits(5), std::make_pair(0, 5));
    EXPECT_EQ(CalendarDayFlap::digits(29), std::make_pair(2, 9));
    EXPECT_EQ(CalendarDayFlap::digits(31), std::make_pair(3, 1));
}

class FakeWindow final : public CalendarFlapEntrance::Window {
public:
    bool isShown() const override { return shown; }
    bool shown = true;
};

class CalendarFlapEntranceTest : public ::testing::Test {
protected:
    CalendarFlapEntranceTest() {
        connections.push_back(entrance.startedChanged.connect([this](auto) { ++startedAssignments; }));
        connections.push_back(entrance.pendingChanged.connect([this](bool) { ++pendingAssignments; }));
    }

    ManualMainQueue queue;
    bool applicationActive = true;
    CalendarFlapEntrance entrance{{queue, queue, [this] { return applicationActive; }}};
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
    std::vector<Connection> connections;
    int startedAssignments = 0;
    int pendingAssignments = 0;
};

TEST_F(CalendarFlapEntranceTest, startsReadyAtEpochNought) {
    EXPECT_EQ(entrance.epoch(), 0);
    EXPECT_FALSE(entrance.started());
    EXPECT_TRUE(entrance.pending());
    EXPECT_FALSE(entrance.consumed());
}

TEST_F(CalendarFlapEntranceTest, anArmedEntrancePlaysOnceForItsDuration) {
    entrance.arm(window);
    EXPECT_EQ(entrance.epoch(), 1);
    EXPECT_TRUE(entrance.pending());

    entrance.play(false, std::nullopt);
    ASSERT_TRUE(entrance.started());
    EXPECT_EQ(*entrance.started(), queue.now());
    EXPECT_FALSE(entrance.pending());
    EXPECT_TRUE(entrance.consumed());

    queue.advanceBy(500ms);
    const auto start = entrance.started();
    entrance.play(false, true); // the other day headers ask again
    EXPECT_EQ(entrance.started(), start);

    queue.advanceBy(399ms);
    EXPECT_TRUE(entrance.started());
    queue.advanceBy(1ms);
    EXPECT_FALSE(entrance.started());

    entrance.arm(window);
    EXPECT_EQ(entrance.epoch(), 2);
    entrance.play(false, std::nullopt);
    EXPECT_TRUE(entrance.started()) << "a new arming plays again";
}

// Wall time that moves only when told, over the queue's uptime.
class WallHeldClock final : public Clock {
public:
    explicit WallHeldClock(const ManualMainQueue& queue) : m_queue(queue) {}
    WallTime now() const override { return wall; }
    Uptime uptime() const override { return m_queue.uptime(); }
    WallTime wall = WallTime(std::chrono::hours(500000));

private:
    const ManualMainQueue& m_queue;
};

TEST(CalendarFlapEntranceClock, theRunningEntranceIsMeasuredByUptimeWhateverTheWallClockDoes) {
    struct Case {
        const char* name;
        std::chrono::system_clock::duration wallMove; // applied halfway through
    };
    const Case cases[] = {{"held still", {}}, {"set back an hour", -std::chrono::hours(1)},
                          {"set forward a day", std::chrono::hours(24)}};
    for (const auto& c : cases) {
        ManualMainQueue queue;
        WallHeldClock clock(queue);
        CalendarFlapEntrance entrance({queue, clock, {}});
        EXPECT_FALSE(entrance.runningSeconds()) << c.name << ": nothing runs before a play";
        entrance.arm(std::make_shared<FakeWindow>());
        entrance.play(false, true);
        ASSERT_TRUE(entrance.runningSeconds()) << c.name;
        EXPECT_EQ(*entrance.runningSeconds(), 0.0) << c.name;
        EXPECT_EQ(entrance.started(), clock.wall) << c.name << ": the start is still published as a date";

        queue.advanceBy(456ms);
        clock.wall += c.wallMove;
        ASSERT_TRUE(entrance.runningSeconds()) << c.name;
        EXPECT_NEAR(*entrance.runningSeconds(), 0.456, 1e-9) << c.name;
        queue.advanceBy(444ms);
        EXPECT_FALSE(entrance.runningSeconds()) << c.name << ": ended after its duration";
    }
}

TEST_F(CalendarFlapEntranceTest, whatKeepsAnArmedEntranceFromStarting) {
    struct Case {
        const char* name;
        bool reduceMotion;
        std::optional<bool> windowShown;
        bool windowVisible;
        bool active;
        bool dropWindow;
    };
    const Case cases[] = {
        {"reduced motion", true, std::nullopt, true, true, false},
        {"told the window is not shown", false, false, true, true, false},
        {"the window hidden or minimised", false, std::nullopt, false, true, false},
        {"another application active", false, std::nullopt, true, false, false},
        {"the window gone", false, std::nullopt, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto own = std::make_shared<FakeWindow>();
        own->shown = c.windowVisible;
        applicationActive = c.active;
        entrance.arm(own);
        if (c.dropWindow) own.reset();
        entrance.play(c.reduceMotion, c.windowShown);
        EXPECT_FALSE(entrance.started());
        EXPECT_TRUE(entrance.consumed()) << "the armed entrance is used up all the same";
        EXPECT_FALSE(entrance.pending());
    }
    applicationActive = false;
    entrance.arm(window);
    entrance.play(false, true);
    EXPECT_TRUE(entrance.started()) << "a given visibility is used as it is";
}

TEST_F(CalendarFlapEntranceTest, aFrozenPreviewStartsNothing) {
    entrance.setPreviewElapsed(0.35);
    entrance.arm(window);
    entrance.play(false, true);
    EXPECT_FALSE(entrance.started());
    EXPECT_TRUE(entrance.pending()) << "the frozen picture keeps the entrance armed";

    entrance.setPreviewElapsed(std::nullopt);
    entrance.play(false, true);
    EXPECT_TRUE(entrance.started());
}

TEST_F(CalendarFlapEntranceTest, leavingTheWindowEndsARunningEntrance) {
    auto other = std::make_shared<FakeWindow>();
    entrance.arm(window);
    entrance.play(false, std::nullopt);
    entrance.windowWentAway(*other);
    EXPECT_TRUE(entrance.started()) << "another window's events do not count";

    entrance.windowWentAway(*window);
    EXPECT_FALSE(entrance.started());
    EXPECT_EQ(queue.timerCount(), 0u) << "the finishing timer is dropped";

    entrance.arm(window);
    entrance.applicationWillResignActive();
    entrance.play(false, true);
    EXPECT_FALSE(entrance.started()) << "an entrance cancelled before playing is used up";
}

TEST_F(CalendarFlapEntranceTest, everyAssignmentIsPublished) {
    entrance.cancel();
    entrance.cancel();
    EXPECT_EQ(startedAssignments, 2) << "nil assigned over nil still publishes";
    EXPECT_EQ(pendingAssignments, 2);

    std::vector<std::optional<Clock::WallTime>> seen;
    auto subscription = entrance.subscribeStarted([&](auto value) { seen.push_back(value); });
    ASSERT_EQ(seen.size(), 1u) << "the current value comes first";
    entrance.arm(window);
    entrance.play(false, true);
    queue.advanceBy(900ms);
    ASSERT_EQ(seen.size(), 4u); // the arm's cancel, the start, the finish
    EXPECT_FALSE(seen[1]);
    EXPECT_TRUE(seen[2]);
    EXPECT_FALSE(seen[3]);
}

TEST_F(CalendarFlapEntranceTest, aChangedAgendaEndsARunningEntranceButNotAnArmedOne) {
    MeetingAgenda agenda;
    CalendarFlapEntrance::observe(agenda, entrance);
    const AgendaMeeting review{.id = "day-0", .title = "Design review"};
    agenda.setMeetings({review});

    entrance.arm(window);
    AgendaMeeting updated = review;
    updated.title = "Updated review";
    agenda.setMeetings({updated});
    EXPECT_TRUE(entrance.pending()) << "an entrance that has not played waits for its flap";

    entrance.play(false, true);
    ASSERT_TRUE(entrance.started());
    agenda.preview({updated}, true, false); // the same meetings published again
    EXPECT_TRUE(entrance.started());

    agenda.setMeetings({review});
    EXPECT_FALSE(entrance.started());
    EXPECT_FALSE(entrance.pending());
}

} // namespace
} // namespace tovrin
