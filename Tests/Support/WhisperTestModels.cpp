#include "Support/WhisperTestModels.hpp"

#include <cmath>
#include <mutex>
#include <numbers>

namespace tovrin::whisper::test {

HyperParameters tinyShape(int vocabularySize) {
    return HyperParameters{.vocabularySize = vocabularySize,
                           .audioContext = 1500,
                           .audioState = 32,
                           .audioHeads = 2,
                           .audioLayers = 1,
                           .textContext = 448,
                           .textState = 32,
                           .textHeads = 2,
                           .textLayers = 1,
                           .melBins = 80,
                           .fileType = 0};
}

HyperParameters baseEnglishShape() {
    return HyperParameters{.vocabularySize = 51864,
                           .audioContext = 1500,
                           .audioState = 512,
                           .audioHeads = 8,
                           .audioLayers = 6,
                           .textContext = 448,
                           .textState = 512,
                           .textHeads = 8,
                           .textLayers = 6,
                           .melBins = 80,
                           .fileType = 1};
}

ModelDescription tinyModel(TensorType type, int vocabularySize) {
    static std::mutex lock;
    static std::map<std::pair<TensorType, int>, ModelDescription> made;
    const std::scoped_lock guard(lock);
    auto found = made.find({type, vocabularySize});
    if (found != made.end()) return found->second;
    std::string lastName;
    std::size_t nameHash = 0;
    ModelDescription description =
        describeModel(tinyShape(vocabularySize), type, [&](const std::string& name, std::size_t index) {
            if (name != lastName) {
                lastName = name;
                nameHash = std::hash<std::string>{}(name);
            }
            const std::size_t hash = nameHash ^ (index * 2654435761u);
            return static_cast<float>(hash % 2001) / 2000.0f * 0.2f - 0.1f;
        });
    return made.emplace(std::pair{type, vocabularySize}, std::move(description)).first->second;
}

ModelDescription constantLogitsDescription(const std::map<Token, float>& logits, int vocabularySize, float background) {
    const HyperParameters h = tinyShape(vocabularySize);
    const std::size_t state = static_cast<std::size_t>(h.textState);
    return describeModel(h, TensorType::f32, [&](const std::string& name, std::size_t index) {
        if (name == "decoder.ln.bias") return index < 2 ? 1.0f : 0.0f;
        if (name != "decoder.token_embedding.weight") return 0.0f;
        const Token token = static_cast<Token>(index / state);
        const std::size_t channel = index % state;
        const auto designated = logits.find(token);
        if (channel == 0) return designated != logits.end() ? designated->second : 0.0f;
        if (channel == 1) return designated != logits.end() ? 0.0f : background;
        return 0.0f;
    });
}

std::shared_ptr<const Model> constantLogitsModel(const std::map<Token, float>& logits, int vocabularySize,
                                                 float background) {
    const std::vector<std::byte> bytes = writeModelFile(constantLogitsDescription(logits, vocabularySize, background));
    return Model::fromBytes(bytes, "constant-logits model");
}

std::vector<float> toneSamples(double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * sampleRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        samples[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 220.0 * t) *
                                        (0.6 + 0.4 * std::sin(2 * std::numbers::pi * t)));
    }
    return samples;
}

} // namespace tovrin::whisper::test
