#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Platform/LiveSpeechEngine.hpp"

namespace tovrin {

// A live speech engine that records what it is fed and delivers the results a test gives it.
class FakeLiveSpeechEngine final : public LiveSpeechEngine {
public:
    bool isAvailable() const override { return available; }
    std::optional<std::string> supportedLocale(const std::string& localeID) override;
    void installAssets(const std::string& locale) override;
    std::optional<AudioFormat> audioFormat(const std::string& locale) override;
    std::unique_ptr<LiveSpeechAnalysis> start(const std::string& locale, AudioFormat format,
                                              std::function<void(const LiveSpeechResult&)> onResult) override;

    // Delivers a result now, from the caller's thread, as the engine's thread would.
    void deliver(const LiveSpeechResult& result);
    std::vector<std::size_t> fedCounts() const;
    bool finished() const;
    bool cancelled() const;
    bool started() const;

    bool available = true;
    std::vector<std::string> locales{"en-US", "es-ES"};
    std::optional<AudioFormat> format = AudioFormat{16000, 1};
    // Results delivered when the input finishes.
    std::vector<LiveSpeechResult> resultsAtFinish;

private:
    class Analysis;
    mutable std::mutex m_mutex;
    std::function<void(const LiveSpeechResult&)> m_onResult;
    std::vector<std::size_t> m_fed;
    bool m_started = false;
    bool m_finished = false;
    bool m_cancelled = false;
};

} // namespace tovrin
