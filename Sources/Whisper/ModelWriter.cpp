#include "Whisper/ModelWriter.hpp"

#include "Whisper/LogMel.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tovrin::whisper {

namespace {

void appendBytes(std::vector<std::byte>& out, const void* bytes, std::size_t size) {
    if (size == 0) return;
    const std::size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, bytes, size);
}

template <class T>
void append(std::vector<std::byte>& out, const T& value) {
    appendBytes(out, &value, sizeof value);
}

void appendHalf(std::vector<std::byte>& out, float value) {
    append(out, floatToHalf(value));
}

} // namespace

std::vector<std::byte> encodeElements(TensorType type, std::span<const float> values, int columns) {
    if (columns <= 0 || columns % blockElements(type) != 0 || values.size() % static_cast<std::size_t>(columns) != 0) {
        throw std::invalid_argument("rows of " + std::to_string(columns) + " elements cannot be stored as " +
                                    std::string(tensorTypeName(type)));
    }
    std::vector<std::byte> out;
    switch (type) {
    case TensorType::f32:
        out.resize(values.size() * sizeof(float));
        std::memcpy(out.data(), values.data(), out.size());
        return out;
    case TensorType::f16:
        for (float value : values)
            appendHalf(out, value);
        return out;
    case TensorType::q8_0:
        for (std::size_t start = 0; start + 32 <= values.size(); start += 32) {
            float largest = 0.0f;
            for (std::size_t i = 0; i < 32; ++i)
                largest = std::max(largest, std::fabs(values[start + i]));
            const float scale = largest / 127.0f;
            const float inverse = scale > 0.0f ? 1.0f / scale : 0.0f;
            appendHalf(out, scale);
            for (std::size_t i = 0; i < 32; ++i) {
                const auto q =
                    static_cast<std::int8_t>(std::clamp(std::lround(values[start + i] * inverse), -128L, 127L));
                append(out, q);
            }
        }
        return out;
    case TensorType::q5_0:
        for (std::size_t start = 0; start + 32 <= values.size(); start += 32) {
            float largest = 0.0f;
            for (std::size_t i = 0; i < 32; ++i) {
                if (std::fabs(values[start + i]) > std::fabs(largest)) largest = values[start + i];
            }
            const float scale = largest / -16.0f;
            const float inverse = scale != 0.0f ? 1.0f / scale : 0.0f;
            int q[32];
            for (int i = 0; i < 32; ++i)
                q[i] = std::min(31, static_cast<int>(values[start + static_cast<std::size_t>(i)] * inverse + 16.5f));
            std::uint32_t high = 0;
            for (int i = 0; i < 32; ++i)
                high |= static_cast<std::uint32_t>((q[i] >> 4) & 1) << i;
            appendHalf(out, scale);
            append(out, high);
            for (int i = 0; i < 16; ++i)
                append(out, static_cast<std::uint8_t>((q[i] & 0x0f) | ((q[i + 16] & 0x0f) << 4)));
        }
        return out;
    }
    return out;
}

