#include "OrvelCore/Dictation/DeliveryError.hpp"

#include "OrvelCore/Dictation/SaveReason.hpp"
#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

const char* messageOf(DeliveryError::Case errorCase) {
    switch (errorCase) {
    case DeliveryError::Case::focusChanged: return "Focus moved: copied instead";
    case DeliveryError::Case::injectionFailed: return "Couldn\u2019t insert the text: copied instead";
    }
    return "";
}

} // namespace

DeliveryError::DeliveryError(Case errorCase)
    : std::runtime_error(messageOf(errorCase))
    , m_case(errorCase) {}

std::string DeliveryError::userMessage() const {
    return localized(messageOf(m_case));
}

VoiceNoteError::VoiceNoteError(Case errorCase)
    : std::runtime_error("Couldn\u2019t save the note: copied instead")
    , m_case(errorCase) {}

std::string VoiceNoteError::userMessage() const {
    return localized("Couldn\u2019t save the note: copied instead");
}

std::string label(SaveReason reason) {
    switch (reason) {
    case SaveReason::secureField: return localized("Password field: not pasted");
    case SaveReason::screenLocked: return localized("Screen locked: not pasted");
    case SaveReason::asleep: return localized("The computer went to sleep");
    case SaveReason::deviceLost: return localized("The microphone disconnected");
    case SaveReason::recovered: return localized("Recovered dictation");
    }
    return {};
}

std::string logText(SaveReason reason) {
    switch (reason) {
    case SaveReason::secureField: return "secure field";
    case SaveReason::screenLocked: return "screen locked";
    case SaveReason::asleep: return "asleep";
    case SaveReason::deviceLost: return "microphone lost";
    case SaveReason::recovered: return "recovered";
    }
    return {};
}

} // namespace tovrin
