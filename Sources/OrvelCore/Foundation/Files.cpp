#include "OrvelCore/Foundation/Files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>

#include "OrvelCore/Foundation/FileDescriptor.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {
namespace {

[[noreturn]] void throwErrno(const std::string& what, const std::filesystem::path& path) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

std::string randomSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int index = 0; index < 8; ++index)
        suffix += alphabet[generator() % (sizeof alphabet - 1)];
    return suffix;
}

// The path that a write lands on: the link's target when a user's link is kept.
std::filesystem::path writeTarget(const std::filesystem::path& file, LinkPolicy links) {
    if (links == LinkPolicy::writeToTarget && Paths::fileType(file) == Paths::FileType::symbolicLink) {
        std::error_code error;
        auto target = std::filesystem::read_symlink(file, error);
        if (!error) return target.is_absolute() ? target : file.parent_path() / target;
    }
    return file;
}

} // namespace

NotARegularFile::NotARegularFile(const std::filesystem::path& file)
    : std::filesystem::filesystem_error("not a regular file (a pipe, a device or a socket is never read)", file,
                                        std::make_error_code(std::errc::invalid_argument)) {}

FileTooLarge::FileTooLarge(const std::filesystem::path& file, std::uintmax_t size, std::uintmax_t largest)
    : std::filesystem::filesystem_error("the file holds " + std::to_string(size) + " bytes, more than the " +
                                            std::to_string(largest) + " read here",
                                        file, std::make_error_code(std::errc::file_too_large)) {}

int openRegularFile(const std::filesystem::path& file, bool followLinks) {
    // O_NONBLOCK so that a named pipe with no writer cannot hold the open; the type is then
    // checked on what was opened, not on the path, which may have changed meanwhile.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    FileDescriptor descriptor(::open(file.c_str(), flags));
    if (descriptor.get() < 0) throwErrno("cannot open the file", file);
    struct stat info {};
    if (::fstat(descriptor.get(), &info) != 0) throwErrno("cannot inspect the file", file);
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        throwErrno("cannot read the file", file);
    }
    if (!S_ISREG(info.st_mode)) throw NotARegularFile(file);
    return descriptor.release();
}

std::optional<std::string> readFile(const std::filesystem::path& file, ReadLimits limits) {
    FileDescriptor descriptor;
    try {
        descriptor = FileDescriptor(openRegularFile(file, limits.followLinks));
    } catch (const std::filesystem::filesystem_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory) return std::nullopt;
        throw;
    }
    if (limits.largest) {
        struct stat info {};
        if (::fstat(descriptor.get(), &info) != 0) throwErrno("cannot inspect the file", file);
        const auto size = static_cast<std::uintmax_t>(info.st_size);
        if (size > *limits.largest) throw FileTooLarge(file, size, *limits.largest);
    }
    std::string contents;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            throwErrno("cannot read the file", file);
        }
        if (count == 0) break;
        contents.append(buffer, static_cast<std::size_t>(count));
        // A file that grows while it is read stops at the limit all the same.
        if (limits.largest && contents.size() > *limits.largest)
            throw FileTooLarge(file, contents.size(), *limits.largest);
    }
    return contents;
}

FileStamp stampOf(const struct stat& status) {
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    return {status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)};
}

std::optional<FileStamp> regularFileStamp(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return stampOf(status);
}

int openFolderNoFollow(const std::filesystem::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) throwErrno("cannot open the folder (a link is not followed here)", folder);
    return descriptor;
}

namespace {

// The staging file and the rename go through `folder`, an open descriptor of the folder the
// file is in, so both land in the folder that was opened.
void writeAt(int folder, const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
    const std::string name = target.filename().string();
    const std::string staging = "." + name + "." + randomSuffix() + ".tmp";
    const auto stagingPath = target.parent_path() / staging;
    FileDescriptor descriptor(
        ::openat(folder, staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (descriptor.get() < 0) throwErrno("cannot create the file", stagingPath);
    auto fail = [&](const std::string& what) {
        const int savedErrno = errno;
        ::unlinkat(folder, staging.c_str(), 0);
        errno = savedErrno;
        throwErrno(what, target);
    };
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor.get(), data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("cannot write the file");
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fchmod(descriptor.get(), mode) != 0) fail("cannot set the permissions of the file");
    if (::fsync(descriptor.get()) != 0) fail("cannot write the file");
    if (::close(descriptor.release()) != 0) fail("cannot write the file");
    if (::renameat(folder, staging.c_str(), folder, name.c_str()) != 0) fail("cannot replace the file");
}

} // namespace

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode, LinkPolicy links) {
    const auto target = writeTarget(file, links);
    const auto parent = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    FileDescriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) throwErrno("cannot create the file", target);
    writeAt(folder.get(), target, bytes, mode);
}

