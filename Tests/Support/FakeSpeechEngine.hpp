#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Platform/SpeechEngine.hpp"

namespace tovrin {

// A door that threads wait at until a test opens it.
class TestGate {
public:
    void open();
    void wait();
    bool isOpen() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// A tokenizer with a small vocabulary: every byte of ordinary text is its own token (its value),
// the special tokens start at 50257, and the language tokens follow in the engine's order for
// the codes given to it.
class FakeSpeechTokenizer final : public SpeechTokenizer {
public:
    explicit FakeSpeechTokenizer(std::vector<std::string> languageCodes);

    std::vector<std::int32_t> encode(std::string_view text) const override;
    std::optional<std::int32_t> tokenID(std::string_view text) const override;
    std::int32_t startOfTranscript() const override { return 50258; }
    std::int32_t firstSpecialToken() const override { return 50257; }

    std::int32_t languageToken(const std::string& code) const;
    std::size_t vocabularySize() const { return 50259 + m_codes.size(); }

private:
    std::vector<std::string> m_codes;
};

// One loaded model of the fake engine. Tests script what a decode returns and may hold decodes
// at a gate; every decode is recorded with its options.
class FakeSpeechModel final : public SpeechModel {
public:
    explicit FakeSpeechModel(std::vector<std::string> languageCodes = {"en", "de", "es", "fr"});

    const SpeechTokenizer* tokenizer() const override { return m_hasTokenizer ? &m_tokenizer : nullptr; }
    std::optional<std::size_t> windowLength() const override { return 480000; }
    std::optional<std::vector<float>> padOrTrim(std::span<const float> samples, std::size_t length) override;
    std::optional<SpeechFeatures> logMel(std::span<const float> window) override;
    std::optional<SpeechFeatures> encode(const SpeechFeatures& logMel) override;
    std::optional<std::vector<float>> decodeStep(const SpeechFeatures& audio,
                                                 std::span<const std::int32_t> tokens) override;
    std::vector<SpeechResult> transcribe(std::span<const float> samples, const SpeechDecodingOptions& options) override;

    struct Decode {
        std::size_t sampleCount = 0;
        float firstSample = 0;
        SpeechDecodingOptions options;
    };

    // What `transcribe` answers; by default one result with the text "hello".
    std::function<std::vector<SpeechResult>(std::span<const float>, const SpeechDecodingOptions&)> onTranscribe;
    // The scores that the language step gives each code; codes without one score -10.
    std::map<std::string, float> languageScores;
    // When set, each decode waits here after it has been recorded.
    std::shared_ptr<TestGate> decodeGate;
    // When set, the language step fails this way.
    std::function<void()> onDecodeStep;

    void removeTokenizer() { m_hasTokenizer = false; }
    const FakeSpeechTokenizer& fakeTokenizer() const { return m_tokenizer; }

    std::vector<Decode> decodes() const;
    int languageSteps() const;
    int running() const; // decodes in progress now
    int mostRunningAtOnce() const;
    std::vector<std::size_t> probedSampleCounts() const;

private:
    FakeSpeechTokenizer m_tokenizer;
    bool m_hasTokenizer = true;
    mutable std::mutex m_mutex;
    std::vector<Decode> m_decodes;
    std::vector<std::size_t> m_probed;
    int m_languageSteps = 0;
    int m_running = 0;
    int m_mostRunning = 0;
};

// The engine: loads always give the same model unless a test scripts otherwise.
class FakeSpeechEngine final : public SpeechEngine {
public:
    FakeSpeechEngine();

    std::shared_ptr<SpeechModel> load(const std::filesystem::path& modelFile, const LoadOptions& options) override;

    std::shared_ptr<FakeSpeechModel> model; // what a load returns
    std::shared_ptr<TestGate> loadGate;     // when set, loads wait here
    std::function<void()> onLoad;           // called before returning; may throw

    int loadCount() const;
    std::vector<std::filesystem::path> loadedFiles() const;
    bool isLoading() const;

private:
    mutable std::mutex m_mutex;
    int m_loads = 0;
    int m_inLoad = 0;
    std::vector<std::filesystem::path> m_files;
};

} // namespace tovrin
