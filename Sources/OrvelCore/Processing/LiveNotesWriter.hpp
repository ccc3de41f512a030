#pragma once

#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Notes/SummaryEngine.hpp"
#include "OrvelCore/SettingsFile/RecordingSettings.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"
#include "OrvelCore/Transcription/LiveMeeting.hpp"

namespace tovrin {

// The live notes writer of a recording being made: turns the notes written so far and the
// newly spoken part into notes for the whole recording so far, through the notes engines.
// What it knows of the recording (title, source, template choice, prompt head, engine plan)
// is fixed when it is made; it holds values only, never the queue.
namespace LiveNotesWriter {

using Summarize = std::function<void(SummaryEngine::SummarizeRequest request, std::stop_token stop,
                                     Completion<std::optional<SummaryEngine::Summary>> completion)>;

// `accountName` is the full name of the user's account.
LiveMeeting::Writer make(Summarize summarize, const RecordingInfo& record, const RecordingSettings& settings,
                         const TeamSettings& team, const std::optional<std::string>& accountName);

// The writer on the notes engines' own services.
LiveMeeting::Writer make(const SummaryEngine::Services& services, const RecordingInfo& record,
                         const RecordingSettings& settings, const TeamSettings& team,
                         const std::optional<std::string>& accountName);

} // namespace LiveNotesWriter
} // namespace tovrin