void writeFileInFolder(const std::filesystem::path& folder, std::string_view name, std::string_view bytes,
                       mode_t mode) {
    if (!Paths::isSingleComponent(name)) throw PathError(PathError::Case::notASingleName, std::string(name));
    const FileDescriptor opened(openFolderNoFollow(folder));
    writeAt(opened.get(), folder / std::string(name), bytes, mode);
}

FolderBatch::FolderBatch(const std::filesystem::path& folder)
    : m_folder(folder), m_descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (m_descriptor < 0) throwErrno("cannot open the folder", folder);
}

FolderBatch::~FolderBatch() {
    for (auto& staged : m_staged) discard(staged);
    ::close(m_descriptor);
}

void FolderBatch::discard(Staged& staged) {
    if (staged.descriptor >= 0) ::close(staged.descriptor);
    staged.descriptor = -1;
    ::unlinkat(m_descriptor, staged.staging.c_str(), 0);
}

void FolderBatch::stage(std::string_view name, std::string_view bytes, mode_t mode) {
    if (!Paths::isSingleComponent(name)) throw PathError(PathError::Case::notASingleName, std::string(name));
    Staged staged{std::string(name), "." + std::string(name) + "." + randomSuffix() + ".tmp"};
    const auto stagingPath = m_folder / staged.staging;
    staged.descriptor =
        ::openat(m_descriptor, staged.staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (staged.descriptor < 0) throwErrno("cannot create the file", stagingPath);
    auto fail = [&](const std::string& what) {
        const int savedErrno = errno;
        discard(staged);
        errno = savedErrno;
        throwErrno(what, m_folder / staged.name);
    };
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(staged.descriptor, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("cannot write the file");
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fchmod(staged.descriptor, mode) != 0) fail("cannot set the permissions of the file");
    // The disk starts on it now; publish only waits for what is still under way.
    ::sync_file_range(staged.descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    const auto earlier = std::ranges::find(m_staged, staged.name, &Staged::name);
    if (earlier != m_staged.end()) {
        discard(*earlier);
        m_staged.erase(earlier);
    }
    m_staged.push_back(std::move(staged));
}

FolderBatch::Published FolderBatch::publish() {
    Published published;
    auto staged = std::move(m_staged);
    m_staged.clear();
    auto failed = [&](Staged& file, const char* what) {
        published.failures.push_back(
            {file.name, std::string(what) + ": " + std::error_code(errno, std::generic_category()).message()});
        discard(file);
    };
    // Every file whole on the disk before any takes its name. After the first wait the
    // others have mostly gone out with it.
    std::vector<Staged*> ready;
    for (auto& file : staged) {
        if (::fdatasync(file.descriptor) != 0)
            failed(file, "cannot write the file");
        else if (::close(std::exchange(file.descriptor, -1)) != 0)
            failed(file, "cannot write the file");
        else
            ready.push_back(&file);
    }
    for (Staged* file : ready) {
        if (::renameat(m_descriptor, file->staging.c_str(), m_descriptor, file->name.c_str()) != 0)
            failed(*file, "cannot replace the file");
        else
            published.names.push_back(file->name);
    }
    if (!published.names.empty()) ::fsync(m_descriptor);
    return published;
}

std::vector<std::string> namesInFolder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    if (error) return {};
    return names;
}

std::filesystem::path unreadableCopyPath(const std::filesystem::path& file, Date now) {
    const auto folder = file.parent_path();
    const auto stem = file.stem().string();
    auto copy = folder / (stem + ".unreadable.json");
    if (Paths::fileType(copy)) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
        copy = folder / (stem + ".unreadable-" + std::to_string(seconds) + ".json");
    }
    return copy;
}

std::filesystem::path setAsideUnreadable(const std::filesystem::path& file, Date now) {
    const auto copy = unreadableCopyPath(file, now);
    if (::rename(file.c_str(), copy.c_str()) != 0) throwErrno("cannot set the unreadable file aside", file);
    return copy;
}

} // namespace tovrin
