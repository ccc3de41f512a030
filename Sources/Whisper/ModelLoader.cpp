// Reading the single-file ggml Whisper format:
//
//   u32 magic 0x67676d6c ("ggml")
//   i32 × 11 hyper-parameters (HyperParameters, in order)
//   i32 mel bins, i32 201, then bins × 201 f32: the filter bank
//   i32 token count, then per token: u32 length, bytes
//   tensors to the end of the file: i32 dimension count, i32 name length, i32 element type,
//   i32 × dimensions sizes (the fastest-varying first), the name, then the elements
//
// Every count and size is checked against the hyper-parameters and against what is left of the
// input before it is used; the input is never read past its end.

#include "Whisper/LogMel.hpp"
#include "Whisper/Model.hpp"
#include "Whisper/ModelFileError.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>

namespace tovrin::whisper {

namespace {

constexpr std::uint32_t ggmlMagic = 0x67676d6c;
constexpr std::uint32_t longestToken = 1024;
constexpr int longestTensorName = 256;

using Error = ModelFileError::Case;

// Where the bytes come from: a file or memory. Callers never ask for more than remaining().
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t remaining() const = 0;
    virtual void readRaw(void* out, std::size_t size) = 0;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(std::span<const std::byte> bytes)
        : m_bytes(bytes) {}
    std::uint64_t remaining() const override { return m_bytes.size() - m_position; }
    void readRaw(void* out, std::size_t size) override {
        std::memcpy(out, m_bytes.data() + m_position, size);
        m_position += size;
    }

private:
    std::span<const std::byte> m_bytes;
    std::size_t m_position = 0;
};

class FileSource final : public Source {
public:
    FileSource(const std::filesystem::path& path, const std::string& name)
        : m_name(name) {
        // Opened without waiting and checked on the descriptor: a named pipe would hold the
        // load for good.
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) throw ModelFileError(Error::cannotOpen, name, "the file cannot be opened");
        struct stat status {};
        if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(descriptor);
            throw ModelFileError(Error::cannotOpen, name, "not a regular file");
        }
        m_file = ::fdopen(descriptor, "rb");
        if (m_file == nullptr) {
            ::close(descriptor);
            throw ModelFileError(Error::cannotOpen, name, "the file cannot be opened");
        }
        std::error_code error;
        m_size = std::filesystem::file_size(path, error);
        if (error) {
            std::fclose(m_file);
            throw ModelFileError(Error::cannotOpen, name, "the file's size cannot be read");
        }
    }
    ~FileSource() override { std::fclose(m_file); }
    std::uint64_t remaining() const override { return m_size - m_position; }
    void readRaw(void* out, std::size_t size) override {
        if (std::fread(out, 1, size, m_file) != size) {
            throw ModelFileError(Error::cannotOpen, m_name, "reading the file failed");
        }
        m_position += size;
    }

private:
    std::FILE* m_file = nullptr;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
    std::string m_name;
};

std::string shapeText(std::span<const std::int64_t> shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i)
        text += (i ? ", " : "") + std::to_string(shape[i]);
    return text + "]";
}

enum class Kind { matrix, floats };

struct Slot {
    std::vector<std::int64_t> shape; // sizes as the file lists them, fastest first
    Kind kind;
    Matrix* matrix = nullptr;
    std::vector<float>* floats = nullptr;
    bool alsoFlat = false; // a [1, n] bias may also come as [n]
    bool seen = false;
};

// Per-layer tensors that are stacked after loading.
struct Staging {
    Matrix query, key, value, crossKey, crossValue;
    std::vector<float> queryBias, valueBias, crossValueBias;
};

class Loader {
public:
    Loader(Source& source, std::string name)
        : m_source(source)
        , m_name(std::move(name)) {}

    Model::Parts load();

private:
    [[noreturn]] void fail(Error error, const std::string& detail) const {
        throw ModelFileError(error, m_name, detail);
    }