ModelDescription describeModel(const HyperParameters& h, TensorType matrixType,
                               const std::function<float(const std::string& name, std::size_t index)>& value) {
    ModelDescription model;
    model.hyperParameters = h;
    model.hyperParameters.fileType = matrixType == TensorType::f32    ? 0
                                     : matrixType == TensorType::f16  ? 1
                                     : matrixType == TensorType::q8_0 ? 7
                                                                      : 8;
    model.melFilters = slaneyMelFilters(h.melBins);
    model.vocabulary = syntheticVocabulary(h.vocabularySize > 51864 ? 50257 : 50256);
    const TensorType convolutionType = matrixType == TensorType::f32 ? TensorType::f32 : TensorType::f16;
    enum class Role { vector, matrix, convolution };
    auto add = [&](const std::string& name, std::vector<std::int64_t> torchShape, Role role) {
        std::size_t count = 1;
        for (std::int64_t size : torchShape)
            count *= static_cast<std::size_t>(size);
        std::vector<float> values(count);
        for (std::size_t i = 0; i < count; ++i)
            values[i] = value(name, i);
        ModelTensor tensor;
        tensor.name = name;
        tensor.shape.assign(torchShape.rbegin(), torchShape.rend());
        tensor.type = role == Role::matrix ? matrixType : role == Role::convolution ? convolutionType : TensorType::f32;
        tensor.data = encodeElements(tensor.type, values, static_cast<int>(tensor.shape[0]));
        model.tensors.push_back(std::move(tensor));
    };
    const std::int64_t a = h.audioState;
    const std::int64_t t = h.textState;
    add("encoder.positional_embedding", {h.audioContext, a}, Role::vector);
    add("encoder.conv1.weight", {a, h.melBins, 3}, Role::convolution);
    add("encoder.conv1.bias", {a, 1}, Role::vector);
    add("encoder.conv2.weight", {a, a, 3}, Role::convolution);
    add("encoder.conv2.bias", {a, 1}, Role::vector);
    for (int i = 0; i < h.audioLayers; ++i) {
        const std::string p = "encoder.blocks." + std::to_string(i) + ".";
        add(p + "attn_ln.weight", {a}, Role::vector);
        add(p + "attn_ln.bias", {a}, Role::vector);
        add(p + "attn.query.weight", {a, a}, Role::matrix);
        add(p + "attn.query.bias", {a}, Role::vector);
        add(p + "attn.key.weight", {a, a}, Role::matrix);
        add(p + "attn.value.weight", {a, a}, Role::matrix);
        add(p + "attn.value.bias", {a}, Role::vector);
        add(p + "attn.out.weight", {a, a}, Role::matrix);
        add(p + "attn.out.bias", {a}, Role::vector);
        add(p + "mlp_ln.weight", {a}, Role::vector);
        add(p + "mlp_ln.bias", {a}, Role::vector);
        add(p + "mlp.0.weight", {4 * a, a}, Role::matrix);
        add(p + "mlp.0.bias", {4 * a}, Role::vector);
        add(p + "mlp.2.weight", {a, 4 * a}, Role::matrix);
        add(p + "mlp.2.bias", {a}, Role::vector);
    }
    add("encoder.ln_post.weight", {a}, Role::vector);
    add("encoder.ln_post.bias", {a}, Role::vector);
    add("decoder.token_embedding.weight", {h.vocabularySize, t}, Role::matrix);
    add("decoder.positional_embedding", {h.textContext, t}, Role::vector);
    for (int i = 0; i < h.textLayers; ++i) {
        const std::string p = "decoder.blocks." + std::to_string(i) + ".";
        for (const char* part : {"attn", "cross_attn"}) {
            const std::string q = p + part;
            add(q + "_ln.weight", {t}, Role::vector);
            add(q + "_ln.bias", {t}, Role::vector);
            add(q + ".query.weight", {t, t}, Role::matrix);
            add(q + ".query.bias", {t}, Role::vector);
            add(q + ".key.weight", {t, t}, Role::matrix);
            add(q + ".value.weight", {t, t}, Role::matrix);
            add(q + ".value.bias", {t}, Role::vector);
            add(q + ".out.weight", {t, t}, Role::matrix);
            add(q + ".out.bias", {t}, Role::vector);
        }
        add(p + "mlp_ln.weight", {t}, Role::vector);
        add(p + "mlp_ln.bias", {t}, Role::vector);
        add(p + "mlp.0.weight", {4 * t, t}, Role::matrix);
        add(p + "mlp.0.bias", {4 * t}, Role::vector);
        add(p + "mlp.2.weight", {t, 4 * t}, Role::matrix);
        add(p + "mlp.2.bias", {t}, Role::vector);
    }
    add("decoder.ln.weight", {t}, Role::vector);
    add("decoder.ln.bias", {t}, Role::vector);
    return model;
}

