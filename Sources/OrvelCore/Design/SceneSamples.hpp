#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Ask/AskModel.hpp"
#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/TranscriptSegment.hpp"

namespace tovrin {

// The recording the detail pictures show while it is processed: made, shown transcribing,
// writing its notes and failed, then deleted again.
namespace ProcessingSample {

inline constexpr std::string_view title = "Checkout flow notes";
inline constexpr double duration = 312;
inline constexpr std::string_view failureCode = "output_limit";
inline constexpr std::string_view failureNotice =
    "La respuesta alcanzó su límite de longitud. El texto parcial no sustituye tus notas anteriores.";

// The notes as streamed so far: they stop in the middle of a sentence.
std::string partialNotes();
// The live transcript: five segments without a speaker.
std::vector<TranscriptSegment> segments();
// A new record of `library` with the sample's fields, its notes still being written; throws
// what `RecordingLibrary::create` throws.
RecordingInfo create(const RecordingLibrary& library, Date now);

} // namespace ProcessingSample

// The task texts of the featured sample that the selection and popover pictures use.
inline constexpr std::string_view selectedTaskA = "Remove the phone field from the sign-up form";
inline constexpr std::string_view selectedTaskB = "Move the team invite to after the first project";
inline constexpr std::string_view popoverTask = "Raise the contrast of the Continue button on the welcome step";

// Each id as a source of the sample Ask answer.
std::vector<OpenRecording> askSources(const std::vector<std::string>& ids);
// The sample conversation: "What tasks came up this week?" answered with six tasks, each
// cited from one of `sources` ([R1] the first).
AskModel::Turn sampleAskTurn(const std::vector<OpenRecording>& sources);

// Fills `history` with the sample dictations of the last two days and makes, in `library`,
// the voice note one of them was saved as (with a copy of `audio` when given); the voice
// note's id, or none when it could not be made. The entries are written either way.
std::optional<std::string> seedDictations(const RecordingLibrary& library, DictationHistory& history, Date now,
                                          const std::optional<std::filesystem::path>& audio);

} // namespace tovrin