    void read(void* out, std::size_t size, const std::string& what) {
        if (size > m_source.remaining()) {
            fail(Error::truncated, "the file ends inside " + what + " (needs " + std::to_string(size) + " bytes, " +
                                       std::to_string(m_source.remaining()) + " left)");
        }
        m_source.readRaw(out, size);
    }
    std::int32_t readInt(const std::string& what) {
        std::int32_t value;
        read(&value, sizeof value, what);
        return value;
    }

    void readHyperParameters(HyperParameters& h);
    void checkHyperParameters(const HyperParameters& h) const;
    std::vector<float> readMelFilters(const HyperParameters& h);
    std::unique_ptr<Tokenizer> readVocabulary(const HyperParameters& h);
    void planTensors(const HyperParameters& h, ModelWeights& weights);
    void readTensors();
    void assemble(const HyperParameters& h, ModelWeights& weights);

    void addMatrix(const std::string& name, std::vector<std::int64_t> shape, Matrix* target) {
        m_order.push_back(name);
        m_slots[name] = Slot{std::move(shape), Kind::matrix, target, nullptr};
    }
    void addFloats(const std::string& name, std::vector<std::int64_t> shape, std::vector<float>* target,
                   bool alsoFlat = false) {
        m_order.push_back(name);
        Slot slot{std::move(shape), Kind::floats, nullptr, target};
        slot.alsoFlat = alsoFlat;
        m_slots[name] = std::move(slot);
    }

    Source& m_source;
    std::string m_name;
    std::map<std::string, Slot> m_slots;
    std::vector<std::string> m_order;
    std::vector<Staging> m_encoderStaging;
    std::vector<Staging> m_decoderStaging;
    std::vector<float> m_conv1Raw, m_conv2Raw;
    std::map<TensorType, std::size_t> m_matrixElements;
    std::size_t m_weightBytes = 0;
};

void Loader::readHyperParameters(HyperParameters& h) {
    std::int32_t* fields[] = {&h.vocabularySize, &h.audioContext, &h.audioState, &h.audioHeads,
                              &h.audioLayers,    &h.textContext,  &h.textState,  &h.textHeads,
                              &h.textLayers,     &h.melBins,      &h.fileType};
    for (std::int32_t* field : fields)
        *field = readInt("the hyper-parameters");
}

void Loader::checkHyperParameters(const HyperParameters& h) const {
    auto require = [&](bool condition, const std::string& text) {
        if (!condition) fail(Error::badHyperParameters, text);
    };
    require(h.vocabularySize >= 51864 && h.vocabularySize <= 51866, "the vocabulary size is " +
                                                                        std::to_string(h.vocabularySize) +
                                                                        "; Whisper models have 51864 to 51866 tokens");
    require(h.audioContext == 1500,
            "the audio context is " + std::to_string(h.audioContext) + "; a 30-second window needs 1500");
    auto checkStack = [&](const char* part, int state, int heads, int layers) {
        const std::string name = part;
        require(state > 0 && state <= 16384, name + " width is " + std::to_string(state) + ", outside 1 to 16384");
        require(heads > 0 && heads <= state && state % heads == 0, name + " has " + std::to_string(heads) +
                                                                       " heads, which do not divide its width " +
                                                                       std::to_string(state));
        require(layers > 0 && layers <= 256, name + " has " + std::to_string(layers) + " layers, outside 1 to 256");
    };
    checkStack("the audio encoder", h.audioState, h.audioHeads, h.audioLayers);
    checkStack("the text decoder", h.textState, h.textHeads, h.textLayers);
    require(h.audioState == h.textState, "the audio width " + std::to_string(h.audioState) +
                                             " differs from the text width " + std::to_string(h.textState) +
                                             ", which cross-attention needs equal");
    require(h.textContext >= 16 && h.textContext <= 4096,
            "the text context is " + std::to_string(h.textContext) + ", outside 16 to 4096");
    require(h.melBins > 0 && h.melBins <= 512,
            "the mel bin count is " + std::to_string(h.melBins) + ", outside 1 to 512");
}

