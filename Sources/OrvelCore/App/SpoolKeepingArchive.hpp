#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "OrvelCore/Dictation/DictationArchive.hpp"

namespace tovrin {

// The daemon's dictation archive while this build has no dictation history and no voice
// notes. A pasted or copied dictation needs nothing more. One that was to be saved instead of
// pasted (a password field, a locked screen, sleep, a lost microphone) would otherwise go
// nowhere once the controller removes its spool file, so its audio is written into the spool
// folder again as a new spool file: a later launch finds it among the leftovers and its
// recovery makes it a voice note. No voice note is made here, so `keep` answers none.
// Main thread, synchronous.
class SpoolKeepingArchive final : public DictationArchive {
public:
    explicit SpoolKeepingArchive(std::filesystem::path spoolFolder);

    std::optional<std::string> keep(const FinishedDictation& dictation) override;

private:
    std::filesystem::path m_spoolFolder;
};

} // namespace tovrin
