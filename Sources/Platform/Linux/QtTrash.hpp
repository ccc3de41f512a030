#pragma once

#include "OrvelCore/Platform/Trash.hpp"

namespace tovrin {

// The freedesktop trash through Qt: the item goes to "files/" of $XDG_DATA_HOME/Trash, or
// of the mount's ".Trash-<uid>" for another file system, with its "info/<name>.trashinfo"
// (the original path and the deletion date). Safe from any thread; needs no application
// object.
class QtTrash final : public Trash {
public:
    std::optional<std::string> moveToTrash(const std::filesystem::path& item) override;
};

} // namespace tovrin