std::vector<float> Loader::readMelFilters(const HyperParameters& h) {
    const std::int32_t bins = readInt("the mel filter header");
    const std::int32_t width = readInt("the mel filter header");
    if (bins != h.melBins || width != frequencyBins) {
        fail(Error::badMelFilters, "the filter bank is " + std::to_string(bins) + " × " + std::to_string(width) +
                                       " where the model needs " + std::to_string(h.melBins) + " × 201");
    }
    std::vector<float> filters(static_cast<std::size_t>(bins) * width);
    read(filters.data(), filters.size() * sizeof(float), "the mel filter bank");
    return filters;
}

std::unique_ptr<Tokenizer> Loader::readVocabulary(const HyperParameters& h) {
    const std::int32_t count = readInt("the vocabulary header");
    if (count < 0 || count > h.vocabularySize) {
        // The file stores the count unsigned: a huge one reads as negative here.
        fail(Error::badVocabulary, "the vocabulary lists " + std::to_string(static_cast<std::uint32_t>(count)) +
                                       " tokens, more than the model's " + std::to_string(h.vocabularySize));
    }
    std::vector<std::string> words(static_cast<std::size_t>(count));
    for (std::int32_t id = 0; id < count; ++id) {
        std::uint32_t length;
        read(&length, sizeof length, "the vocabulary");
        if (length > longestToken) {
            fail(Error::badVocabulary, "token " + std::to_string(id) + " is " + std::to_string(length) +
                                           " bytes long, more than " + std::to_string(longestToken));
        }
        words[static_cast<std::size_t>(id)].resize(length);
        read(words[static_cast<std::size_t>(id)].data(), length, "the vocabulary");
    }
    try {
        return std::make_unique<Tokenizer>(std::move(words), h.vocabularySize);
    } catch (const std::invalid_argument& error) {
        fail(Error::badVocabulary, error.what());
    }
}

