// The model file is untrusted input: every malformed or cut file is refused with the case and
// a message that names what is wrong, and nothing past the end is read.

#include "Reference.hpp"
#include "Support/NamedPipe.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/WhisperTestModels.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace tovrin::whisper::test {
namespace {

using Case = ModelFileError::Case;

// Offsets of the file's parts for a description (the header is 48 bytes).
std::size_t filterHeaderOffset() {
    return 4 + 11 * 4;
}
std::size_t vocabularyOffset(const ModelDescription& d) {
    return filterHeaderOffset() + 8 + d.melFilters.size() * 4;
}

void patchInt(std::vector<std::byte>& bytes, std::size_t offset, std::int32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

ModelTensor& tensorNamed(ModelDescription& d, const std::string& name) {
    for (ModelTensor& tensor : d.tensors) {
        if (tensor.name == name) return tensor;
    }
    throw std::logic_error("no tensor " + name);
}

struct RefusedFile {
    const char* name;
    std::function<std::vector<std::byte>()> make;
    Case expected;
    const char* inMessage;
};

TEST(ModelLoader, refusesMalformedFilesNamingTheFault) {
    const RefusedFile cases[] = {
        {"bad magic",
         [] {
             auto b = writeModelFile(tinyModel());
             b[0] = std::byte{'X'};
             return b;
         },
         Case::badMagic, "magic"},
        {"vocabulary size",
         [] {
             auto d = tinyModel();
             d.hyperParameters.vocabularySize = 1000;
             return writeModelFile(d);
         },
         Case::badHyperParameters, "vocabulary size is 1000"},
        {"audio context",
         [] {
             auto d = tinyModel();
             d.hyperParameters.audioContext = 750;
             return writeModelFile(d);
         },
         Case::badHyperParameters, "audio context is 750"},
        {"heads that do not divide",
         [] {
             auto d = tinyModel();
             d.hyperParameters.textHeads = 3;
             return writeModelFile(d);
         },
         Case::badHyperParameters, "3 heads"},
        {"negative layers",
         [] {
             auto d = tinyModel();
             d.hyperParameters.audioLayers = -1;
             return writeModelFile(d);
         },
         Case::badHyperParameters, "-1 layers"},
        {"filter bank size",
         [] {
             auto b = writeModelFile(tinyModel());
             patchInt(b, filterHeaderOffset(), 81);
             return b;
         },
         Case::badMelFilters, "81 × 201"},
        {"token count",
         [] {
             auto d = tinyModel();
             auto b = writeModelFile(d);
             patchInt(b, vocabularyOffset(d), 60000);
             return b;
         },
         Case::badVocabulary, "60000 tokens"},
        {"token count past the signed range",
         [] {
             auto d = tinyModel();
             auto b = writeModelFile(d);
             patchInt(b, vocabularyOffset(d), -1);
             return b;
         },
         Case::badVocabulary, "lists 4294967295 tokens"},
        {"token length",
         [] {
             auto d = tinyModel();
             auto b = writeModelFile(d);
             patchInt(b, vocabularyOffset(d) + 4, 1 << 30);
             return b;
         },
         Case::badVocabulary, "token 0 is 1073741824 bytes"},
        {"missing byte token",
         [] {
             auto d = tinyModel();
             d.vocabulary[65] = std::string("\0\0", 2);
             return writeModelFile(d);
         },
         Case::badVocabulary, "0x41"},
        {"wrong shape",
         [] {
             auto d = tinyModel();
             tensorNamed(d, "encoder.conv1.weight").shape = {3, 128, 32};
             return writeModelFile(d);
         },
         Case::wrongShape, "'encoder.conv1.weight' has shape [3, 128, 32] where the hyper-parameters give [3, 80, 32]"},
        {"unknown tensor",
         [] {
             auto d = tinyModel();
             auto t = d.tensors.back();
             t.name = "decoder.extra";
             d.tensors.push_back(t);
             return writeModelFile(d);
         },
         Case::unknownTensor, "'decoder.extra'"},
        {"duplicate tensor",
         [] {
             auto d = tinyModel();
             d.tensors.push_back(d.tensors.front());
             return writeModelFile(d);
         },
         Case::duplicateTensor, "'encoder.positional_embedding' appears twice"},
        {"missing tensor",
         [] {
             auto d = tinyModel();
             d.tensors.pop_back();
             return writeModelFile(d);
         },
         Case::missingTensor, "without tensor 'decoder.ln.bias'"},
        {"unsupported type",
         [] {
             auto d = tinyModel();
             tensorNamed(d, "decoder.blocks.0.mlp.0.weight").type = static_cast<TensorType>(2);
             return writeModelFile(d);
         },
         Case::unsupportedTensorType, "stored as q4_0"},
        {"quantised rows that are not whole blocks",
         [] {
             auto d = tinyModel();
             tensorNamed(d, "encoder.conv1.bias").type = TensorType::q8_0;
             return writeModelFile(d);
         },
         Case::badTensorHeader, "not whole blocks of 32"},
        {"five dimensions",
         [] {
             auto d = tinyModel();
             tensorNamed(d, "decoder.ln.weight").shape = {32, 1, 1, 1, 1};
             return writeModelFile(d);
         },
         Case::badTensorHeader, "5 dimensions"},
        {"empty file", [] { return std::vector<std::byte>(); }, Case::truncated, "the file header"},
    };
    for (const RefusedFile& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::byte> bytes = c.make();
        try {
            Model::fromBytes(bytes, "test.bin");
            ADD_FAILURE() << "the file was accepted";
        } catch (const ModelFileError& error) {
            EXPECT_STREQ(modelFileErrorCaseName(error.errorCase()), modelFileErrorCaseName(c.expected));
            EXPECT_NE(std::string(error.what()).find(c.inMessage), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("test.bin"), std::string::npos) << error.what();
        }
    }
}

TEST(ModelLoader, refusesAFileCutAnywhere) {
    // Every cut, from inside the header to inside the last tensor, is refused as truncated (or,
    // at a tensor boundary, as missing a tensor): never read past the end, never accepted.
    const std::vector<std::byte> whole = writeModelFile(tinyModel(TensorType::q8_0));
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut < 4096; cut += 7)
        cuts.push_back(cut);
    for (std::size_t cut = 4096; cut < whole.size(); cut += whole.size() / 97)
        cuts.push_back(cut);
    cuts.push_back(whole.size() - 1);
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        // A copy of exactly the prefix, so that any read past it leaves the allocation.
        const std::vector<std::byte> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        try {
            Model::fromBytes(prefix);
            ADD_FAILURE() << "a cut file was accepted";
        } catch (const ModelFileError& error) {
            EXPECT_TRUE(error.errorCase() == Case::truncated || error.errorCase() == Case::missingTensor)
                << error.what();
        }
    }
    EXPECT_NO_THROW(Model::fromBytes(whole));
}

