#pragma once

#include <stdexcept>
#include <string>

namespace tovrin::whisper {

// A model file that cannot be used. The file is untrusted input: every size in it is checked
// against what the hyper-parameters allow and what is left of the file before anything is read
// or allocated, and the message names the file and what is wrong with it.
class ModelFileError final : public std::runtime_error {
public:
    enum class Case {
        cannotOpen,            // the file cannot be opened or read
        truncated,             // the file ends inside a header, the vocabulary or a tensor
        badMagic,              // not a ggml Whisper file
        badHyperParameters,    // sizes that no Whisper model has, or that do not fit together
        badMelFilters,         // the filter bank does not match the mel bin count or the FFT size
        badVocabulary,         // token count or token length out of range, or a byte missing
        badTensorHeader,       // a tensor's dimension count, name or sizes are out of range
        unsupportedTensorType, // an element type the engine cannot compute with
        unknownTensor,         // a tensor name that no Whisper model has
        duplicateTensor,       // the same tensor twice
        wrongShape,            // a tensor whose shape the hyper-parameters do not give
        missingTensor,         // the file ends before every tensor has arrived
    };

    ModelFileError(Case errorCase, const std::string& file, const std::string& detail);

    Case errorCase() const { return m_case; }
    // The detail without the file name.
    const std::string& detail() const { return m_detail; }

private:
    Case m_case;
    std::string m_detail;
};

const char* modelFileErrorCaseName(ModelFileError::Case errorCase);

} // namespace tovrin::whisper
