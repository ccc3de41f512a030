#include "OrvelCore/Transcription/LanguageDetector.hpp"

#include "OrvelCore/Platform/SpeechEngine.hpp"

namespace tovrin::LanguageDetector {

std::vector<SpokenLanguage::Probability> detect(std::span<const float> samples,
                                                const std::vector<std::string>& candidates, SpeechModel& engine) {
    const SpeechTokenizer* tokenizer = engine.tokenizer();
    if (!tokenizer) throw DetectionError("no tokenizer");
    const std::size_t windowLength = engine.windowLength().value_or(480000);
    const auto window = engine.padOrTrim(samples, windowLength);
    if (!window) throw DetectionError("no audio");
    const auto logMel = engine.logMel(*window);
    if (!logMel || logMel->values.empty()) throw DetectionError("encoder produced nothing");
    const auto encoded = engine.encode(*logMel);
    if (!encoded || encoded->values.empty()) throw DetectionError("encoder produced nothing");
    const std::int32_t start = tokenizer->startOfTranscript();
    const std::int32_t prompt[] = {start};
    const auto logits = engine.decodeStep(*encoded, prompt);
    if (!logits || logits->empty()) throw DetectionError("decoder produced nothing");

    std::vector<std::pair<std::string, float>> scores;
    for (const std::string& code : candidates) {
        const auto id = tokenizer->tokenID("<|" + code + "|>");
        if (!id || *id < 0 || static_cast<std::size_t>(*id) >= logits->size()) continue;
        scores.emplace_back(code, (*logits)[static_cast<std::size_t>(*id)]);
    }
    if (scores.empty()) throw DetectionError("no language tokens");
    return SpokenLanguage::probabilities(scores);
}

} // namespace tovrin::LanguageDetector
