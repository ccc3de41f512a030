#pragma once

#include <stdexcept>

namespace tovrin {

// The transcriber's own failures; the text of each is its case name.
class TranscriberError final : public std::runtime_error {
public:
    enum class Case {
        missingEngineID, // the model names no engine variant, so there is nothing to load
        notLoaded,       // a decode found no engine even after warming up (a retired transcriber)
    };

    explicit TranscriberError(Case errorCase)
        : std::runtime_error(errorCase == Case::missingEngineID ? "missingEngineID" : "notLoaded")
        , m_case(errorCase) {}

    Case errorCase() const { return m_case; }

private:
    Case m_case;
};

} // namespace tovrin
