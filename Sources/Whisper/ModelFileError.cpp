#include "Whisper/ModelFileError.hpp"

namespace tovrin::whisper {

ModelFileError::ModelFileError(Case errorCase, const std::string& file, const std::string& detail)
    : std::runtime_error("Whisper model " + file + ": " + detail)
    , m_case(errorCase)
    , m_detail(detail) {}

const char* modelFileErrorCaseName(ModelFileError::Case errorCase) {
    switch (errorCase) {
    case ModelFileError::Case::cannotOpen: return "cannotOpen";
    case ModelFileError::Case::truncated: return "truncated";
    case ModelFileError::Case::badMagic: return "badMagic";
    case ModelFileError::Case::badHyperParameters: return "badHyperParameters";
    case ModelFileError::Case::badMelFilters: return "badMelFilters";
    case ModelFileError::Case::badVocabulary: return "badVocabulary";
    case ModelFileError::Case::badTensorHeader: return "badTensorHeader";
    case ModelFileError::Case::unsupportedTensorType: return "unsupportedTensorType";
    case ModelFileError::Case::unknownTensor: return "unknownTensor";
    case ModelFileError::Case::duplicateTensor: return "duplicateTensor";
    case ModelFileError::Case::wrongShape: return "wrongShape";
    case ModelFileError::Case::missingTensor: return "missingTensor";
    }
    return "unknown";
}

} // namespace tovrin::whisper
