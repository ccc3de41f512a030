#pragma once

// The working state of the engine for one model: its threads, the encoder's buffers and the
// text decoder's key-value cache. A Decoder belongs to one thread at a time; make one per
// thread that decodes (they may share one Model).

#include "Whisper/AudioEncoder.hpp"
#include "Whisper/LogMel.hpp"
#include "Whisper/Model.hpp"
#include "Whisper/TextDecoder.hpp"
#include "Whisper/ThreadPool.hpp"
#include "Whisper/Transcription.hpp"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tovrin::whisper {

struct DecoderOptions {
    int threads = 0; // 0: ThreadPool::defaultThreads()
};

struct LanguageProbability {
    std::string code;
    Token token = 0;
    float probability = 0.0f;
};

class Decoder {
public:
    explicit Decoder(std::shared_ptr<const Model> model, DecoderOptions options = {});
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    const Model& model() const { return *m_model; }
    const Tokenizer& tokenizer() const { return m_model->tokenizer(); }
    int threads() const { return m_pool->size(); }
    void setThreads(int threads);

    // ---- the stages, one at a time ----

    // The log-mel spectrogram of the samples as they are (no padding is added).
    LogMel logMel(std::span<const float> samples);
    // The spectrogram of the samples followed by `silence` zero samples, a window at a time (it
    // uses this decoder's threads: keep the thread count while it lives).
    LogMelWindows logMelWindows(std::span<const float> samples, std::size_t silence);
    // Encodes one window of the spectrogram (see AudioEncoder::encode).
    AudioFeatures encode(const LogMel& mel, int firstFrame = 0, int frameCount = windowFrames);
    // Gives the text decoder a window's audio and empties its token cache.
    void setAudio(const AudioFeatures& features);
    // Runs tokens after those already decoded; returns the logits that follow the last one.
    std::span<const float> decode(std::span<const Token> tokens);
    int decodedLength() const { return m_text.length(); }
    void truncate(int length) { m_text.truncate(length); }

    // ---- whole operations ----

    // Probabilities of every language of the model, most probable first, from one encoder pass
    // over the first 30 s and one decoder step after <|startoftranscript|>. Throws DecodeError
    // for English-only models.
    std::vector<LanguageProbability> detectLanguage(std::span<const float> samples);

    // Transcribes 16 kHz mono samples. Returns one result, or one per chunk with voice-activity
    // chunking.
    std::vector<TranscriptionResult> transcribe(std::span<const float> samples, const TranscribeOptions& options = {});
    // The same for audio read in passes: with voice-activity chunking only the chunk under
    // decode is held (a first pass finds the chunks); otherwise the audio is gathered whole.
    std::vector<TranscriptionResult> transcribe(const AudioPass& audio, const TranscribeOptions& options = {});

private:
    Token languageFor(const TranscribeOptions& options, const std::function<std::vector<float>()>& opening);

    std::shared_ptr<const Model> m_model;
    std::unique_ptr<ThreadPool> m_pool;
    AudioEncoder m_encoder;
    TextDecoder m_text;
};

} // namespace tovrin::whisper
