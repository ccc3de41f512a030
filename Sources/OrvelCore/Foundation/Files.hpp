#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"

namespace tovrin {

// What a reader may take in: a file far larger than any its reader expects (a sparse file of
// gigabytes at a settings path, say) is refused unread rather than read into memory.
inline constexpr std::uintmax_t largestDesktopFile = 64 * 1024; // the desktop's small configuration files
inline constexpr std::uintmax_t largestFile = 64 * 1024 * 1024;  // unless a reader says otherwise

struct ReadLimits {
    bool followLinks = true;                             // false: a symbolic link at the path is refused
    std::optional<std::uintmax_t> largest = largestFile; // bytes; a larger file is refused unread
};

// The whole file as bytes; none when nothing is at the path. Only a regular file is read: the
// open never waits (a named pipe, a device or a socket at the path is refused, not opened for
// good), and anything but a regular file throws NotARegularFile. Throws FileTooLarge for a
// file over `limits.largest`, the file system's error for anything else (no permission, a
// link where `limits` refuses one).
std::optional<std::string> readFile(const std::filesystem::path& file, ReadLimits limits = {});

// What tells one state of a file from another without reading it: writing it in place moves
// its size or its times, and a file renamed over it has another inode.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0; // nanoseconds since 1970
    std::int64_t changed = 0;  // the inode's change time: a rewrite that keeps the modified time
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const struct stat& status);
// The stamp of the regular file at `file`, links followed; none when no regular file is there.
std::optional<FileStamp> regularFileStamp(const std::filesystem::path& file);

class NotARegularFile final : public std::filesystem::filesystem_error {
public:
    explicit NotARegularFile(const std::filesystem::path& file);
};

class FileTooLarge final : public std::filesystem::filesystem_error {
public:
    FileTooLarge(const std::filesystem::path& file, std::uintmax_t size, std::uintmax_t largest);
};

// Opens `file` for reading without waiting, whatever is at the path, and checks that it is a
// regular file; throws NotARegularFile otherwise, the file system's error when it cannot be
// opened (ENOENT included). The descriptor reads as usual: O_NONBLOCK means nothing for a
// regular file. For readers that take a descriptor (a decoder, a digest).
int openRegularFile(const std::filesystem::path& file, bool followLinks = true);

// A folder of the user's data opened as a descriptor for writes inside it: a symbolic link at
// its last component is refused (ELOOP or ENOTDIR), so what is written lands in that very
// folder even if the path is swapped for a link part-way. Links higher up are followed.
int openFolderNoFollow(const std::filesystem::path& folder);

enum class LinkPolicy {
    replaceLink,   // a symbolic link at the path is replaced by the new file (the default)
    writeToTarget, // a link the user made (dotfiles) stays; the file it points to is replaced
};

// Writes `bytes` through a staging file in the same folder (created exclusively, mode
// `mode`, flushed to disk) and renames it over `file`, so a reader sees the old or the new
// contents, never a part. The folder must exist. Throws the file system's error; the staging
// file is removed on failure.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode = 0600,
                         LinkPolicy links = LinkPolicy::replaceLink);

// As writeFileAtomically for the file `name` in `folder`, through one descriptor of the folder
// opened by openFolderNoFollow: a folder that is a link, or becomes one, is refused.
void writeFileInFolder(const std::filesystem::path& folder, std::string_view name, std::string_view bytes,
                       mode_t mode = 0600);

// Many files for one folder that reach the disk together, for a writer of many files at a
// time (a run of pictures) that would otherwise wait for the disk once a file. `stage` writes
// a file under a hidden staging name beside its own and starts it on its way to the disk;
// `publish` waits until every staged file is on the disk, then renames each over its name and
// flushes the folder once. So a crash leaves a file whole under its name or not at all, as
// writeFileAtomically does; what was not published is removed when the batch ends. The
// folder is opened once, as writeFileAtomically opens it; a link at a file's name is replaced,
// never followed. Not thread-safe.
class FolderBatch {
public:
    explicit FolderBatch(const std::filesystem::path& folder);
    ~FolderBatch();
    FolderBatch(const FolderBatch&) = delete;
    FolderBatch& operator=(const FolderBatch&) = delete;

    // Throws the file system's error (the staging file is then removed), or PathError when
    // `name` is not one component. A name staged again replaces what was staged before.
    void stage(std::string_view name, std::string_view bytes, mode_t mode = 0600);

    struct Failure {
        std::string name;
        std::string error;
    };
    struct Published {
        std::vector<std::string> names; // in the order they were staged
        std::vector<Failure> failures;  // each removed, none left under a staging name
    };
    // Every staged file is published or removed; the batch is empty afterwards.
    Published publish();

    std::size_t staged() const { return m_staged.size(); }

private:
    struct Staged {
        std::string name;
        std::string staging;
        int descriptor = -1;
    };
    void discard(Staged& staged);

    std::filesystem::path m_folder;
    int m_descriptor = -1;
    std::vector<Staged> m_staged;
};

// The names of the entries in `folder`, in the order the file system lists them; none when
// the folder cannot be listed, or its listing fails part-way.
std::vector<std::string> namesInFolder(const std::filesystem::path& folder);

// Where a file that could not be decoded is kept: "<name>.unreadable.json" beside it, or
// "<name>.unreadable-<seconds since 1970>.json" when that name is taken.
std::filesystem::path unreadableCopyPath(const std::filesystem::path& file, Date now);

// Moves a file that could not be decoded out of the way before it would be overwritten, to
// `unreadableCopyPath`. Returns the copy's path; throws the file system's error.
std::filesystem::path setAsideUnreadable(const std::filesystem::path& file, Date now);

} // namespace tovrin
