#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Dictation/DictationArchive.hpp"

namespace tovrin {

// Keeps what it is handed, removing its spool at once; a voice note gets an identifier unless
// `notesFail` is set.
class FakeDictationArchive final : public DictationArchive {
public:
    std::optional<std::string> keep(const FinishedDictation& dictation) override {
        kept.push_back(dictation);
        if (onKeep) onKeep(dictation);
        if (dictation.spool) removeDictationAudio(*dictation.spool); // stored at once
        if (dictation.kept != FinishedDictation::Kept::voiceNote || notesFail) return std::nullopt;
        return "note-" + std::to_string(kept.size());
    }

    bool notesFail = false;
    std::function<void(const FinishedDictation&)> onKeep;
    std::vector<FinishedDictation> kept;
};

// Writes down every callback as a short line.
class RecordingDictationObserver final : public DictationObserver {
public:
    void dictationStarted() override { events.push_back("started"); }
    void dictationTargeted(const DictationTarget& target) override {
        targets.push_back(target);
        events.push_back("targeted " + std::to_string(target.generation));
    }
    void dictationLocked() override { events.push_back("locked"); }
    void dictationTranscribing() override { events.push_back("transcribing"); }
    void dictationFinished(const DictationResult& result) override {
        results.push_back(result);
        events.push_back("finished " + std::to_string(result.generation));
    }
    void dictationFailed(const std::exception_ptr& error) override {
        failures.push_back(error);
        events.push_back("failed");
    }
    void dictationFailedForGeneration(const std::exception_ptr& error, int generation) override {
        failures.push_back(error);
        events.push_back("failed " + std::to_string(generation));
    }

    std::vector<std::string> events;
    std::vector<DictationTarget> targets;
    std::vector<DictationResult> results;
    std::vector<std::exception_ptr> failures;
};

} // namespace tovrin
