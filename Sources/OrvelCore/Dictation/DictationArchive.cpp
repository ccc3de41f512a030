#include "OrvelCore/Dictation/DictationArchive.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "OrvelCore/Foundation/FileDescriptor.hpp"
#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {
namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Removes `name` inside the open folder `folder`: a file or a link itself, a folder after its
// contents. Nothing is reached through a link. Sets `error` and answers false on a failure.
bool removeAt(int folder, const std::string& name, std::error_code& error) {
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR && errno != EPERM) {
        error = {errno, std::generic_category()};
        return false;
    }
    const FileDescriptor inner(::openat(folder, name.c_str(), folderFlags));
    if (inner.get() < 0) {
        error = {errno, std::generic_category()};
        return false;
    }
    std::vector<std::string> names;
    if (DIR* listing = ::fdopendir(::dup(inner.get()))) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string item = entry->d_name;
            if (item != "." && item != "..") names.push_back(item);
        }
        ::closedir(listing);
    }
    bool removed = true;
    for (const auto& item : names) removed = removeAt(inner.get(), item, error) && removed;
    if (!removed) return false;
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
    error = {errno, std::generic_category()};
    return false;
}

} // namespace

std::error_code moveDictationAudio(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto folderOf = [](const std::filesystem::path& item) {
        return item.has_parent_path() ? item.parent_path() : std::filesystem::path(".");
    };
    const FileDescriptor source(::open(folderOf(from).c_str(), folderFlags));
    if (source.get() < 0) return {errno, std::generic_category()};
    const FileDescriptor target(::open(folderOf(to).c_str(), folderFlags));
    if (target.get() < 0) return {errno, std::generic_category()};
    if (::renameat2(source.get(), from.filename().c_str(), target.get(), to.filename().c_str(), RENAME_NOREPLACE) != 0)
        return {errno, std::generic_category()};
    return {};
}

bool removeDictationAudio(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    std::error_code error;
    // The folder holding the item is opened without following a link, so a folder swapped
    // for a link to elsewhere is refused instead of emptied.
    const auto parent = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const FileDescriptor folder(::open(parent.c_str(), folderFlags));
    if (folder.get() < 0) {
        if (errno == ENOENT) return true;
        error = {errno, std::generic_category()};
    } else if (!name.empty() && name != "." && name != ".." && removeAt(folder.get(), name, error)) {
        return true;
    } else if (!error) {
        error = std::make_error_code(std::errc::invalid_argument);
    }
    Log::info("dictation audio: cannot delete " + name + ": " + error.message());
    return false;
}

} // namespace tovrin
