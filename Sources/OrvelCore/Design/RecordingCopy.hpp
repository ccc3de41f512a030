#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "OrvelCore/Foundation/RecordingLibrary.hpp"

namespace tovrin {

// A recording folder the user asked to see in the pictures, copied into the sample library so
// that nothing the pictures do reaches the original. The copy takes the folder's own name
// (" 2", " 3"… when the library holds it already), copies regular files and folders only —
// a symbolic link inside is left out, never followed — and stays under the library root.
// With `notes` naming a file, that file becomes the copy's "summary.md". The copy's record is
// marked not shared, its hint not dismissed and its upload skipped.
struct RecordingCopyRefusal {
    std::string reason;
};
using RecordingCopyResult = std::variant<std::string, RecordingCopyRefusal>; // the copy's id, or why not

RecordingCopyResult copyRecordingIntoLibrary(const std::string& recording, const RecordingLibrary& library,
                                             const std::optional<std::string>& notes);

} // namespace tovrin
