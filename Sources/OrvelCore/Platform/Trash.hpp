#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tovrin {

// The desktop's trash can. Moving may take long (a copy across file systems), so callers
// run it off the main thread; an implementation may be called from any thread.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves the file or folder at `item` into the trash of its file system, with the record
    // that lets the file manager put it back. None when it moved; otherwise what went wrong.
    virtual std::optional<std::string> moveToTrash(const std::filesystem::path& item) = 0;
};

} // namespace tovrin