void Loader::planTensors(const HyperParameters& h, ModelWeights& w) {
    const std::int64_t a = h.audioState;
    const std::int64_t t = h.textState;
    addFloats("encoder.positional_embedding", {a, h.audioContext}, &w.audioPositions);
    addFloats("encoder.conv1.weight", {3, h.melBins, a}, &m_conv1Raw);
    addFloats("encoder.conv1.bias", {1, a}, &w.conv1.bias, true);
    addFloats("encoder.conv2.weight", {3, a, a}, &m_conv2Raw);
    addFloats("encoder.conv2.bias", {1, a}, &w.conv2.bias, true);
    addFloats("encoder.ln_post.weight", {a}, &w.encoderNorm.gain);
    addFloats("encoder.ln_post.bias", {a}, &w.encoderNorm.bias);
    w.encoderLayers.resize(static_cast<std::size_t>(h.audioLayers));
    m_encoderStaging.resize(static_cast<std::size_t>(h.audioLayers));
    for (int i = 0; i < h.audioLayers; ++i) {
        const std::string p = "encoder.blocks." + std::to_string(i) + ".";
        EncoderLayer& layer = w.encoderLayers[static_cast<std::size_t>(i)];
        Staging& s = m_encoderStaging[static_cast<std::size_t>(i)];
        addFloats(p + "mlp_ln.weight", {a}, &layer.mlpNorm.gain);
        addFloats(p + "mlp_ln.bias", {a}, &layer.mlpNorm.bias);
        addMatrix(p + "mlp.0.weight", {a, 4 * a}, &layer.mlpUp.weights);
        addFloats(p + "mlp.0.bias", {4 * a}, &layer.mlpUp.bias);
        addMatrix(p + "mlp.2.weight", {4 * a, a}, &layer.mlpDown.weights);
        addFloats(p + "mlp.2.bias", {a}, &layer.mlpDown.bias);
        addFloats(p + "attn_ln.weight", {a}, &layer.attentionNorm.gain);
        addFloats(p + "attn_ln.bias", {a}, &layer.attentionNorm.bias);
        addMatrix(p + "attn.query.weight", {a, a}, &s.query);
        addFloats(p + "attn.query.bias", {a}, &s.queryBias);
        addMatrix(p + "attn.key.weight", {a, a}, &s.key);
        addMatrix(p + "attn.value.weight", {a, a}, &s.value);
        addFloats(p + "attn.value.bias", {a}, &s.valueBias);
        addMatrix(p + "attn.out.weight", {a, a}, &layer.attentionOut.weights);
        addFloats(p + "attn.out.bias", {a}, &layer.attentionOut.bias);
    }
    addFloats("decoder.positional_embedding", {t, h.textContext}, &w.textPositions);
    addMatrix("decoder.token_embedding.weight", {t, h.vocabularySize}, &w.tokenEmbedding);
    addFloats("decoder.ln.weight", {t}, &w.decoderNorm.gain);
    addFloats("decoder.ln.bias", {t}, &w.decoderNorm.bias);
    w.decoderLayers.resize(static_cast<std::size_t>(h.textLayers));
    m_decoderStaging.resize(static_cast<std::size_t>(h.textLayers));
    for (int i = 0; i < h.textLayers; ++i) {
        const std::string p = "decoder.blocks." + std::to_string(i) + ".";
        DecoderLayer& layer = w.decoderLayers[static_cast<std::size_t>(i)];
        Staging& s = m_decoderStaging[static_cast<std::size_t>(i)];
        addFloats(p + "mlp_ln.weight", {t}, &layer.mlpNorm.gain);
        addFloats(p + "mlp_ln.bias", {t}, &layer.mlpNorm.bias);
        addMatrix(p + "mlp.0.weight", {t, 4 * t}, &layer.mlpUp.weights);
        addFloats(p + "mlp.0.bias", {4 * t}, &layer.mlpUp.bias);
        addMatrix(p + "mlp.2.weight", {4 * t, t}, &layer.mlpDown.weights);
        addFloats(p + "mlp.2.bias", {t}, &layer.mlpDown.bias);
        addFloats(p + "attn_ln.weight", {t}, &layer.attentionNorm.gain);
        addFloats(p + "attn_ln.bias", {t}, &layer.attentionNorm.bias);
        addMatrix(p + "attn.query.weight", {t, t}, &s.query);
        addFloats(p + "attn.query.bias", {t}, &s.queryBias);
        addMatrix(p + "attn.key.weight", {t, t}, &s.key);
        addMatrix(p + "attn.value.weight", {t, t}, &s.value);
        addFloats(p + "attn.value.bias", {t}, &s.valueBias);
        addMatrix(p + "attn.out.weight", {t, t}, &layer.attentionOut.weights);
        addFloats(p + "attn.out.bias", {t}, &layer.attentionOut.bias);
        addFloats(p + "cross_attn_ln.weight", {t}, &layer.crossNorm.gain);
        addFloats(p + "cross_attn_ln.bias", {t}, &layer.crossNorm.bias);
        addMatrix(p + "cross_attn.query.weight", {t, t}, &layer.crossQuery.weights);
        addFloats(p + "cross_attn.query.bias", {t}, &layer.crossQuery.bias);
        addMatrix(p + "cross_attn.key.weight", {t, t}, &s.crossKey);
        addMatrix(p + "cross_attn.value.weight", {t, t}, &s.crossValue);
        addFloats(p + "cross_attn.value.bias", {t}, &s.crossValueBias);
        addMatrix(p + "cross_attn.out.weight", {t, t}, &layer.crossOut.weights);
        addFloats(p + "cross_attn.out.bias", {t}, &layer.crossOut.bias);
    }
}

