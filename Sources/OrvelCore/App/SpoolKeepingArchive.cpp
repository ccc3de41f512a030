#include "OrvelCore/App/SpoolKeepingArchive.hpp"

#include "OrvelCore/Capture/AudioSpool.hpp"
#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

SpoolKeepingArchive::SpoolKeepingArchive(std::filesystem::path spoolFolder)
    : m_spoolFolder(std::move(spoolFolder)) {}

std::optional<std::string> SpoolKeepingArchive::keep(const FinishedDictation& dictation) {
    if (dictation.kept != FinishedDictation::Kept::voiceNote || dictation.samples.empty()) return std::nullopt;
    // AudioSpool::create logs why when the file cannot be made.
    const auto spool = AudioSpool::create(m_spoolFolder, dictation.date);
    if (!spool) return std::nullopt;
    spool->append(dictation.samples);
    spool->flush();
    Log::info("  dictation audio kept as " + spool->url().filename().string() +
              " for a voice note once voice notes are part of this build");
    return std::nullopt;
}

} // namespace tovrin
