#pragma once

#include <stdexcept>
#include <string>

#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {

// Text delivery put the text on the clipboard instead of into the field.
class DeliveryError final : public std::runtime_error, public UserFacingError {
public:
    enum class Case {
        focusChanged,    // the focus moved to another field during the dictation
        injectionFailed, // no keys could be sent to type or paste the text
    };

    explicit DeliveryError(Case errorCase);
    Case errorCase() const { return m_case; }
    // "Focus moved: copied instead", "Couldn’t insert the text: copied instead" (localised).
    std::string userMessage() const override;
    bool operator==(const DeliveryError& other) const { return m_case == other.m_case; }

private:
    Case m_case;
};

// Writing a voice note failed; the text went to the clipboard instead.
class VoiceNoteError final : public std::runtime_error, public UserFacingError {
public:
    enum class Case { notSaved };

    explicit VoiceNoteError(Case errorCase = Case::notSaved);
    Case errorCase() const { return m_case; }
    // "Couldn’t save the note: copied instead" (localised).
    std::string userMessage() const override;

private:
    Case m_case;
};

} // namespace tovrin
