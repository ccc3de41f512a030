#include "OrvelCore/Transcription/LanguageDetector.hpp"

#include <gtest/gtest.h>

#include "Support/FakeSpeechEngine.hpp"

namespace tovrin {
namespace {

using Probabilities = std::vector<SpokenLanguage::Probability>;

TEST(LanguageDetector, scores_only_the_candidates_it_can_find) {
    FakeSpeechModel model({"en", "de", "es"});
    model.languageScores = {{"en", 1.5f}, {"de", 1.5f}, {"es", 9.0f}};
    EXPECT_EQ(LanguageDetector::detect(std::vector<float>(1600, 0.1f), {"en", "de"}, model),
              (Probabilities{{"en", 0.5f}, {"de", 0.5f}}))
        << "short audio is padded; equal scores keep the candidates' order";
    EXPECT_EQ(model.probedSampleCounts(), (std::vector<std::size_t>{1600}));
    EXPECT_EQ(LanguageDetector::detect(std::vector<float>(1600, 0.1f), {"xx", "es"}, model),
              (Probabilities{{"es", 1.0f}}));
}

TEST(LanguageDetector, says_why_it_cannot_detect) {
    FakeSpeechModel model({"en"});
    try {
        LanguageDetector::detect(std::vector<float>(10, 0.1f), {"xx", "yy"}, model);
        FAIL();
    } catch (const LanguageDetector::DetectionError& error) {
        EXPECT_EQ(error.reason(), "no language tokens");
        EXPECT_STREQ(error.what(), "unavailable(\"no language tokens\")");
    }
    EXPECT_THROW(LanguageDetector::detect(std::vector<float>(10, 0.1f), {}, model), LanguageDetector::DetectionError);
    model.removeTokenizer();
    try {
        LanguageDetector::detect(std::vector<float>(10, 0.1f), {"en"}, model);
        FAIL();
    } catch (const LanguageDetector::DetectionError& error) {
        EXPECT_EQ(error.reason(), "no tokenizer");
    }
}

TEST(LanguageDetector, passes_engine_errors_on) {
    FakeSpeechModel model({"en"});
    model.onDecodeStep = [] { throw std::logic_error("engine"); };
    EXPECT_THROW(LanguageDetector::detect(std::vector<float>(10, 0.1f), {"en"}, model), std::logic_error);
}

} // namespace
} // namespace tovrin
