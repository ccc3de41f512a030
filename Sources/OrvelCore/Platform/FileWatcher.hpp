#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tovrin {

// Notices changes inside a folder: an entry created, written, moved or removed, or the folder
// itself moved or removed. `onChange` runs on the main queue with the entry's name (empty
// for the folder itself). Destroying the returned watch stops it; no call comes after that.
class FileWatcher {
public:
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    virtual ~FileWatcher() = default;
    virtual std::unique_ptr<Watch> watchFolder(const std::filesystem::path& folder,
                                               std::function<void(const std::string& name)> onChange) = 0;
};

} // namespace tovrin
