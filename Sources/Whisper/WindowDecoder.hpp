#pragma once

// Whisper's decoding of one window and its seek loop over the audio, used by
// Decoder::transcribe. Exposed for tests that check one window's decode against a reference.

#include "Whisper/Decoder.hpp"

#include <random>
#include <span>
#include <string>
#include <vector>

namespace tovrin::whisper {

// One decode of one window at one temperature.
struct Attempt {
    std::vector<Token> tokens; // sampled, without the end of text
    float temperature = 0.0f;
    double averageLogProbability = 0.0;
    double firstLogProbability = 0.0;
    double compressionRatio = 0.0;
    double noSpeechProbability = 0.0;
};

class WindowDecoder {
public:
    // `languageToken` is the language to decode in (multilingual models).
    WindowDecoder(Decoder& decoder, const TranscribeOptions& options, Token languageToken);

    // Every window of the samples (chunked first when the options ask for it).
    std::vector<TranscriptionResult> run(std::span<const float> samples);
    std::vector<TranscriptionResult> run(const AudioPass& audio);

    // One window, once the decoder has its audio: prefill feeds the prompt and start tokens,
    // then each sample call decodes the window at one temperature from there.
    void prefill(Timings& timings);
    Attempt sample(float temperature, Timings& timings);

private:
    TranscriptionResult decodeChunk(std::span<const float> samples, std::size_t offset, Timings& timings,
                                    int& segmentId);
    // Decodes one chunk as the next result; `preparation` is counted with the first.
    void decodeNext(std::vector<TranscriptionResult>& results, std::span<const float> samples, std::size_t offset,
                    double preparation);
    void filter(std::vector<float>& logits, const std::vector<Token>& sampled) const;
    Token choose(const std::vector<float>& logits, float temperature);
    std::string segmentText(std::span<const Token> tokens) const;

    Decoder& m_decoder;
    const Tokenizer& m_tokenizer;
    const SpecialTokens& m_special;
    const TranscribeOptions& m_options;
    Token m_languageToken;
    std::mt19937_64 m_random;
    std::vector<Token> m_blank;
    int m_sampleBegin = 0;
    std::vector<float> m_firstLogits;
    double m_noSpeech = 0.0;
};

} // namespace tovrin::whisper
