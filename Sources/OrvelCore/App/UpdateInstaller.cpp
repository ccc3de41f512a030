#include "OrvelCore/App/UpdateInstaller.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

#include "OrvelCore/Foundation/FileDescriptor.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin::UpdateInstaller {
namespace {

struct ZipDeleter {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileDeleter {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The entry's path inside the tree, or an error for one that would leave it.
std::filesystem::path relativePath(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos)
        throw UpdateInstallError("the update archive holds an unsafe name: " + name);
    std::filesystem::path path;
    std::size_t start = 0;
    while (start < name.size()) {
        const auto end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (!part.empty()) {
            if (!Paths::isSingleComponent(part))
                throw UpdateInstallError("the update archive holds an unsafe name: " + name);
            path /= part;
        }
        start = end + 1;
    }
    if (path.empty()) throw UpdateInstallError("the update archive holds an unsafe name: " + name);
    return path;
}

struct Staged {
    std::filesystem::path staging;
    std::filesystem::path target;
    std::filesystem::path previous; // where the replaced file is kept until all are in place
    bool replaces = false;
};

// Makes the missing folders up to `folder`, outermost first, noting each one it made.
void makeFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>& made) {
    if (folder.empty() || std::filesystem::is_directory(folder)) return;
    makeFolders(folder.parent_path(), made);
    if (std::filesystem::create_directory(folder)) made.push_back(folder);
}

// What a failed install leaves: nothing of its own.
void removeStaged(const std::vector<Staged>& staged, const std::vector<std::filesystem::path>& made) {
    for (const Staged& file : staged)
        ::unlink(file.staging.c_str());
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
        std::error_code ignored;
        std::filesystem::remove(*folder, ignored); // only while empty
    }
}

// Puts every staged file in its place, or, when one cannot go, puts back what the others
// replaced: the installed program is either the old one or the new one, never a mix.
void commit(std::vector<Staged>& staged) {
    std::size_t placed = 0;
    try {
        for (; placed < staged.size(); ++placed) {
            Staged& file = staged[placed];
            ::unlink(file.previous.c_str());
            // A second name for the installed file, so the rename below replaces it atomically
            // and it can still come back.
            if (::link(file.target.c_str(), file.previous.c_str()) == 0) file.replaces = true;
            else if (errno != ENOENT) throw std::system_error(errno, std::generic_category(), file.target.string());
            if (::rename(file.staging.c_str(), file.target.c_str()) != 0)
                throw std::system_error(errno, std::generic_category(), file.target.string());
        }
    } catch (...) {
        for (std::size_t index = placed; index-- > 0;) {
            const Staged& file = staged[index];
            if (file.replaces) ::rename(file.previous.c_str(), file.target.c_str());
            else ::unlink(file.target.c_str());
        }
        if (placed < staged.size() && staged[placed].replaces) ::unlink(staged[placed].previous.c_str());
        throw;
    }
    for (const Staged& file : staged) {
        if (file.replaces) ::unlink(file.previous.c_str());
    }
}

} // namespace

void install(const std::filesystem::path& archivePath, const std::filesystem::path& tree) {
    int error = 0;
    std::unique_ptr<zip_t, ZipDeleter> archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &error));
    if (!archive) throw UpdateInstallError("the update archive cannot be opened");

    std::vector<Staged> staged;
    std::vector<std::filesystem::path> made;
    try {
        const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        for (zip_int64_t index = 0; index < count; ++index) {
            const char* rawName = zip_get_name(archive.get(), static_cast<zip_uint64_t>(index), 0);
            if (!rawName) throw UpdateInstallError("the update archive is damaged");
            const std::string name = rawName;
            const auto relative = relativePath(name);
            zip_uint8_t system = 0;
            zip_uint32_t attributes = 0;
            zip_file_get_external_attributes(archive.get(), static_cast<zip_uint64_t>(index), 0, &system, &attributes);
            const mode_t mode = system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
            if (S_ISLNK(mode)) throw UpdateInstallError("the update archive holds a link: " + name);
            if (name.back() == '/' || S_ISDIR(mode)) {
                makeFolders(tree / relative, made);
                continue;
            }
            const auto target = tree / relative;
            makeFolders(target.parent_path(), made);
            const auto staging = target.parent_path() / ("." + target.filename().string() + ".update");
            const auto previous = target.parent_path() / ("." + target.filename().string() + ".previous");
            const mode_t fileMode = (mode & 0111) ? 0755 : 0644;
            ::unlink(staging.c_str());
            FileDescriptor output(
                ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode));
            if (!output.valid()) throw std::system_error(errno, std::generic_category(), staging.string());
            staged.push_back({staging, target, previous});
            std::unique_ptr<zip_file_t, ZipFileDeleter> entry(
                zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
            if (!entry) throw UpdateInstallError("the update archive is damaged: " + name);
            char buffer[64 * 1024];
            while (true) {
                const zip_int64_t read = zip_fread(entry.get(), buffer, sizeof buffer);
                if (read < 0) throw UpdateInstallError("the update archive is damaged: " + name);
                if (read == 0) break;
                const char* next = buffer;
                zip_int64_t left = read;
                while (left > 0) {
                    const ssize_t written = ::write(output.get(), next, static_cast<std::size_t>(left));
                    if (written < 0) {
                        if (errno == EINTR) continue;
                        throw std::system_error(errno, std::generic_category(), staging.string());
                    }
                    next += written;
                    left -= written;
                }
            }
            if (::fchmod(output.get(), fileMode) != 0 || ::fsync(output.get()) != 0)
                throw std::system_error(errno, std::generic_category(), staging.string());
        }
        if (staged.empty()) throw UpdateInstallError("the update archive is empty");
        commit(staged);
    } catch (...) {
        removeStaged(staged, made);
        throw;
    }
}

} // namespace tovrin::UpdateInstaller
