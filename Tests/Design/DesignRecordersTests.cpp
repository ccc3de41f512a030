#include "OrvelCore/Design/DesignRecorders.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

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
    // Each case sets one measurement; only its key may change from the report of nothing measured.
    struct Case {
        const char* key;
        void (*set)(AllDaysMeasurements&);
        Json value;
    };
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        AllDaysMeasurements measured;
        c.set(measured);
        const Json report = allDaysReport(measured);
        for (const auto& [key, value] : report.items())
            EXPECT_EQ(value, key == c.key ? c.value : nothing[key]) << key;
    }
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