void Loader::readTensors() {
    while (m_source.remaining() > 0) {
        const std::int32_t dimensions = readInt("a tensor header");
        const std::int32_t nameLength = readInt("a tensor header");
        const std::int32_t typeNumber = readInt("a tensor header");
        if (dimensions < 1 || dimensions > 4) {
            fail(Error::badTensorHeader, "a tensor has " + std::to_string(dimensions) + " dimensions, outside 1 to 4");
        }
        if (nameLength < 1 || nameLength > longestTensorName) {
            fail(Error::badTensorHeader, "a tensor name is " + std::to_string(nameLength) +
                                             " bytes long, outside 1 to " + std::to_string(longestTensorName));
        }
        std::vector<std::int64_t> shape(static_cast<std::size_t>(dimensions));
        for (std::int64_t& size : shape)
            size = readInt("a tensor header");
        std::string name(static_cast<std::size_t>(nameLength), '\0');
        read(name.data(), name.size(), "a tensor name");

        auto found = m_slots.find(name);
        if (found == m_slots.end()) fail(Error::unknownTensor, "tensor '" + name + "' is not part of a Whisper model");
        Slot& slot = found->second;
        if (slot.seen) fail(Error::duplicateTensor, "tensor '" + name + "' appears twice");
        const bool flatBias = slot.alsoFlat && shape.size() == 1 && shape[0] == slot.shape[1];
        if (shape != slot.shape && !flatBias) {
            fail(Error::wrongShape, "tensor '" + name + "' has shape " + shapeText(shape) +
                                        " where the hyper-parameters give " + shapeText(slot.shape));
        }
        const TensorType* type = tensorTypeFromFile(typeNumber);
        if (type == nullptr) {
            fail(Error::unsupportedTensorType, "tensor '" + name + "' is stored as " +
                                                   tensorTypeNameOfFile(typeNumber) +
                                                   ", which this engine does not read (it reads f32, f16, q8_0 "
                                                   "and q5_0)");
        }
        const std::int64_t columns = shape[0];
        std::int64_t rows = 1;
        for (std::size_t i = 1; i < shape.size(); ++i)
            rows *= shape[i];
        if (columns % blockElements(*type) != 0) {
            fail(Error::badTensorHeader, "tensor '" + name + "' has rows of " + std::to_string(columns) +
                                             " elements, not whole blocks of " + std::to_string(blockElements(*type)) +
                                             " for " + std::string(tensorTypeName(*type)));
        }
        const std::size_t rowSize = rowBytes(*type, columns);
        const std::size_t bytes = rowSize * static_cast<std::size_t>(rows);
        if (bytes > m_source.remaining()) {
            fail(Error::truncated, "the file ends inside tensor '" + name + "' (needs " + std::to_string(bytes) +
                                       " bytes, " + std::to_string(m_source.remaining()) + " left)");
        }
        if (slot.kind == Kind::matrix) {
            Matrix matrix(*type, static_cast<int>(rows), static_cast<int>(columns));
            read(matrix.data(), bytes, "tensor '" + name + "'");
            m_matrixElements[*type] += static_cast<std::size_t>(rows * columns);
            m_weightBytes += bytes;
            *slot.matrix = std::move(matrix);
        } else {
            AlignedBytes raw(bytes);
            read(raw.data(), bytes, "tensor '" + name + "'");
            std::vector<float>& out = *slot.floats;
            out.resize(static_cast<std::size_t>(rows * columns));
            for (std::int64_t row = 0; row < rows; ++row) {
                rowToFloat(*type, raw.data() + rowSize * static_cast<std::size_t>(row), static_cast<int>(columns),
                           out.data() + static_cast<std::size_t>(row * columns));
            }
            m_weightBytes += out.size() * sizeof(float);
        }
        slot.seen = true;
    }
    std::size_t missing = 0;
    std::string first;
    for (const std::string& name : m_order) {
        if (m_slots[name].seen) continue;
        if (missing++ == 0) first = name;
    }
    if (missing > 0) {
        fail(Error::missingTensor, "the file ends without tensor '" + first + "'" +
                                       (missing > 1 ? " and " + std::to_string(missing - 1) + " more" : std::string()));
    }
}

Matrix asFloatMatrix(const Matrix& matrix) {
    Matrix out(TensorType::f32, matrix.rows(), matrix.columns());
    matrix.rowsToFloat(0, matrix.rows(), reinterpret_cast<float*>(out.data()));
    return out;
}

// The matrices stacked row-wise, in a common type (f32 when their types differ).
Linear stackLinear(std::initializer_list<Matrix*> parts, std::initializer_list<const std::vector<float>*> biases) {
    bool sameType = true;
    for (Matrix* part : parts)
        sameType = sameType && part->type() == (*parts.begin())->type();
    std::vector<Matrix> converted;
    std::vector<const Matrix*> pointers;
    for (Matrix* part : parts) {
        if (sameType) {
            pointers.push_back(part);
        } else {
            converted.push_back(asFloatMatrix(*part));
        }
    }
    if (!sameType) {
        for (const Matrix& part : converted)
            pointers.push_back(&part);
    }
    Linear linear;
    linear.weights = Matrix::stack(pointers);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::vector<float>* bias = biases.begin()[i];
        const std::size_t rows = static_cast<std::size_t>(parts.begin()[i]->rows());
        if (bias == nullptr) {
            linear.bias.insert(linear.bias.end(), rows, 0.0f);
        } else {
            linear.bias.insert(linear.bias.end(), bias->begin(), bias->end());
        }
    }
    for (Matrix* part : parts)
        *part = Matrix();
    return linear;
}

