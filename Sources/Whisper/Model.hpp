#pragma once

// A Whisper model loaded from the single-file ggml format. A Model is immutable once loaded:
// share it (std::shared_ptr<const Model>) between as many Decoders and threads as needed.

#include "Whisper/ModelWeights.hpp"
#include "Whisper/Tokenizer.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tovrin::whisper {

// The header of the file, in its order.
struct HyperParameters {
    std::int32_t vocabularySize = 0;
    std::int32_t audioContext = 0; // 1500 encoder positions for a 30-second window
    std::int32_t audioState = 0;
    std::int32_t audioHeads = 0;
    std::int32_t audioLayers = 0;
    std::int32_t textContext = 0; // 448 tokens
    std::int32_t textState = 0;
    std::int32_t textHeads = 0;
    std::int32_t textLayers = 0;
    std::int32_t melBins = 0;  // 80, or 128 for large-v3 shapes
    std::int32_t fileType = 0; // the converter's weight type, informational
};

class Model {
public:
    // Reads a model file. Throws ModelFileError when the file cannot be read or is not a
    // complete, consistent Whisper model; nothing past the end of the file is ever read.
    static std::shared_ptr<const Model> load(const std::filesystem::path& path);
    // The same from bytes in memory; `name` stands for the file in error messages.
    static std::shared_ptr<const Model> fromBytes(std::span<const std::byte> bytes,
                                                  const std::string& name = "(memory)");

    const HyperParameters& hyperParameters() const { return m_hyperParameters; }
    const Tokenizer& tokenizer() const { return *m_tokenizer; }
    bool isMultilingual() const { return m_tokenizer->isMultilingual(); }
    // The filter bank: melBins rows of 201 weights.
    std::span<const float> melFilters() const { return m_melFilters; }
    const ModelWeights& weights() const { return m_weights; }
    // The element type of most weight matrices (what a converter calls the model's type).
    TensorType weightType() const { return m_weightType; }
    // Bytes of all weights as held in memory.
    std::size_t weightBytes() const { return m_weightBytes; }

    // Internal: use load or fromBytes.
    struct Parts;
    explicit Model(Parts&& parts);

private:
    HyperParameters m_hyperParameters;
    std::vector<float> m_melFilters;
    std::unique_ptr<Tokenizer> m_tokenizer;
    ModelWeights m_weights;
    TensorType m_weightType = TensorType::f32;
    std::size_t m_weightBytes = 0;
};

struct Model::Parts {
    HyperParameters hyperParameters;
    std::vector<float> melFilters;
    std::unique_ptr<Tokenizer> tokenizer;
    ModelWeights weights;
    TensorType weightType = TensorType::f32;
    std::size_t weightBytes = 0;
};

} // namespace tovrin::whisper
