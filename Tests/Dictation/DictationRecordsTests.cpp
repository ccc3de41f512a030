#include "OrvelCore/Dictation/DictationRecords.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Dictation/LatencyLog.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {
namespace {

TEST(DictationError, tellsTheUserWhatHappened) {
    struct Case {
        DictationError error;
        const char* message;
    };
    const Case cases[] = {
        {DictationError::noAudio(std::nullopt), "No sound from the mic"},
        {DictationError::silentInput(std::nullopt, true), "No sound from the mic"},
        {DictationError::noAudio("USB Headset"), "No sound from USB Headset"},
        {DictationError::silentInput("USB Headset", false), "No sound from USB Headset"},
        {DictationError::cancelled(), ""},
        {DictationError::nothingHeard(), "Didn\u2019t catch that"},
        {DictationError::transcriptionFailed(), "Couldn\u2019t transcribe: audio kept, retried at next launch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.error.message(), c.message);
        EXPECT_EQ(c.error.userMessage(), c.message);
    }
    EXPECT_NE(DictationError::silentInput("a", true), DictationError::silentInput("a", false));
    EXPECT_NE(DictationError::noAudio("a"), DictationError::silentInput("a", false));
}

TEST(FinishedDictation, keptIsStoredByItsRawValueOnly) {
    EXPECT_EQ(rawValue(FinishedDictation::Kept::voiceNote), "voice-note");
    EXPECT_EQ(fromRawValue<FinishedDictation::Kept>("copied"), FinishedDictation::Kept::copied);
    EXPECT_EQ(fromRawValue<FinishedDictation::Kept>("voiceNote"), std::nullopt);
    EXPECT_THROW(json::decode<FinishedDictation::Kept>(Json("voiceNote"), "kept"), DecodingError);
}

TEST(DictationResult, savedOutcomesDifferByTheirReason) {
    DictationResult first;
    first.outcome = DeliveryOutcome::saved(SaveReason::asleep);
    DictationResult second = first;
    second.outcome = DeliveryOutcome::saved(SaveReason::screenLocked);
    EXPECT_NE(first, second);
    second.outcome = DeliveryOutcome::saved(SaveReason::asleep);
    EXPECT_EQ(first, second);
}

DictationResult sample() {
    DictationResult result;
    result.releaseToText = 0.8124;
    result.captureDuration = 3.0;
    result.captureStop = 0.012;
    result.transcriptionTime = 0.5;
    result.processing = 0.003;
    result.delivery = 0.004;
    return result;
}

TEST(LatencyLog, aResultWithoutTimingsHasSixParts) {
    EXPECT_EQ(
        LatencyLog::line(sample()),
        "\u23F1 812 ms release\u2192text \u00B7 3.0 s audio \u00B7 stop 12 \u00B7 transcribe 500 \u00B7 process 3 "
        "\u00B7 deliver 4 ms");
}

TEST(LatencyLog, showsWhereTheTimeWent) {
    struct Case {
        const char* name;
        double languageDetection;
        double audioSeconds;
        std::int64_t windows;
        std::int64_t fallbacks;
        std::optional<std::string> language;
        const char* expected;
    };
    const Case cases[] = {
        {"one window, no detection", 0, 2.96, 1, 0, std::nullopt,
         "pre 5 \u00B7 enc 120 \u00B7 dec 80 \u00B7 post 1 \u00B7 process 3 \u00B7 deliver 4 ms \u00B7 1 tokens \u00B7 "
         "1 "
         "window \u00B7 0 fallbacks"},
        {"trimmed, detected, plurals", 0.02, 2.90, 2, 1, "en",
         "pre 5 \u00B7 detect 20 \u00B7 enc 120 \u00B7 dec 80 \u00B7 post 1 \u00B7 process 3 \u00B7 deliver 4 ms "
         "\u00B7 "
         "trimmed to 2.9 s \u00B7 lang en \u00B7 1 tokens \u00B7 2 windows \u00B7 1 fallback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DictationResult result = sample();
        result.pressToFirstSample = 0.0456;
        TranscriberTimings timings;
        timings.preprocessing = 0.005;
        timings.languageDetection = c.languageDetection;
        timings.encoder = 0.12;
        timings.decoder = 0.08;
        timings.postprocessing = 0.001;
        timings.audioSeconds = c.audioSeconds;
        timings.windows = c.windows;
        timings.fallbacks = c.fallbacks;
        timings.tokens = 1;
        timings.language = c.language;
        result.transcriber = timings;
        EXPECT_EQ(LatencyLog::line(result),
                  std::string("\u23F1 812 ms release\u2192text \u00B7 3.0 s audio \u00B7 press\u2192first sample 46 ms "
                              "\u00B7 stop 12 \u00B7 ") +
                      c.expected);
    }
}

TEST(LatencyLog, writesOneLinePerFinishedDictationOnly) {
    std::vector<std::string> lines;
    LatencyLog log([&](const std::string& line) { lines.push_back(line); });
    DictationObserver& observer = log;
    observer.dictationStarted();
    observer.dictationFailed(nullptr);
    observer.dictationFinished(sample());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], LatencyLog::line(sample()));
}

} // namespace
} // namespace tovrin
