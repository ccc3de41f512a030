#pragma once

#include "OrvelCore/Platform/SpeechEngine.hpp"

namespace tovrin {

// The speech engine seam over the on-device Whisper engine (Sources/Whisper): a load reads a
// ggml model file and makes the decoder that the transcriber's gate hands to one decode at a
// time.
class WhisperSpeechEngine final : public SpeechEngine {
public:
    // Throws the engine's ModelFileError for a file it cannot use.
    std::shared_ptr<SpeechModel> load(const std::filesystem::path& modelFile, const LoadOptions& options) override;
};

} // namespace tovrin
