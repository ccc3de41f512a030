#pragma once

#include <optional>
#include <string>

namespace tovrin {

// The transcription model id the daemon starts with: the --model option when given (checked
// later by the start-up checks), else the saved id when the catalogue knows it. A saved id
// outside the catalogue writes one warning and chooses nothing, so the recommended model is
// used; settings.json is not changed.
std::optional<std::string> chooseDaemonModelID(const std::optional<std::string>& option,
                                               const std::optional<std::string>& saved);

} // namespace tovrin