// [out][in][tap] as stored to [out][tap][in].
Matrix reorderConvolution(const std::vector<float>& raw, int outputs, int inputs) {
    Matrix matrix(TensorType::f32, outputs, 3 * inputs);
    float* out = reinterpret_cast<float*>(matrix.data());
    for (int o = 0; o < outputs; ++o) {
        for (int i = 0; i < inputs; ++i) {
            for (int tap = 0; tap < 3; ++tap) {
                out[(static_cast<std::size_t>(o) * 3 + tap) * inputs + i] =
                    raw[(static_cast<std::size_t>(o) * inputs + i) * 3 + tap];
            }
        }
    }
    return matrix;
}

void Loader::assemble(const HyperParameters& h, ModelWeights& w) {
    w.conv1.weights = reorderConvolution(m_conv1Raw, h.audioState, h.melBins);
    w.conv2.weights = reorderConvolution(m_conv2Raw, h.audioState, h.audioState);
    for (std::size_t i = 0; i < w.encoderLayers.size(); ++i) {
        Staging& s = m_encoderStaging[i];
        w.encoderLayers[i].queryKeyValue =
            stackLinear({&s.query, &s.key, &s.value}, {&s.queryBias, nullptr, &s.valueBias});
    }
    for (std::size_t i = 0; i < w.decoderLayers.size(); ++i) {
        Staging& s = m_decoderStaging[i];
        DecoderLayer& layer = w.decoderLayers[i];
        layer.queryKeyValue = stackLinear({&s.query, &s.key, &s.value}, {&s.queryBias, nullptr, &s.valueBias});
        layer.crossKeyValue = stackLinear({&s.crossKey, &s.crossValue}, {nullptr, &s.crossValueBias});
    }
}

Model::Parts Loader::load() {
    Model::Parts parts;
    std::uint32_t magic;
    read(&magic, sizeof magic, "the file header");
    if (magic != ggmlMagic) {
        char text[96];
        std::snprintf(text, sizeof text, "not a ggml Whisper model (magic 0x%08x, expected 0x%08x)", magic, ggmlMagic);
        fail(Error::badMagic, text);
    }
    readHyperParameters(parts.hyperParameters);
    checkHyperParameters(parts.hyperParameters);
    parts.melFilters = readMelFilters(parts.hyperParameters);
    parts.tokenizer = readVocabulary(parts.hyperParameters);
    planTensors(parts.hyperParameters, parts.weights);
    readTensors();
    assemble(parts.hyperParameters, parts.weights);
    parts.weightBytes = m_weightBytes;
    std::size_t most = 0;
    for (const auto& [type, elements] : m_matrixElements) {
        if (elements > most) {
            most = elements;
            parts.weightType = type;
        }
    }
    return parts;
}

} // namespace

Model::Model(Parts&& parts)
    : m_hyperParameters(parts.hyperParameters)
    , m_melFilters(std::move(parts.melFilters))
    , m_tokenizer(std::move(parts.tokenizer))
    , m_weights(std::move(parts.weights))
    , m_weightType(parts.weightType)
    , m_weightBytes(parts.weightBytes) {}

std::shared_ptr<const Model> Model::load(const std::filesystem::path& path) {
    FileSource source(path, path.string());
    Loader loader(source, path.string());
    return std::make_shared<const Model>(loader.load());
}

std::shared_ptr<const Model> Model::fromBytes(std::span<const std::byte> bytes, const std::string& name) {
    MemorySource source(bytes);
    Loader loader(source, name);
    return std::make_shared<const Model>(loader.load());
}

} // namespace tovrin::whisper
