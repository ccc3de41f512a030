#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelCore/Transcription/SpokenLanguage.hpp"

namespace tovrin {

class SpeechModel;

// Which of the candidate languages is spoken, from one encoder pass over the first window and
// one decoder step after the start-of-transcript token: the candidates' language-token scores
// as probabilities, highest first. Stateless; runs on the caller's thread with the caller's
// loaded model.
namespace LanguageDetector {

class DetectionError final : public std::runtime_error {
public:
    enum class Case { unavailable };

    explicit DetectionError(std::string reason)
        : std::runtime_error("unavailable(\"" + reason + "\")")
        , m_reason(std::move(reason)) {}

    Case errorCase() const { return Case::unavailable; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_reason;
};

// Throws DetectionError, or the engine's error unchanged.
std::vector<SpokenLanguage::Probability> detect(std::span<const float> samples,
                                                const std::vector<std::string>& candidates, SpeechModel& engine);

} // namespace LanguageDetector
} // namespace tovrin
