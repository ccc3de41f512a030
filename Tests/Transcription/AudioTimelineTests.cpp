#include "OrvelCore/Transcription/AudioTimeline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Support/FakeAudioResampler.hpp"
#include "Support/LogCapture.hpp"

namespace tovrin {
namespace {

std::vector<float> constant(std::size_t count, float value) {
    return std::vector<float>(count, value);
}

TEST(AudioTimeline, buffers_near_the_cursor_continue_it_and_later_ones_leave_a_gap) {
    AudioTimeline timeline;
    timeline.add(constant(1600, 0.5f), 0.0);
    timeline.add(constant(1600, 0.25f), 0.1 + 0.015); // 15 ms late: continues at the cursor
    EXPECT_DOUBLE_EQ(timeline.duration(), 0.2);
    timeline.add(constant(1600, 0.125f), 0.2 + 0.025); // 25 ms late: a gap of zeros
    EXPECT_DOUBLE_EQ(timeline.duration(), 0.325);
    const auto samples = timeline.read(0.0, 0.325);
    EXPECT_EQ(samples[1599], 0.5f);
    EXPECT_EQ(samples[1600], 0.25f);
    EXPECT_EQ(samples[3200], 0.0f);
    EXPECT_EQ(samples[3599], 0.0f);
    EXPECT_EQ(samples[3600], 0.125f);
}

TEST(AudioTimeline, sources_at_the_same_time_are_summed_without_clipping) {
    AudioTimeline timeline;
    timeline.add(constant(800, 0.75f), 1.0, 0);
    timeline.add(constant(800, 0.5f), 1.0, 1);
    const auto samples = timeline.read(1.0, 1.05);
    ASSERT_EQ(samples.size(), 800u);
    EXPECT_FLOAT_EQ(samples[0], 1.25f);
    EXPECT_FLOAT_EQ(timeline.read(0.0, 0.5)[0], 0.0f);
}

TEST(AudioTimeline, reading_and_dropping) {
    AudioTimeline timeline;
    timeline.add(constant(16000, 0.5f), 0.0);
    EXPECT_TRUE(timeline.read(2.0, 1.0).empty());
    timeline.drop(0.5);
    const auto samples = timeline.read(0.0, 1.0);
    ASSERT_EQ(samples.size(), 16000u);
    EXPECT_EQ(samples[7999], 0.0f);
    EXPECT_EQ(samples[8000], 0.5f);
    EXPECT_EQ(timeline.read(2.0, 2.5), constant(8000, 0.0f)) << "the future reads as zeros";

    timeline.drop(0.25);
    EXPECT_EQ(timeline.read(0.5, 0.5001)[0], 0.5f) << "a time before the base does nothing";
    timeline.drop(9.0);
    EXPECT_DOUBLE_EQ(timeline.duration(), 1.0) << "the base stops at the end";
    EXPECT_EQ(timeline.read(0.9, 1.0), constant(1600, 0.0f));

    timeline.add(constant(1600, 0.5f), 0.2, 0);
    EXPECT_DOUBLE_EQ(timeline.duration(), 1.0) << "dropped audio is not held again";
    const auto levels = timeline.levels(0);
    ASSERT_EQ(levels.size(), 10u);
    EXPECT_NEAR(levels[2], 20 * std::log10(std::sqrt((1600 * 0.25f + 1600 * 0.25f) / 3200)), 1e-4)
        << "the bins still count it";
}

TEST(AudioTimeline, levels_per_source_and_bin) {
    AudioTimeline timeline;
    timeline.add(constant(1600, 0.0f), 0.0, 1);
    timeline.add(constant(1600, 0.1f), 0.2, 1);
    const auto levels = timeline.levels(1);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0], -120.0f) << "digital silence";
    EXPECT_EQ(levels[1], -120.0f) << "a bin without audio";
    EXPECT_NEAR(levels[2], -20.0f, 1e-4);
    EXPECT_TRUE(timeline.levels(7).empty());
}

TEST(AudioTimeline, impossible_times_are_ignored_and_logged_once) {
    LogCapture log;
    AudioTimeline timeline;
    timeline.add(constant(160, 0.5f), 1.0);
    for (double time :
         {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0 + 601.0}) {
        SCOPED_TRACE(time);
        timeline.add(constant(160, 0.5f), time, 1);
        EXPECT_DOUBLE_EQ(timeline.duration(), 1.01);
    }
    EXPECT_TRUE(timeline.levels(1).empty());
    EXPECT_EQ(log.lines().size(), 1u);
    timeline.add(constant(160, 0.5f), 500.0, 1);
    EXPECT_DOUBLE_EQ(timeline.duration(), 500.01) << "a later start within reach is kept";
}

TEST(AudioTimeline, voice_is_a_loud_enough_chunk) {
    EXPECT_FALSE(AudioTimeline::hasVoice({}));
    std::vector<float> samples(1601, 0.0f);
    EXPECT_FALSE(AudioTimeline::hasVoice(samples));
    samples.back() = 0.004f;
    EXPECT_TRUE(AudioTimeline::hasVoice(samples)) << "the last chunk of one sample is measured alone";
    samples.back() = 0.0039f;
    EXPECT_FALSE(AudioTimeline::hasVoice(samples));
    EXPECT_TRUE(AudioTimeline::hasVoice(samples, 0.0039f));
}

TEST(AudioTimeline, captured_buffers_are_converted_once_per_format) {
    auto resamplers = std::make_shared<FakeAudioResamplerFactory>();
    AudioTimeline timeline(resamplers);
    std::vector<float> stereo(4800 * 2);
    for (std::size_t frame = 0; frame < 4800; ++frame) {
        stereo[2 * frame] = 0.2f;
        stereo[2 * frame + 1] = 0.4f;
    }
    const AudioBuffer buffer{stereo, AudioFormat{48000, 2}};
    timeline.add(buffer, 0.0, 0);
    timeline.add(buffer, 0.1, 0);
    EXPECT_DOUBLE_EQ(timeline.duration(), 0.2);
    EXPECT_FLOAT_EQ(timeline.read(0.15, 0.16)[0], 0.3f);
    EXPECT_EQ(resamplers->made, 1);

    AudioTimeline withoutConverter;
    withoutConverter.add(buffer, 0.0, 0);
    EXPECT_DOUBLE_EQ(withoutConverter.duration(), 0.0);
    const std::vector<float> mono(1600, 0.5f);
    withoutConverter.add(AudioBuffer{mono, AudioFormat{16000, 1}}, 0.0, 0);
    EXPECT_DOUBLE_EQ(withoutConverter.duration(), 0.1) << "the line's own format needs no converter";
}

} // namespace
} // namespace tovrin
