#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

#include "OrvelCore/Transcription/TranscriptionModel.hpp"

namespace tovrin {

// A ggml Whisper model file put where a finished download leaves it, for the tests that run the
// transcriber on the real engine: a real model file (the one TOVRIN_WHISPER_MODEL names) or a
// small model made in the test.
namespace InstalledModel {

// The catalogue model whose hub file this is; an English-only file that the catalogue does not
// name stands in for the English base model, any other for the small model.
TranscriptionModel catalogueModel(const std::filesystem::path& modelFile);

// Puts the file, hard-linked when it can be, with its manifest where a finished download of
// `model` would leave it below the data folder `dataHome` ($XDG_DATA_HOME).
void installFile(const std::filesystem::path& modelFile, const TranscriptionModel& model,
                 const std::filesystem::path& dataHome);

// The same for a model file made in the test.
void installBytes(std::span<const std::byte> bytes, const TranscriptionModel& model,
                  const std::filesystem::path& dataHome);

} // namespace InstalledModel
} // namespace tovrin
