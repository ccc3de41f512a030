#include "OrvelCore/Design/DesignRecorders.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <unicode/timezone.h>

#include "OrvelCore/Meetings/CalendarFlapEntrance.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Who = LiveSpeakers::Who;

std::string contents(const std::filesystem::path& file) {
    std::ifstream stream(file);
    return {std::istreambuf_iterator<char>(stream), {}};
}

// One measurement of a report's cases: how to set it and what its key then holds.
template <class Measurements>
struct ReportCase {
    const char* key;
    void (*set)(Measurements&);
    Json value;
};

// Each case sets one measurement; only its key may change from the report of nothing measured.
template <class Measurements, std::size_t count, class Report>
void expectOnlyEachCasesKeyChanges(const ReportCase<Measurements> (&cases)[count], const Report& report) {
    const Json nothing = report(Measurements{});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Measurements measured;
        c.set(measured);
        const Json made = report(measured);
        for (const auto& [key, value] : made.items())
            EXPECT_EQ(value, key == c.key ? c.value : nothing[key]) << key;
    }
}

TEST(CaptureLog, linesAreJoinedWithoutANewlineAfterTheLast) {
    struct Case {
        std::vector<std::string> lines;
        std::string text;
    };
    const Case cases[] = {{{}, ""},
                          {{"home-light: qt render"}, "home-light: qt render"},
                          {{"home-light: x11", "flap settle: 350 ms", "home-dark: x11"},
                           "home-light: x11\nflap settle: 350 ms\nhome-dark: x11"}};
    for (const auto& c : cases) {
        CaptureLog log;
        for (const auto& line : c.lines) log.append(line);
        EXPECT_EQ(log.text(), c.text);
    }
    CaptureLog log;
    log.append("team-storage", "dark", "window not listed");
    EXPECT_EQ(log.text(), "team-storage-dark: window not listed");
}

TEST(DesignFiles, reportsArePrettyAndSortedAndNeverWrittenThroughALink) {
    TemporaryFolder folder;
    std::ofstream(folder / "elsewhere.json") << "keep me";
    std::filesystem::create_symlink(folder / "elsewhere.json", folder / "motion-light.json");
    ASSERT_TRUE(writeDesignReport(folder.path(), "motion-light.json", Json{{"zeta", 1}, {"alpha", {{"b", 2}, {"a", 1}}}}));
    EXPECT_EQ(contents(folder / "elsewhere.json"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "motion-light.json"));
    const std::string text = contents(folder / "motion-light.json");
    EXPECT_LT(text.find("\"alpha\""), text.find("\"zeta\""));
    EXPECT_LT(text.find("\"a\""), text.find("\"b\""));
    EXPECT_NE(text.find("\n  "), std::string::npos) << text;
}

TEST(DesignFiles, aFailedWriteIsAWarningAndNoSuccess) {
    TemporaryFolder folder;
    LogCapture log;
    EXPECT_FALSE(writeDesignFile(folder / "missing", "home-light.png", "png"));
    EXPECT_TRUE(log.contains("warning: design: home-light.png was not written"));
}

TEST(AllDaysReport, eachMeasurementLandsUnderItsOwnKeyBesideTheFixedFigures) {
    using Case = ReportCase<AllDaysMeasurements>;
    const Case cases[] = {
        {"activeAtMid", [](AllDaysMeasurements& m) { m.activeAtMid = true; }, true},
        {"dataChangeSettled", [](AllDaysMeasurements& m) { m.dataChangeSettled = true; }, true},
        {"runningAfterFourHeaders", [](AllDaysMeasurements& m) { m.runningAfterFourHeaders = true; }, true},
        {"settledAfterCycle", [](AllDaysMeasurements& m) { m.settledAfterCycle = true; }, true},
        {"initialStarts", [](AllDaysMeasurements& m) { m.initialStarts = 3; }, 3},
        {"refreshExtraStarts", [](AllDaysMeasurements& m) { m.refreshExtraStarts = 2; }, 2},
    };
    const Json nothing = allDaysReport({});
    const Json fixed{{"groupDay", Json::array({4, 6, 9, 10})},
                     {"nominalMS", 900},
                     {"panelGapPX", 1},
                     {"presentationMode", "injected-active"},
                     {"slotPX", 1}};
    EXPECT_EQ(nothing.size(), fixed.size() + std::size(cases));
    for (const auto& [key, value] : fixed.items()) EXPECT_EQ(nothing[key], value) << key;
    expectOnlyEachCasesKeyChanges(cases, [](const AllDaysMeasurements& m) { return allDaysReport(m); });
}

