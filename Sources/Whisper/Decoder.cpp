#include "Whisper/Decoder.hpp"

#include "Whisper/DecodeError.hpp"
#include "Whisper/Matmul.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tovrin::whisper {

Decoder::Decoder(std::shared_ptr<const Model> model, DecoderOptions options)
    : m_model(std::move(model))
    , m_text(*m_model) {
    if (!m_model) throw std::invalid_argument("Decoder needs a model");
    useSingleThreadedBlas();
    m_pool = std::make_unique<ThreadPool>(options.threads > 0 ? options.threads : ThreadPool::defaultThreads());
}

Decoder::~Decoder() = default;

void Decoder::setThreads(int threads) {
    const int wanted = threads > 0 ? threads : ThreadPool::defaultThreads();
    if (wanted == m_pool->size()) return;
    m_pool.reset();
    m_pool = std::make_unique<ThreadPool>(wanted);
}

LogMel Decoder::logMel(std::span<const float> samples) {
    return logMelSpectrogram(samples, m_model->melFilters(), m_model->hyperParameters().melBins, m_pool.get());
}

LogMelWindows Decoder::logMelWindows(std::span<const float> samples, std::size_t silence) {
    return LogMelWindows(samples, silence, m_model->melFilters(), m_model->hyperParameters().melBins, m_pool.get());
}

AudioFeatures Decoder::encode(const LogMel& mel, int firstFrame, int frameCount) {
    if (mel.bins != m_model->hyperParameters().melBins) {
        throw std::invalid_argument("a spectrogram of " + std::to_string(mel.bins) + " bins does not fit a model of " +
                                    std::to_string(m_model->hyperParameters().melBins));
    }
    return m_encoder.encode(*m_model, mel, firstFrame, frameCount, *m_pool);
}

void Decoder::setAudio(const AudioFeatures& features) {
    m_text.setAudio(features, *m_pool);
}

std::span<const float> Decoder::decode(std::span<const Token> tokens) {
    return m_text.decode(tokens, *m_pool);
}

std::vector<LanguageProbability> Decoder::detectLanguage(std::span<const float> samples) {
    const Tokenizer& tokens = tokenizer();
    if (!tokens.isMultilingual()) {
        throw DecodeError(DecodeError::Case::englishOnlyModel, "an English-only model cannot detect the language");
    }
    const std::vector<float> window = padOrTrim(samples, windowSamples);
    setAudio(encode(logMel(window)));
    const Token start = tokens.special().startOfTranscript;
    const std::span<const float> logits = decode(std::span(&start, 1));
    const SpecialTokens& special = tokens.special();
    std::vector<float> scores(logits.begin() + special.firstLanguage,
                              logits.begin() + special.firstLanguage + special.languageCount);
    const float top = *std::max_element(scores.begin(), scores.end());
    double sum = 0.0;
    for (float score : scores)
        sum += std::exp(static_cast<double>(score - top));
    std::vector<LanguageProbability> result;
    for (int index = 0; index < special.languageCount; ++index) {
        const Token token = special.firstLanguage + index;
        result.push_back(
            {std::string(tokens.languageCode(token)), token,
             static_cast<float>(std::exp(static_cast<double>(scores[static_cast<std::size_t>(index)] - top)) / sum)});
    }
    std::stable_sort(result.begin(), result.end(), [](const LanguageProbability& a, const LanguageProbability& b) {
        return a.probability > b.probability;
    });
    return result;
}

} // namespace tovrin::whisper
