#include "OrvelCore/Transcription/ChannelVote.hpp"
#include "OrvelCore/Transcription/VoiceTurn.hpp"

#include <cstdint>

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Side = ChannelVote::Side;

TEST(ChannelVote, measuresLevelsInTenthsOfASecond) {
    const std::vector<float> samples(1601, 0.0f);
    const auto levels = ChannelVote::levels(samples, 16000);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_FLOAT_EQ(levels[0], -120);
    EXPECT_FLOAT_EQ(levels[1], -120);

    std::vector<float> loud(3200, 1.0f);
    for (std::size_t index = 0; index < loud.size(); index += 2)
        loud[index] = -1.0f;
    for (float level : ChannelVote::levels(loud, 16000))
        EXPECT_FLOAT_EQ(level, 0);

    // The last window holds one sample of half scale: about -6 dB.
    std::vector<float> tail(1601, 0.0f);
    tail.back() = 0.5f;
    EXPECT_NEAR(ChannelVote::levels(tail, 16000)[1], -6.0206, 0.001);
    EXPECT_TRUE(ChannelVote::levels({}, 16000).empty());
}

TEST(ChannelVote, gathersTheSameLevelsBufferByBuffer) {
    std::vector<float> sound(16000 * 2 + 37);
    std::uint32_t state = 7;
    for (float& sample : sound) {
        state = state * 1664525u + 1013904223u;
        sample = float(state >> 8) / float(1u << 24) - 0.5f;
    }
    for (const std::size_t length :
         {std::size_t(0), std::size_t(1), std::size_t(1599), std::size_t(1600), sound.size()}) {
        const std::span<const float> samples = std::span<const float>(sound).first(length);
        const std::vector<float> whole = ChannelVote::levels(samples, 16000);
        for (const std::size_t size : {1u, 7u, 1599u, 1600u, 1601u, 40000u}) {
            SCOPED_TRACE(std::to_string(length) + " samples in buffers of " + std::to_string(size));
            ChannelVote::LevelMeter meter(16000);
            for (std::size_t start = 0; start < samples.size(); start += size)
                meter.add(samples.subspan(start, std::min(size, samples.size() - start)));
            EXPECT_EQ(meter.take(), whole);
            EXPECT_TRUE(meter.take().empty());
        }
    }
}

TEST(ChannelVote, votesForTheLouderSide) {
    struct Case {
        const char* name;
        std::vector<float> microphone;
        std::vector<float> systemAudio;
        double start;
        double end;
        std::optional<Side> expected;
    };
    const Case cases[] = {
        {"both at -30: others", {-30}, {-30}, 0, 0.1, Side::others},
        {"microphone louder", {-40}, {-60}, 0, 0.1, Side::me},
        {"both quiet: silence", {-60}, {-55}, 0, 0.1, std::nullopt},
        {"only the microphone reaches", {-120, -120, -30}, {-30}, 0.2, 0.3, Side::me},
        {"beyond both arrays", {-30}, {-30}, 5, 6, std::nullopt},
        {"beyond the system audio, quiet microphone", {-30, -70}, {-30}, 0.1, 0.2, std::nullopt},
        {"equal counts give me", {-30, -20}, {-20, -60}, 0, 0.2, Side::me},
        {"majority of others", {-30, -30, -20}, {-20, -20, -60}, 0, 0.3, Side::others},
        {"microphone missing counts -120", {}, {-30}, 0, 0.1, Side::others},
        {"an empty range examines its first window", {-120, -20}, {-120, -60}, 0.15, 0.05, Side::me},
        {"0.05 to 0.12 examines windows 0 and 1", {-20, -120, -20}, {-120, -30, -120}, 0.05, 0.12, Side::me},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChannelVote::vote(c.microphone, c.systemAudio, c.start, c.end), c.expected);
    }
}

TEST(VoiceTurn, findsAsideVoices) {
    EXPECT_EQ(VoiceTurn::asideVoices({{0, 100, 1}, {100, 103, 2}}), (std::set<int>{2}));
    EXPECT_EQ(VoiceTurn::asideVoices({{0, 106.5, 1}, {106.5, 110, 2}}), (std::set<int>{}));
    EXPECT_TRUE(VoiceTurn::asideVoices({}).empty());
}

TEST(VoiceTurn, findsTheDominantVoice) {
    const std::vector<VoiceTurn> turns{{0, 5, 1}, {4, 10, 2}};
    EXPECT_EQ(VoiceTurn::dominantVoice(turns, 3, 6), 1);
    EXPECT_EQ(VoiceTurn::dominantVoice(turns, 6, 9), 2);
    EXPECT_EQ(VoiceTurn::dominantVoice({{0, 3, 1}}, 3, 6), std::nullopt); // touching is no overlap
    EXPECT_EQ(VoiceTurn::dominantVoice({{0, 4, 7}, {0, 4, 3}}, 1, 2), 3);
}

} // namespace
} // namespace tovrin
