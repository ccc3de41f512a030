#pragma once

#include <stdexcept>
#include <string>

namespace tovrin::whisper {

// A decode that cannot run as asked.
class DecodeError final : public std::runtime_error {
public:
    enum class Case {
        unknownLanguage,  // a language code the model has no token for
        englishOnlyModel, // language detection asked of a model without language tokens
        badOptions,       // option values out of range
    };

    DecodeError(Case errorCase, const std::string& message)
        : std::runtime_error(message)
        , m_case(errorCase) {}

    Case errorCase() const { return m_case; }

private:
    Case m_case;
};

} // namespace tovrin::whisper
