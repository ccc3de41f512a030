#include "OrvelCore/Dictation/DictationRecords.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {

namespace {

std::string messageFor(DictationError::Case errorCase, const std::optional<std::string>& deviceName) {
    switch (errorCase) {
    case DictationError::Case::noAudio:
    case DictationError::Case::silentInput:
        if (deviceName) return localizedFormat("No sound from %@", {*deviceName});
        return localized("No sound from the mic");
    case DictationError::Case::cancelled: return "";
    case DictationError::Case::nothingHeard: return localized("Didn\u2019t catch that");
    case DictationError::Case::transcriptionFailed:
        return localized("Couldn\u2019t transcribe: audio kept, retried at next launch");
    }
    return "";
}

} // namespace

DictationError::DictationError(Case errorCase, std::optional<std::string> deviceName, bool canUseDefault)
    : std::runtime_error(messageFor(errorCase, deviceName))
    , m_case(errorCase)
    , m_deviceName(std::move(deviceName))
    , m_canUseDefault(canUseDefault) {}

DictationError DictationError::noAudio(std::optional<std::string> deviceName) {
    return DictationError(Case::noAudio, std::move(deviceName), false);
}

DictationError DictationError::silentInput(std::optional<std::string> deviceName, bool canUseDefault) {
    return DictationError(Case::silentInput, std::move(deviceName), canUseDefault);
}

DictationError DictationError::cancelled() {
    return DictationError(Case::cancelled, std::nullopt, false);
}

DictationError DictationError::nothingHeard() {
    return DictationError(Case::nothingHeard, std::nullopt, false);
}

DictationError DictationError::transcriptionFailed() {
    return DictationError(Case::transcriptionFailed, std::nullopt, false);
}

std::string DictationError::message() const {
    return messageFor(m_case, m_deviceName);
}

} // namespace tovrin
