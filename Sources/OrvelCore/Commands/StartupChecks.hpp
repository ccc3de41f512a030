#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "OrvelCore/Commands/DoctorReport.hpp"
#include "OrvelCore/Transcription/TranscriptionModel.hpp"

namespace tovrin {

// The checks the daemon runs before it starts: the doctor's checks (unless skipped; any
// failure stops the start with `checksFailed` after printing them), then the model id.
namespace StartupChecks {

// The catalogue entry for `modelID`, or the recommended one when none is given. Throws
// StartupFailure: `checksFailed`, `unknownModel` for an id outside the catalogue,
// `noModelsRegistered` for an empty catalogue.
TranscriptionModel run(const std::optional<std::string>& modelID, std::optional<HotkeyKey> hotkey, bool skip,
                       const DoctorReport::Inputs& inputs, std::ostream& out);

} // namespace StartupChecks
} // namespace tovrin
