#include "Support/FakeSpeechEngine.hpp"

#include <algorithm>

namespace tovrin {

void TestGate::open() {
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_opened.notify_all();
}

void TestGate::wait() {
    std::unique_lock lock(m_mutex);
    m_opened.wait(lock, [this] { return m_open; });
}

bool TestGate::isOpen() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

FakeSpeechTokenizer::FakeSpeechTokenizer(std::vector<std::string> languageCodes)
    : m_codes(std::move(languageCodes)) {}

std::vector<std::int32_t> FakeSpeechTokenizer::encode(std::string_view text) const {
    std::vector<std::int32_t> tokens;
    for (const char character : text)
        tokens.push_back(static_cast<unsigned char>(character));
    return tokens;
}

std::optional<std::int32_t> FakeSpeechTokenizer::tokenID(std::string_view text) const {
    if (text == "<|endoftext|>") return 50257;
    if (text == "<|startoftranscript|>") return startOfTranscript();
    for (std::size_t index = 0; index < m_codes.size(); ++index) {
        if (text == "<|" + m_codes[index] + "|>") return static_cast<std::int32_t>(50259 + index);
    }
    if (text.size() == 1) return static_cast<unsigned char>(text.front());
    return std::nullopt;
}

std::int32_t FakeSpeechTokenizer::languageToken(const std::string& code) const {
    return tokenID("<|" + code + "|>").value();
}

FakeSpeechModel::FakeSpeechModel(std::vector<std::string> languageCodes)
    : m_tokenizer(std::move(languageCodes)) {}

std::optional<std::vector<float>> FakeSpeechModel::padOrTrim(std::span<const float> samples, std::size_t length) {
    {
        std::lock_guard lock(m_mutex);
        m_probed.push_back(samples.size());
    }
    std::vector<float> window(length, 0.0f);
    std::copy_n(samples.begin(), std::min(length, samples.size()), window.begin());
    return window;
}

std::optional<SpeechFeatures> FakeSpeechModel::logMel(std::span<const float> window) {
    return SpeechFeatures{.rows = 80, .columns = static_cast<int>(window.size() / 160), .values = {1.0f}};
}

std::optional<SpeechFeatures> FakeSpeechModel::encode(const SpeechFeatures&) {
    return SpeechFeatures{.rows = 1500, .columns = 4, .values = {1.0f}};
}

std::optional<std::vector<float>> FakeSpeechModel::decodeStep(const SpeechFeatures&,
                                                              std::span<const std::int32_t> tokens) {
    {
        std::lock_guard lock(m_mutex);
        ++m_languageSteps;
    }
    if (onDecodeStep) onDecodeStep();
    if (tokens.size() != 1 || tokens.front() != m_tokenizer.startOfTranscript()) return std::nullopt;
    std::vector<float> logits(m_tokenizer.vocabularySize(), -10.0f);
    for (const auto& [code, score] : languageScores) {
        if (auto id = m_tokenizer.tokenID("<|" + code + "|>")) logits[static_cast<std::size_t>(*id)] = score;
    }
    return logits;
}

std::vector<SpeechResult> FakeSpeechModel::transcribe(std::span<const float> samples,
                                                      const SpeechDecodingOptions& options) {
    {
        std::lock_guard lock(m_mutex);
        m_decodes.push_back({samples.size(), samples.empty() ? 0.0f : samples.front(), options});
        ++m_running;
        m_mostRunning = std::max(m_mostRunning, m_running);
    }
    struct Leave {
        FakeSpeechModel* model;
        ~Leave() {
            std::lock_guard lock(model->m_mutex);
            --model->m_running;
        }
    } leave{this};
    if (decodeGate) decodeGate->wait();
    if (onTranscribe) return onTranscribe(samples, options);
    SpeechResult result;
    result.text = "hello";
    result.segments = {{0.0, static_cast<double>(samples.size()) / 16000.0, "hello"}};
    result.language = options.language.value_or("en");
    return {result};
}

std::vector<FakeSpeechModel::Decode> FakeSpeechModel::decodes() const {
    std::lock_guard lock(m_mutex);
    return m_decodes;
}

int FakeSpeechModel::languageSteps() const {
    std::lock_guard lock(m_mutex);
    return m_languageSteps;
}

int FakeSpeechModel::running() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

int FakeSpeechModel::mostRunningAtOnce() const {
    std::lock_guard lock(m_mutex);
    return m_mostRunning;
}

std::vector<std::size_t> FakeSpeechModel::probedSampleCounts() const {
    std::lock_guard lock(m_mutex);
    return m_probed;
}

FakeSpeechEngine::FakeSpeechEngine()
    : model(std::make_shared<FakeSpeechModel>()) {}

std::shared_ptr<SpeechModel> FakeSpeechEngine::load(const std::filesystem::path& modelFile, const LoadOptions&) {
    {
        std::lock_guard lock(m_mutex);
        ++m_loads;
        ++m_inLoad;
        m_files.push_back(modelFile);
    }
    struct Leave {
        FakeSpeechEngine* engine;
        ~Leave() {
            std::lock_guard lock(engine->m_mutex);
            --engine->m_inLoad;
        }
    } leave{this};
    if (loadGate) loadGate->wait();
    if (onLoad) onLoad();
    return model;
}

int FakeSpeechEngine::loadCount() const {
    std::lock_guard lock(m_mutex);
    return m_loads;
}

std::vector<std::filesystem::path> FakeSpeechEngine::loadedFiles() const {
    std::lock_guard lock(m_mutex);
    return m_files;
}

bool FakeSpeechEngine::isLoading() const {
    std::lock_guard lock(m_mutex);
    return m_inLoad > 0;
}

} // namespace tovrin
