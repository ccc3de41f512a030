#pragma once

#include <filesystem>
#include <system_error>
#include <optional>
#include <string>

#include "OrvelCore/Dictation/DictationRecords.hpp"

namespace tovrin {

// Where finished dictations are kept: the dictation history, and a voice note when the text
// was saved rather than pasted. Main thread; the history may be written after `keep` returns,
// and the dictation's spool file is removed once it has been.
class DictationArchive {
public:
    virtual ~DictationArchive() = default;

    // Stores the history entry and, for `voiceNote`, creates a voice note; returns the voice
    // note's identifier, none when no voice note was made or it could not be saved. Logs its
    // own failures and does not throw.
    virtual std::optional<std::string> keep(const FinishedDictation& dictation) = 0;
};

// Deletes one item of dictation audio (a spool file, a kept recording, a folder with its
// contents). Answers true when nothing is left there; logs
// "dictation audio: cannot delete <name>: <error>" and answers false when it remains.
bool removeDictationAudio(const std::filesystem::path& file);

// Moves one item of dictation audio to `to`, never over an item already there, through the
// two folders opened without following a link (a link in place of either folder is refused).
// Answers the failure, or no error.
std::error_code moveDictationAudio(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace tovrin
