#pragma once

#include <stdexcept>
#include <string>

#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {

// Why the microphone cannot be recorded: there is none, or the one picked does not open. The
// description carries the detail for the log; the user's sentence says which of the two.
class AudioCaptureError final : public std::runtime_error, public UserFacingError {
public:
    enum class Case { noMicrophone, cannotOpen };
    AudioCaptureError(Case errorCase, const std::string& detail)
        : std::runtime_error(detail)
        , m_case(errorCase) {}
    Case errorCase() const { return m_case; }

    // "No microphone connected" or "Couldn’t open the microphone".
    std::string userMessage() const override;

private:
    Case m_case;
};

} // namespace tovrin
