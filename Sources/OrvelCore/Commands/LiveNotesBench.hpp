#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvelCore/Commands/NotesCommand.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Transcription/LiveMeeting.hpp"
#include "OrvelCore/Transcription/RecordingTranscript.hpp"

namespace tovrin {

// The hidden developer command `live-notes`: on a finished recording, how soon notes are
// there after the stop when they are written whole at the stop ("before"), and when
// provisional notes are written during the recording (simulated from the finished
// transcript) and the final review runs at the stop ("during", "after"). Writes the three
// note texts into "tovrin-live-notes-<id>" in the per-user scratch folder when live notes
// were produced.
namespace LiveNotesBench {

// The live notes writer of a recording being made: the latest live notes (none before the
// first), a transcript of the new segments and the time the notes reach in, the new notes
// (or none) out, on the main queue.
using Writer = LiveMeeting::Writer;
// Makes the writer for a recording, as the recording pipeline makes it.
using WriterFactory =
    std::function<Writer(const RecordingInfo& info, const RecordingSettings& settings, const TeamSettings& team)>;

// The report. Fails when the recording's record or transcript cannot be read, when its id is
// not a single folder name, or when this build has no live notes writer.
void run(const SummaryEngine::Services& services, const std::string& recording,
         const std::optional<std::string>& engine, std::int64_t minutes, NotesCommand::RecordingSettingsBox settings,
         WriterFactory writers, std::stop_token stop, Completion<std::string> completion);

} // namespace LiveNotesBench
} // namespace tovrin
