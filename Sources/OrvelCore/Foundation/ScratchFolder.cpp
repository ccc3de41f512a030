#include "OrvelCore/Foundation/ScratchFolder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

ScratchFolder::ScratchFolder(const std::filesystem::path& parent, std::string_view prefix) {
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    m_path = pattern;
}

std::filesystem::path ScratchFolder::parentFolder(const Paths::Environment& environment,
                                                  const std::filesystem::path& fallback) {
    if (const auto runtime = environment("XDG_RUNTIME_DIR"); runtime && runtime->starts_with('/')) {
        if (Paths::fileType(*runtime) == Paths::FileType::directory) return *runtime;
    }
    try {
        return Paths::prepareDirectory(Paths::Layout::current(environment).new_.caches);
    } catch (const std::exception&) {
        return fallback;
    }
}

ScratchFolder::~ScratchFolder() {
    if (!m_kept) remove();
}

void ScratchFolder::remove() {
    if (m_path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
    m_path.clear();
}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_kept(other.m_kept) {
    other.m_path.clear();
}

std::filesystem::path ScratchFolder::writeFile(std::string_view name, std::string_view bytes, mode_t mode) const {
    if (!Paths::isSingleComponent(name)) throw std::system_error(EINVAL, std::generic_category(), "file name");
    const std::filesystem::path file = m_path / std::string(name);
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "create " + file.string());
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            const int error = errno;
            ::close(descriptor);
            throw std::system_error(error, std::generic_category(), "write " + file.string());
        }
        written += static_cast<std::size_t>(count);
    }
    // The creation mode passes through the umask; the file gets exactly the mode asked for.
    const bool modeSet = ::fchmod(descriptor, mode) == 0;
    const int modeError = errno;
    if (::close(descriptor) != 0 || !modeSet) {
        throw std::system_error(modeSet ? errno : modeError, std::generic_category(), "finish " + file.string());
    }
    return file;
}

} // namespace tovrin