std::vector<std::string> syntheticVocabulary(int count) {
    std::vector<std::string> words;
    for (int byte = 0; byte < 256; ++byte)
        words.emplace_back(1, static_cast<char>(byte));
    for (char a = 'a'; a <= 'z'; ++a)
        words.push_back(std::string(" ") + a);
    for (char a = 'a'; a <= 'z'; ++a) {
        for (char b = 'a'; b <= 'z'; ++b)
            words.push_back(std::string() + a + b);
    }
    for (char a = 'a'; a <= 'z'; ++a) {
        for (char b = 'a'; b <= 'z'; ++b)
            words.push_back(std::string(" ") + a + b);
    }
    for (char a = 'a'; a <= 'z'; ++a) {
        for (char b = 'a'; b <= 'z'; ++b) {
            for (char c = 'a'; c <= 'z'; ++c)
                words.push_back(std::string(" ") + a + b + c);
        }
    }
    for (int index = 0; static_cast<int>(words.size()) < count; ++index)
        words.push_back("\x01\x02" + std::to_string(index));
    words.resize(static_cast<std::size_t>(count));
    return words;
}

std::vector<float> slaneyMelFilters(int bins) {
    auto hzToMel = [](double f) {
        return f >= 1000.0 ? 15.0 + std::log(f / 1000.0) / (std::log(6.4) / 27.0) : f / (200.0 / 3.0);
    };
    auto melToHz = [](double m) {
        return m >= 15.0 ? 1000.0 * std::exp((std::log(6.4) / 27.0) * (m - 15.0)) : m * (200.0 / 3.0);
    };
    std::vector<double> points(static_cast<std::size_t>(bins) + 2);
    const double top = hzToMel(8000.0);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = melToHz(top * static_cast<double>(i) / static_cast<double>(bins + 1));
    std::vector<float> filters(static_cast<std::size_t>(bins) * frequencyBins);
    for (int bin = 0; bin < bins; ++bin) {
        const double low = points[static_cast<std::size_t>(bin)];
        const double center = points[static_cast<std::size_t>(bin) + 1];
        const double high = points[static_cast<std::size_t>(bin) + 2];
        const double norm = 2.0 / (high - low);
        for (int k = 0; k < frequencyBins; ++k) {
            const double f = 8000.0 * k / (frequencyBins - 1);
            const double weight = std::max(0.0, std::min((f - low) / (center - low), (high - f) / (high - center)));
            filters[static_cast<std::size_t>(bin) * frequencyBins + k] = static_cast<float>(weight * norm);
        }
    }
    return filters;
}

std::vector<std::byte> writeModelFile(const ModelDescription& d) {
    std::vector<std::byte> out;
    append(out, std::uint32_t{0x67676d6c});
    const HyperParameters& h = d.hyperParameters;
    for (std::int32_t field : {h.vocabularySize, h.audioContext, h.audioState, h.audioHeads, h.audioLayers,
                               h.textContext, h.textState, h.textHeads, h.textLayers, h.melBins, h.fileType}) {
        append(out, field);
    }
    append(out, static_cast<std::int32_t>(h.melBins));
    append(out, static_cast<std::int32_t>(frequencyBins));
    for (float value : d.melFilters)
        append(out, value);
    append(out, static_cast<std::int32_t>(d.vocabulary.size()));
    for (const std::string& word : d.vocabulary) {
        append(out, static_cast<std::uint32_t>(word.size()));
        appendBytes(out, word.data(), word.size());
    }
    for (const ModelTensor& tensor : d.tensors) {
        append(out, static_cast<std::int32_t>(tensor.shape.size()));
        append(out, static_cast<std::int32_t>(tensor.name.size()));
        append(out, static_cast<std::int32_t>(tensor.type));
        for (std::int64_t size : tensor.shape)
            append(out, static_cast<std::int32_t>(size));
        appendBytes(out, tensor.name.data(), tensor.name.size());
        appendBytes(out, tensor.data.data(), tensor.data.size());
    }
    return out;
}

} // namespace tovrin::whisper
