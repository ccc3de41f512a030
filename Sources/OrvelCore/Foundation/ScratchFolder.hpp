#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

// A private folder for one run of an outside tool (a probe's working folder, a sign-in
// script, a clean-up's schema file): a new name made with mkdtemp, mode 0700, so no other
// user can read it or plant files in it. Removed with everything in it when the object goes,
// unless it is kept.
class ScratchFolder {
public:
    // Makes "<parent>/<prefix>XXXXXX". Throws std::system_error when it cannot.
    ScratchFolder(const std::filesystem::path& parent, std::string_view prefix);
    ~ScratchFolder();
    ScratchFolder(ScratchFolder&& other) noexcept;
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Where private run folders are made: $XDG_RUNTIME_DIR when it names a folder by an
    // absolute path, else the program's cache folder (made owner-only), else `fallback`.
    static std::filesystem::path parentFolder(const Paths::Environment& environment,
                                              const std::filesystem::path& fallback);

    const std::filesystem::path& path() const { return m_path; }

    // Leaves the folder in place when this object goes.
    void keep() { m_kept = true; }
    // Removes the folder with everything in it now (failures ignored).
    void remove();

    // Creates a new file in the folder (exclusively, never through a symbolic link) holding
    // `bytes`, and returns its path. Throws std::system_error.
    std::filesystem::path writeFile(std::string_view name, std::string_view bytes, mode_t mode = 0600) const;

private:
    std::filesystem::path m_path;
    bool m_kept = false;
};

} // namespace tovrin
