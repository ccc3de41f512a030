#include "OrvelCore/Engines/CodexCleanupProcessor.hpp"

#include "OrvelCore/Engines/CodexCleanup.hpp"

namespace tovrin {

CodexCleanupProcessor::CodexCleanupProcessor(SettingsStore& settingsStore, EngineHost host)
    : settings(settingsStore)
    , m_host(std::move(host)) {
    m_host.owner = m_tools.claim();
}

void CodexCleanupProcessor::process(Transcript transcript, Completion<Transcript> completion) {
    std::string text = std::move(transcript.text);
    processText(std::move(text),
                [timings = transcript.timings, completion = std::move(completion)](std::string result) {
                    completion(Result<Transcript>::success(Transcript{.text = std::move(result), .timings = timings}));
                });
}

void CodexCleanupProcessor::processText(std::string text, std::function<void(std::string)> completion) {
    const CleanupSettings cleanup = settings.current().cleanup;
    switch (cleanup.mode) {
    case CleanupSettings::Mode::literal:
        m_host.queue.post([text = std::move(text), completion = std::move(completion)] { completion(text); });
        return;
    case CleanupSettings::Mode::codex: break;
    }
    std::string dictated = text;
    CodexCleanup::clean(m_host, std::move(text), cleanup.model, std::nullopt, std::nullopt,
                        [dictated = std::move(dictated), completion = std::move(completion)](
                            std::optional<std::string> cleaned) { completion(cleaned ? *cleaned : dictated); });
}

} // namespace tovrin
