#include "OrvelCore/Transcription/WhisperTuning.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Transcription/SpeechRange.hpp"
#include "Transcription/TranscriberFixture.hpp"

namespace tovrin {
namespace {

TEST(WhisperTuning, standard_trims_to_speech_and_frames_with_silence) {
    // Speech between 0.8 s and 1.2 s of 2 s: kept from 0.55 s to 1.55 s, 0.3 s of zeros around.
    const auto prepared = WhisperTuning::standard().prepare(speech(2, 0.8, 1.2));
    ASSERT_EQ(prepared.size(), 25600u);
    for (std::size_t index = 0; index < 4800; ++index) {
        ASSERT_EQ(prepared[index], 0.0f);
        ASSERT_EQ(prepared[prepared.size() - 1 - index], 0.0f);
    }
    EXPECT_EQ(prepared[4800 + 4000], 0.5f) << "the speech starts 0.25 s into the kept range";
}

TEST(WhisperTuning, audio_that_cannot_be_trimmed_is_only_framed) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::size_t expected;
    };
    const Case cases[] = {
        {"too quiet", std::vector<float>(16000, 0.002f), 16000 + 9600},
        {"shorter than one frame", std::vector<float>(100, 0.5f), 100 + 9600},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WhisperTuning::standard().prepare(c.samples).size(), c.expected);
    }
    const auto samples = speech(2, 0.8, 1.2);
    EXPECT_EQ(WhisperTuning::baseline().prepare(samples), samples) << "baseline leaves audio untouched";
}

TEST(WhisperTuning, values_compare_every_field) {
    auto changed = WhisperTuning::standard();
    changed.trailPadding = 0.31;
    EXPECT_NE(changed, WhisperTuning::standard());
    EXPECT_EQ(WhisperTuning{}, WhisperTuning::baseline());
    EXPECT_NE(WhisperTuning::standard(), WhisperTuning::baseline());
}

TEST(SpeechRange, frames_above_the_threshold_decide_the_range) {
    EXPECT_EQ(speechRange(std::vector<float>(159, 0.5f)), std::nullopt);
    EXPECT_EQ(speechRange(std::vector<float>(16000, 0.0029f)), std::nullopt);
    EXPECT_EQ(speechRange(speech(2, 0.8, 1.2)), (SampleRange{8800, 24800}));
    EXPECT_EQ(speechRange(speech(1, 0, 1)), (SampleRange{0, 16000})) << "clamped to the audio";
    // A trailing partial frame is not measured.
    std::vector<float> samples(330, 0.0f);
    samples[325] = 1.0f;
    EXPECT_EQ(speechRange(samples), std::nullopt);
}

} // namespace
} // namespace tovrin
