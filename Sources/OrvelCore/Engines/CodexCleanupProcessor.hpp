#pragma once

#include <functional>
#include <string>

#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Transcription/TranscriptProcessor.hpp"

namespace tovrin {

// The dictation transcript processor that passes the dictated text through the Codex
// clean-up when the settings' clean-up mode is "codex". It reads the "cleanup" section for
// every dictation, so a change applies to the next one, and it always gives a text back: the
// cleaned one, or the text as dictated.
class CodexCleanupProcessor final : public TranscriptProcessor {
public:
    CodexCleanupProcessor(SettingsStore& settings, EngineHost host);

    // The transcript with the cleaned text and its own timings, or as it came.
    void process(Transcript transcript, Completion<Transcript> completion) override;
    bool sendsTextOffDevice() const override { return true; }

    // On the main thread; the completion runs on the main queue, exactly once.
    void processText(std::string text, std::function<void(std::string)> completion);

    SettingsStore& settings;

private:
    CLIProcess::Owner m_tools; // clean-ups still running stop with the processor
    EngineHost m_host;
};

} // namespace tovrin