TEST(SampleTurns, lineIStartsFourteenSecondsAfterTheOneBeforeAndLastsTwelve) {
    EXPECT_TRUE(sampleTurns({}).empty());
    const auto turns = sampleTurns({{Who::me(), "Shall we start?"},
                                    {Who::other("Ana Ruiz"), "Yes, the board first."},
                                    {Who::unknown(), "Sounds good."}});
    const std::vector<LiveTurn> expected{{Who::me(), 600, 612, "Shall we start?"},
                                         {Who::other("Ana Ruiz"), 614, 626, "Yes, the board first."},
                                         {Who::unknown(), 628, 640, "Sounds good."}};
    EXPECT_EQ(turns, expected);
}

TEST(MotionSamples, millisecondsAreTruncatedTowardZero) {
    const Date reference = Date(std::chrono::seconds(1'800'000'000));
    struct Case {
        std::chrono::microseconds after;
        std::int64_t ms;
    };
    const Case cases[] = {{0us, 0}, {999us, 0}, {1999us, 1}, {350'000us, 350}, {-1500us, -1}, {-999us, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after.count());
        const auto sample = motionSample(true, reference + c.after, reference);
        EXPECT_EQ(sample.at("ms").get<std::int64_t>(), c.ms);
        EXPECT_EQ(sample.size(), 2u);
    }
}

TEST(MotionSamples, onlyABoolTrueCountsAsRunning) {
    const Json samples = Json::array({Json{{"ms", 0}, {"running", true}}, Json{{"ms", 1}, {"running", false}},
                                      Json{{"ms", 2}}, Json{{"ms", 3}, {"running", 1}},
                                      Json{{"ms", 4}, {"running", "true"}}, Json(7), Json{{"running", true}}});
    EXPECT_EQ(runningSampleCount(samples), 2u);
    EXPECT_EQ(runningSampleCount(Json::object()), 0u);
}

TEST(FlapPoses, eachTimeGivesBothCardsAtThatWholeMillisecond) {
    EXPECT_EQ(flapPoseAngles({}), Json::array());
    const std::vector<int> times{0, 23, 24, 67, 68, 293, 294, 338, 1000, 5000};
    const Json poses = flapPoseAngles(times);
    ASSERT_EQ(poses.size(), times.size());
    for (std::size_t index = 0; index < times.size(); ++index) {
        SCOPED_TRACE(times[index]);
        const Json& pose = poses[index];
        EXPECT_EQ(pose.size(), 5u);
        EXPECT_EQ(pose.at("ms"), times[index]);
        // The card's pose at the same moment reached by a rounding route must agree.
        const double elapsed = (times[index] * 10 + 3) / 10000.0 - 0.0003;
        const auto left = CalendarDayFlap::phase(0, 0, elapsed, false);
        const auto right = CalendarDayFlap::phase(4, 1, elapsed, false);
        EXPECT_EQ(pose.at("leftDegrees").get<double>(), left.degrees);
        EXPECT_EQ(pose.at("leftUpper").get<bool>(), left.upper);
        EXPECT_EQ(pose.at("rightDegrees").get<double>(), right.degrees);
        EXPECT_EQ(pose.at("rightUpper").get<bool>(), right.upper);
    }
    // Settled, both cards lie flat.
    EXPECT_EQ(poses.back().at("leftDegrees").get<double>(), 0);
    EXPECT_EQ(poses.back().at("rightDegrees").get<double>(), 0);
}

TEST(WidgetMotionReport, eachMeasurementLandsUnderItsOwnKeyBesideTheFixedFigures) {
    using Case = ReportCase<WidgetMotionMeasurements>;
    const Case cases[] = {
        {"fixtureRecordActions", [](WidgetMotionMeasurements& m) { m.fixtureRecordActions = 2; }, 2},
        {"frames", [](WidgetMotionMeasurements& m) { m.frames = Json::array({Json{{"phase", "enter"}}}); },
         Json::array({Json{{"phase", "enter"}}})},
        {"runtimeTimeline", [](WidgetMotionMeasurements& m) { m.timeline = Json::array({Json{{"edge", "exit"}}}); },
         Json::array({Json{{"edge", "exit"}}})},
        {"singlePanelReused", [](WidgetMotionMeasurements& m) { m.singlePanelReused = true; }, true},
        {"immediateReducedVisible", [](WidgetMotionMeasurements& m) { m.immediateReducedVisible = true; }, true},
        {"immediateReducedHidden", [](WidgetMotionMeasurements& m) { m.immediateReducedHidden = true; }, true},
    };
    const Json nothing = widgetMotionReport({});
    const Json fixed{{"acceptanceIsSynthetic", true},
                     {"camera", "native-fixed"},
                     {"captureNote", "Single-window captures show native content independently of NSWindow opacity. "
                                     "Frame names are sample indices; actual timing and window alpha are recorded "
                                     "here, not inferred from bitmap opacity."},
                     {"cursor", "none"},
                     {"durationMS", 120},
                     {"oneShot", true},
                     {"panelPT", Json::array({520, 72})},
                     {"radiusPT", 22},
                     {"recordingPT", Json::array({320, 44})},
                     {"reminderPT", Json::array({480, 44})},
                     {"runtimeSamplingTargetMS", 8}};
    EXPECT_EQ(nothing.size(), 17u);
    EXPECT_EQ(nothing.size(), fixed.size() + std::size(cases));
    for (const auto& [key, value] : fixed.items()) EXPECT_EQ(nothing[key], value) << key;
    // Nothing sampled is written as empty lists, not left out.
    EXPECT_EQ(nothing["frames"], Json::array());
    EXPECT_EQ(nothing["runtimeTimeline"], Json::array());
    expectOnlyEachCasesKeyChanges(cases, [](const WidgetMotionMeasurements& m) { return widgetMotionReport(m); });
}

TEST(FlapMotionReport, eachMeasurementLandsUnderItsOwnKeyBesideTheFixedFigures) {
    using Case = ReportCase<FlapMotionMeasurements>;
    const Json someSamples = Json::array({Json{{"ms", 3}, {"running", true}}, Json{{"ms", 905}, {"running", false}}});
    const Case cases[] = {
        {"backgroundSettled", [](FlapMotionMeasurements& m) { m.backgroundSettled = true; }, true},
        {"initialStarts", [](FlapMotionMeasurements& m) { m.initialStarts = 1; }, 1},
        {"refreshFocusReconstructNewStarts", [](FlapMotionMeasurements& m) { m.refreshFocusReconstructNewStarts = 2; },
         2},
        {"reopenNewStarts", [](FlapMotionMeasurements& m) { m.reopenNewStarts = 3; }, 3},
        {"reducedMotionNewStarts", [](FlapMotionMeasurements& m) { m.reducedMotionNewStarts = 4; }, 4},
        {"transitions",
         [](FlapMotionMeasurements& m) {
             m.transitions = Json::array({Json{{"ms", 3}, {"running", true}}, Json{{"ms", 905}, {"running", false}}});
         },
         someSamples},
    };
    const Json nothing = flapMotionReport({}, 1);
    const Json fixed{{"compactNumberFontPT", 20},
                     {"compactPanelPT", Json::array({18, 36})},
                     {"contactCropOccupancy", 0.6857142857142857},
                     {"cycleDurationsMS", Json::array({Json::array({270, 280, 270}), Json::array({280, 270, 270})})},
                     {"labelFontPT", 12},
                     {"maxSeatDegrees", 2},
                     {"maxSeatMS", 56},
                     {"nominalMS", 900},
                     {"outerEdgeCount", 1},
                     {"panelGapPX", 1},
                     {"posesMS", Json::array({0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 550, 600, 650, 700,
                                              750, 800, 850, 900})},
                     {"releaseMS", Json::array({24, 68})},
                     {"slotPX", 1},
                     {"wideNumberFontPT", 28},
                     {"widePanelPT", Json::array({24, 48})}};
    // What depends on the display's scale, and the poses.
    const std::set<std::string> derived{"compactTilePT", "panelGapPT", "renderPoseAngles", "wideTilePT"};
    EXPECT_EQ(nothing.size(), 25u);
    EXPECT_EQ(nothing.size(), fixed.size() + derived.size() + std::size(cases));
    for (const auto& [key, value] : fixed.items()) EXPECT_EQ(nothing[key], value) << key;
    EXPECT_EQ(nothing["transitions"], Json::array()) << "an empty log is written, not left out";
    expectOnlyEachCasesKeyChanges(cases, [](const FlapMotionMeasurements& m) { return flapMotionReport(m, 1); });
}

TEST(FlapMotionReport, theGapBetweenTheCardsIsOneDevicePixel) {
    struct Case {
        double scale;
        double gap;
        Json wide;
        Json compact;
    };
    const Case cases[] = {{1, 1, Json::array({49.0, 48}), Json::array({37.0, 36})},
                          {2, 0.5, Json::array({48.5, 48}), Json::array({36.5, 36})},
                          {1.25, 0.8, Json::array({48.8, 48}), Json::array({36.8, 36})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const Json report = flapMotionReport({}, c.scale);
        EXPECT_DOUBLE_EQ(report["panelGapPT"].get<double>(), c.gap);
        for (int side = 0; side < 2; ++side) {
            EXPECT_DOUBLE_EQ(report["wideTilePT"][side].get<double>(), c.wide[side].get<double>());
            EXPECT_DOUBLE_EQ(report["compactTilePT"][side].get<double>(), c.compact[side].get<double>());
        }
    }
}

TEST(FlapMotionReport, thePosesAreThoseOfTheFlapAtEachPoseTimeWhateverHappenedLive) {
    FlapMotionMeasurements busy;
    busy.initialStarts = 5;
    busy.transitions = Json::array({Json{{"ms", 1}, {"running", true}}});
    const Json poses = flapMotionReport(busy, 2)["renderPoseAngles"];
    ASSERT_EQ(poses, flapPoseAngles(flapPoseMS()));
    ASSERT_EQ(poses.size(), 25u);
    // Before the right card's release and long after the end a side lies flat.
    struct Case {
        std::size_t index;
        int ms;
        bool leftFlat;
        bool rightFlat;
    };
    for (const Case c : {Case{0, 24, false, true}, Case{1, 68, false, false}, Case{24, 2000, true, true}}) {
        SCOPED_TRACE(c.ms);
        const Json& pose = poses[c.index];
        EXPECT_EQ(pose["ms"], c.ms);
        if (c.leftFlat) {
            EXPECT_EQ(pose["leftDegrees"], 0.0);
            EXPECT_EQ(pose["leftUpper"], false);
        }
        if (c.rightFlat) {
            EXPECT_EQ(pose["rightDegrees"], 0.0);
            EXPECT_EQ(pose["rightUpper"], false);
        } else {
            EXPECT_EQ(pose["rightUpper"], true) << "a released card turns its upper half first";
        }
    }
}

TEST(FlapDayMeeting, isTenOClockOnItsDayInTheZoneGiven) {
    struct Case {
        const char* zone;
        int day;
        std::int64_t start; // seconds since 1970
    };
    const Case cases[] = {{"UTC", 1, 1798797600},
                          {"UTC", 31, 1801389600},
                          {"America/New_York", 10, 1799593200},
                          {"Asia/Tokyo", 1, 1798765200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.day));
        const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(c.zone));
        const AgendaMeeting meeting = flapDayMeeting("day-" + std::to_string(c.day), c.day, *zone);
        EXPECT_EQ(meeting.id, "day-" + std::to_string(c.day));
        EXPECT_EQ(meeting.title, "Planning");
        EXPECT_EQ(meeting.calendar, "Kelvane");
        EXPECT_FALSE(meeting.joinURL);
        EXPECT_EQ(meeting.start, Date(std::chrono::seconds(c.start)));
        EXPECT_EQ(meeting.end - meeting.start, std::chrono::seconds(3600));
    }
}

TEST(SampleSettings, theTeamIsABucketUnderTheSampleName) {
    Settings settings;
    sampleSettings(settings);
    EXPECT_FALSE(settings.team.endpoint.empty());
    EXPECT_FALSE(settings.team.bucket.empty());
    EXPECT_EQ(settings.team.memberName, sampleMemberName);
    EXPECT_TRUE(settings.team.workspaceID.empty());
}

} // namespace
} // namespace tovrin
