#include "Support/FakeLiveSpeechEngine.hpp"

#include <algorithm>

namespace tovrin {

class FakeLiveSpeechEngine::Analysis final : public LiveSpeechAnalysis {
public:
    explicit Analysis(FakeLiveSpeechEngine& engine)
        : m_engine(engine) {}
    void feed(std::span<const float> samples) override {
        std::lock_guard lock(m_engine.m_mutex);
        m_engine.m_fed.push_back(samples.size());
    }
    void finish() override {
        for (const auto& result : m_engine.resultsAtFinish)
            m_engine.deliver(result);
        std::lock_guard lock(m_engine.m_mutex);
        m_engine.m_finished = true;
    }
    void cancel() override {
        std::lock_guard lock(m_engine.m_mutex);
        m_engine.m_cancelled = true;
    }

private:
    FakeLiveSpeechEngine& m_engine;
};

std::optional<std::string> FakeLiveSpeechEngine::supportedLocale(const std::string& localeID) {
    if (std::find(locales.begin(), locales.end(), localeID) == locales.end()) return std::nullopt;
    return localeID;
}

void FakeLiveSpeechEngine::installAssets(const std::string&) {}

std::optional<AudioFormat> FakeLiveSpeechEngine::audioFormat(const std::string&) {
    return format;
}

std::unique_ptr<LiveSpeechAnalysis> FakeLiveSpeechEngine::start(const std::string&, AudioFormat,
                                                                std::function<void(const LiveSpeechResult&)> onResult) {
    std::lock_guard lock(m_mutex);
    m_onResult = std::move(onResult);
    m_started = true;
    return std::make_unique<Analysis>(*this);
}

void FakeLiveSpeechEngine::deliver(const LiveSpeechResult& result) {
    std::function<void(const LiveSpeechResult&)> onResult;
    {
        std::lock_guard lock(m_mutex);
        onResult = m_onResult;
    }
    if (onResult) onResult(result);
}

std::vector<std::size_t> FakeLiveSpeechEngine::fedCounts() const {
    std::lock_guard lock(m_mutex);
    return m_fed;
}

bool FakeLiveSpeechEngine::finished() const {
    std::lock_guard lock(m_mutex);
    return m_finished;
}

bool FakeLiveSpeechEngine::cancelled() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool FakeLiveSpeechEngine::started() const {
    std::lock_guard lock(m_mutex);
    return m_started;
}

} // namespace tovrin
