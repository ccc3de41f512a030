#include "OrvelCore/Foundation/Files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::optional<std::string> readFile(const std::filesystem::path& file) {
    FileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (descriptor.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        throwErrno("cannot open the file", file);
    }
    struct stat info {};
    if (::fstat(descriptor.get(), &info) != 0) throwErrno("cannot inspect the file", file);
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        throwErrno("cannot read the file", file);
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
    }
    return contents;
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode, LinkPolicy links) {
    const auto target = writeTarget(file, links);
    const auto staging = target.parent_path() / ("." + target.filename().string() + "." + randomSuffix() + ".tmp");
    FileDescriptor descriptor(::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (descriptor.get() < 0) throwErrno("cannot create the file", staging);
    auto fail = [&](const std::string& what) {
        const int savedErrno = errno;
        ::unlink(staging.c_str());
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
    if (::rename(staging.c_str(), target.c_str()) != 0) fail("cannot replace the file");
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
