#pragma once

#include <stdexcept>

#include "OrvelCore/Platform/LiveSpeechEngine.hpp"

namespace tovrin {

// This platform has no on-device streaming speech recogniser: live transcription uses Whisper
// windows instead.
class UnavailableLiveSpeechEngine final : public LiveSpeechEngine {
public:
    bool isAvailable() const override { return false; }
    std::optional<std::string> supportedLocale(const std::string&) override { return std::nullopt; }
    void installAssets(const std::string&) override { throw std::runtime_error("no speech engine on this system"); }
    std::optional<AudioFormat> audioFormat(const std::string&) override { return std::nullopt; }
    std::unique_ptr<LiveSpeechAnalysis> start(const std::string&, AudioFormat,
                                              std::function<void(const LiveSpeechResult&)>) override {
        throw std::runtime_error("no speech engine on this system");
    }
};

} // namespace tovrin
