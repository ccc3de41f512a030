#pragma once

#include <map>
#include <memory>

#include "OrvelCore/Platform/FileWatcher.hpp"

namespace tovrin {

// Folder watches that fire when the test says a file changed.
class FakeFileWatcher final : public FileWatcher {
public:
    std::unique_ptr<Watch> watchFolder(const std::filesystem::path& folder,
                                       std::function<void(const std::string& name)> onChange) override {
        const int id = ++m_lastID;
        m_watches[id] = {folder, std::move(onChange)};
        return std::make_unique<FakeWatch>(*this, id);
    }

    // Calls every watch of `folder` as the main queue would.
    void touch(const std::filesystem::path& folder, const std::string& name) {
        const auto watches = m_watches;
        for (const auto& [id, watch] : watches) {
            if (watch.folder == folder) watch.onChange(name);
        }
    }

    std::size_t watchCount() const { return m_watches.size(); }

private:
    struct Entry {
        std::filesystem::path folder;
        std::function<void(const std::string&)> onChange;
    };
    class FakeWatch final : public Watch {
    public:
        FakeWatch(FakeFileWatcher& owner, int id)
            : m_owner(owner)
            , m_id(id) {}
        ~FakeWatch() override { m_owner.m_watches.erase(m_id); }

    private:
        FakeFileWatcher& m_owner;
        int m_id;
    };

    int m_lastID = 0;
    std::map<int, Entry> m_watches;
};

} // namespace tovrin
