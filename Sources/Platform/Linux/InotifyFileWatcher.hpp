#pragma once

#include <memory>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/FileWatcher.hpp"

namespace tovrin {

// Folder watches through inotify. One reader thread per watcher turns kernel events into
// calls on the main queue.
class InotifyFileWatcher final : public FileWatcher {
public:
    explicit InotifyFileWatcher(MainQueue& mainQueue);
    ~InotifyFileWatcher() override;

    std::unique_ptr<Watch> watchFolder(const std::filesystem::path& folder,
                                       std::function<void(const std::string& name)> onChange) override;

    struct Shared; // the reader thread's state, kept alive by the watches too

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace tovrin
