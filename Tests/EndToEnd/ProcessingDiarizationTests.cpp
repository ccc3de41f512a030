#include "Platform/Linux/ClusteringDiarizationEngine.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "Support/SpeechFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

struct Turn {
    double start = 0;
    double end = 0;
    int speaker = 0; // 0 the low voice, 1 the high voice
};

// Alternating turns of two clearly different voices, with short pauses and one change of
// speaker without a pause, as 16 kHz samples and the times each turn was placed at.
struct Conversation {
    std::vector<float> samples;
    std::vector<Turn> turns;
};

Conversation conversation(const std::filesystem::path& scratch) {
    const SpeechFixtures::Voice voices[] = {SpeechFixtures::lowVoice(), SpeechFixtures::highVoice()};
    const std::pair<int, const char*> lines[] = {
        {0, "Good morning everyone, thanks for joining the weekly planning meeting today. We have three items."},
        {1, "Thanks. I would like to start with the budget for the next quarter, because it affects everything."},
        {0, "That sounds good to me. Please go ahead and share the numbers with the whole team."},
        {1, "We spent less than planned on travel, but the hosting costs went up by almost twenty percent."},
        {0, "Twenty percent is a lot. Do we know which service caused most of that increase?"},
    };
    const double pauses[] = {0.6, 0.0, 1.2, 0.4, 0.0};
    Conversation result;
    for (std::size_t index = 0; index < std::size(lines); ++index) {
        const auto [speaker, text] = lines[index];
        const std::vector<float> speech = SpeechFixtures::speak(text, voices[speaker], scratch);
        const double start = double(result.samples.size()) / 16000;
        result.samples.insert(result.samples.end(), speech.begin(), speech.end());
        result.turns.push_back({start, double(result.samples.size()) / 16000, speaker});
        result.samples.insert(result.samples.end(), static_cast<std::size_t>(pauses[index] * 16000), 0.0f);
    }
    return result;
}

// Adds steady hiss about 45 dB below full scale, as a real microphone picks up.
void addHiss(std::vector<float>& samples) {
    std::uint32_t state = 12345;
    for (float& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample += (float(state >> 8) / float(1u << 24) - 0.5f) * 0.02f;
    }
}

// Samples handed over in buffers of `size`.
SampleFeed fed(const std::vector<float>& samples, std::size_t size) {
    return [&samples, size](const SampleSink& sink) {
        for (std::size_t start = 0; start < samples.size(); start += size)
            sink(std::span<const float>(samples).subspan(start, std::min(size, samples.size() - start)));
    };
}

class ProcessingDiarizationOfAConversation : public testing::TestWithParam<bool> {};

TEST_P(ProcessingDiarizationOfAConversation, separatesTwoVoicesWithTurnBoundariesWithinASecond) {
    if (!SpeechFixtures::available()) GTEST_SKIP() << "espeak-ng and ffmpeg are needed to make speech";
    TemporaryFolder scratch;
    Conversation talk = conversation(scratch.path());
    if (GetParam()) addHiss(talk.samples);

    ClusteringDiarizationEngine engine;
    const DiarizationResult result = engine.diarize(talk.samples);
    ASSERT_FALSE(result.segments.empty());

    // Exactly two voices, numbered from 1 in the order they speak.
    std::set<int> voices;
    for (const DiarizationSegment& segment : result.segments) {
        ASSERT_TRUE(segment.speaker);
        voices.insert(*segment.speaker);
    }
    EXPECT_EQ(voices, (std::set<int>{1, 2}));
    EXPECT_EQ(result.segments.front().speaker, 1);

    // Merge the engine's segments into turns of one voice, then compare them with the script.
    std::vector<Turn> found;
    for (const DiarizationSegment& segment : result.segments) {
        if (!found.empty() && found.back().speaker == *segment.speaker - 1) {
            found.back().end = segment.end;
            continue;
        }
        found.push_back({segment.start, segment.end, *segment.speaker - 1});
    }
    ASSERT_EQ(found.size(), talk.turns.size());
    for (std::size_t index = 0; index < found.size(); ++index) {
        SCOPED_TRACE("turn " + std::to_string(index));
        EXPECT_EQ(found[index].speaker, talk.turns[index].speaker);
        EXPECT_LT(std::abs(found[index].start - talk.turns[index].start), 1.0);
        EXPECT_LT(std::abs(found[index].end - talk.turns[index].end), 1.0);
    }

    // The same samples give the same turns, however they are cut into buffers.
    EXPECT_EQ(ClusteringDiarizationEngine().diarize(talk.samples).segments, result.segments);
    for (const std::size_t size : {1u, 159u, 160u, 399u, 401u, 16000u}) {
        SCOPED_TRACE("buffers of " + std::to_string(size));
        EXPECT_EQ(ClusteringDiarizationEngine().diarize(fed(talk.samples, size)).segments, result.segments);
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, ProcessingDiarizationOfAConversation, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& parameter) {
                             return parameter.param ? "withHiss" : "clean";
                         });

TEST(ProcessingDiarization, findsOneVoiceInAMonologue) {
    if (!SpeechFixtures::available()) GTEST_SKIP() << "espeak-ng and ffmpeg are needed to make speech";
    TemporaryFolder scratch;
    std::vector<float> samples;
    for (const char* text : {"This is a note to myself about the release.", "First, the installer needs a new icon.",
                             "Second, the documentation must mention the new folders.", "That is all for today."}) {
        const auto speech = SpeechFixtures::speak(text, SpeechFixtures::highVoice(), scratch.path());
        samples.insert(samples.end(), speech.begin(), speech.end());
        samples.insert(samples.end(), 8000, 0.0f);
    }
    const DiarizationResult result = ClusteringDiarizationEngine().diarize(samples);
    ASSERT_FALSE(result.segments.empty());
    for (const DiarizationSegment& segment : result.segments)
        EXPECT_EQ(segment.speaker, 1);
}

TEST(ProcessingDiarization, analysesTheSameFramesHoweverTheSamplesAreCut) {
    std::vector<float> noise(16000 * 3 + 7);
    addHiss(noise);
    for (const std::size_t length :
         {std::size_t(0), std::size_t(399), std::size_t(400), std::size_t(561), noise.size()}) {
        const std::vector<float> samples(noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(length));
        const auto whole = ClusteringDiarizationEngine::frames(fed(samples, samples.size() + 1));
        EXPECT_EQ(whole.sampleCount, length);
        EXPECT_EQ(whole.features.size(), whole.loudness.size() * ClusteringDiarizationEngine::Frames::coefficients);
        for (const std::size_t size : {1u, 159u, 160u, 399u, 401u, 16000u}) {
            SCOPED_TRACE(std::to_string(length) + " samples in buffers of " + std::to_string(size));
            EXPECT_EQ(ClusteringDiarizationEngine::frames(fed(samples, size)), whole);
        }
    }
}

TEST(ProcessingDiarization, findsNobodyInSilence) {
    EXPECT_TRUE(ClusteringDiarizationEngine().diarize(std::vector<float>(16000 * 5, 0.0f)).segments.empty());
    EXPECT_TRUE(ClusteringDiarizationEngine().diarize(std::vector<float>(100, 0.1f)).segments.empty());
    EXPECT_TRUE(ClusteringDiarizationEngine().diarize(fed({}, 100)).segments.empty());
    EXPECT_TRUE(ClusteringDiarizationEngine().diarize(fed(std::vector<float>(100, 0.1f), 7)).segments.empty());
}

} // namespace
} // namespace tovrin