TEST(ModelLoader, namesAFileThatCannotBeOpened) {
    TemporaryFolder folder;
    std::filesystem::create_directory(folder / "ggml-folder.bin");
    const NamedPipe pipe(folder / "ggml-pipe.bin"); // an open of it would wait for a writer
    const std::filesystem::path cases[] = {"/nonexistent/ggml-base.en.bin", folder / "ggml-folder.bin", pipe.path()};
    for (const auto& path : cases) {
        SCOPED_TRACE(path.string());
        try {
            Model::load(path);
            ADD_FAILURE() << "it loaded";
        } catch (const ModelFileError& error) {
            EXPECT_EQ(error.errorCase(), Case::cannotOpen);
            EXPECT_NE(std::string(error.what()).find(path.filename().string()), std::string::npos) << error.what();
        }
    }
    EXPECT_FALSE(pipe.releasedAReader()) << "the load waited on the pipe";
}

TEST(ModelLoader, readsEveryWeightTypeAndBothBiasForms) {
    for (TensorType type : {TensorType::f32, TensorType::f16, TensorType::q8_0, TensorType::q5_0}) {
        SCOPED_TRACE(std::string(tensorTypeName(type)));
        ModelDescription d = tinyModel(type);
        // Some converters store the convolution biases flat.
        ModelTensor& bias = tensorNamed(d, "encoder.conv2.bias");
        bias.shape = {32};
        const auto model = Model::fromBytes(writeModelFile(d));
        EXPECT_EQ(model->weightType(), type);
        EXPECT_EQ(model->hyperParameters().textState, 32);
        EXPECT_EQ(model->tokenizer().size(), 51864);
        EXPECT_EQ(model->melFilters().size(), 80u * 201u);
        // The stacked attention keeps the key's rows between the query's and the value's.
        const Linear& qkv = model->weights().encoderLayers[0].queryKeyValue;
        EXPECT_EQ(qkv.weights.rows(), 96);
        EXPECT_EQ(qkv.bias.size(), 96u);
        EXPECT_EQ(qkv.bias[40], 0.0f) << "the key has no bias";
    }
}

TEST(ModelLoader, loadsTheReferenceFilesWrittenByTheScript) {
    for (const char* variant : {"english-f32", "english-f16", "english-q8_0", "english-q5_0", "multilingual-f16"}) {
        SCOPED_TRACE(variant);
        EXPECT_NO_THROW(Model::load(Reference(variant).model()));
    }
}

} // namespace
} // namespace tovrin::whisper::test
