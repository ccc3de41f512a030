#include <gtest/gtest.h>

#include <vector>

#include "OrvelCore/MenuBar/IndicatorModel.hpp"

namespace tovrin {
namespace {

using Mode = IndicatorModel::Mode;

TEST(IndicatorMeter, levelsFollowTheMeanSquareOfTheSamplesSinceTheLastLevel) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, double>> samples; // sample, uptime
        std::vector<std::optional<float>> levels;
    };
    const Case cases[] = {
        {"silence gives 0, not minus infinity", {{0, 1}}, {0.0F}},
        {"full scale gives 1", {{1, 1}}, {1.0F}},
        {"-54 dBFS gives 0", {{0.002F, 1}}, {0.0F}},
        {"-12 dBFS gives 1", {{0.2512F, 1}}, {1.0F}},
        {"-33 dBFS is half way", {{0.02239F, 1}}, {0.5F}},
        {"the first sample waits for 0.06 s of uptime", {{1, 0.05}, {1, 0.06}}, {std::nullopt, 1.0F}},
        {"samples in between only accumulate",
         {{1, 1}, {0.05F, 1.03}, {0, 1.059}, {0, 1.07}},
         // the mean square of 0.0025, 0, 0 is an RMS of 0.0289: -30.8 dBFS
         {1.0F, std::nullopt, std::nullopt, 0.553F}},
        {"a quiet run after a loud level is its own mean",
         {{1, 1}, {0.02239F, 1.07}},
         {1.0F, 0.5F}},
    };
    for (const auto& c : cases) {
        IndicatorModel::Meter meter;
        std::vector<std::optional<float>> levels;
        for (const auto& [sample, uptime] : c.samples) levels.push_back(meter.update(sample, uptime));
        ASSERT_EQ(levels.size(), c.levels.size()) << c.name;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            ASSERT_EQ(levels[i].has_value(), c.levels[i].has_value()) << c.name << " at " << i;
            if (levels[i]) {
                EXPECT_NEAR(*levels[i], *c.levels[i], 0.01) << c.name << " at " << i;
            }
        }
    }
}

TEST(IndicatorMeter, samplesEveryTenMillisecondsGiveALevelEverySixth) {
    IndicatorModel::Meter meter;
    std::vector<int> emitted;
    // A hair over 10 ms, so that six steps are surely 0.06 s whatever the rounding.
    for (int i = 0; i < 24; ++i)
        if (meter.update(0.1F, 1.0 + 0.0101 * i)) emitted.push_back(i);
    EXPECT_EQ(emitted, (std::vector<int>{0, 6, 12, 18}));
    EXPECT_EQ(meter.count, 5);
}

TEST(IndicatorModel, aLevelWindowDropsItsOldestEntry) {
    IndicatorModel::Levels levels = IndicatorModel::emptyLevels;
    for (int i = 1; i <= 23; ++i) IndicatorModel::push(levels, static_cast<float>(i));
    EXPECT_EQ(levels.front(), 2.0F);
    EXPECT_EQ(levels.back(), 23.0F);
}

TEST(IndicatorModel, attentionAndTheMarkFollowProblemMicrophoneAndHealth) {
    const MarkLook pulsing{.left = MarkLook::Tint::brand, .right = MarkLook::Tint::record, .pulses = true};
    const MarkLook still{};
    struct Case {
        const char* name;
        Mode mode;
        bool problem;
        bool microphone;
        AudioHealth health;
        bool attention;
        MarkLook look;
    };
    const Case cases[] = {
        {"a fine recording pulses", Mode::recording(), false, true, AudioHealth::ok, false, pulsing},
        {"waiting is fine", Mode::recording(), false, true, AudioHealth::waiting, false, pulsing},
        {"a silent microphone", Mode::recording(), false, true, AudioHealth::silent, true, still},
        {"no signal", Mode::recording(), false, true, AudioHealth::noSignal, true, still},
        {"no signal without the microphone is ignored", Mode::recording(), false, false, AudioHealth::noSignal,
         false, pulsing},
        {"a problem without the microphone", Mode::recording(), true, false, AudioHealth::ok, true, still},
        {"other modes never pulse", Mode::dictating(), false, true, AudioHealth::ok, false, still},
        {"nor a saved message", Mode::saved("0:05", std::nullopt), false, true, AudioHealth::ok, false, still},
    };
    for (const auto& c : cases) {
        IndicatorModel model;
        model.setMode(c.mode);
        if (c.problem) model.problem = IndicatorModel::Problem{"Video stopped", "check the source"};
        model.microphone = c.microphone;
        model.health = c.health;
        EXPECT_EQ(model.needsAttention(), c.attention) << c.name;
        EXPECT_EQ(model.markLook(), c.look) << c.name;
    }
}

TEST(IndicatorModel, settingTheModeClearsTheActionAndTheMeetingFlagAfterStoringIt) {
    IndicatorModel model;
    std::vector<bool> actionSeenByObserver;
    const auto connection =
        model.changed.connect([&] { actionSeenByObserver.push_back(model.errorAction.has_value()); });
    model.errorAction = "Cancel";
    model.openingMeeting = true;
    model.setMode(Mode::error("Couldn't open the meeting"));
    EXPECT_FALSE(model.errorAction);
    EXPECT_FALSE(model.openingMeeting);
    EXPECT_EQ(actionSeenByObserver, std::vector<bool>{false});
    model.errorAction = "Use System Default";
    EXPECT_EQ(model.mode(), Mode::error("Couldn't open the meeting"));
}

TEST(IndicatorModel, modesAreEqualByCaseAndPayload) {
    EXPECT_EQ(Mode::recording(), Mode::recording());
    EXPECT_NE(Mode::offer("Zoom"), Mode::offer("Slack"));
    EXPECT_NE(Mode::dictated(DeliveryOutcome::pasted()), Mode::dictated(DeliveryOutcome::savedAsNote()));
    EXPECT_NE(Mode::saved("0:05", std::nullopt), Mode::saved("0:05", "without mic audio"));
    AgendaMeeting standup;
    standup.id = "a";
    AgendaMeeting review = standup;
    review.title = "Review";
    EXPECT_NE(Mode::meetingReminder(standup), Mode::meetingReminder(review));
    EXPECT_NE(Mode::error("x"), Mode::notice("x", "Copy"));
}

} // namespace
} // namespace tovrin
