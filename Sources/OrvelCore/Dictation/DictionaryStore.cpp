#include "OrvelCore/Dictation/DictionaryStore.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "OrvelCore/Dictation/ExclusiveRename.hpp"
#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int descriptor)
        : m_descriptor(descriptor) {}
    ~Descriptor() {
        if (m_descriptor >= 0) ::close(m_descriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_descriptor; }
    // Closes now and reports a failure.
    int close() {
        const int result = ::close(m_descriptor);
        m_descriptor = -1;
        return result;
    }

private:
    int m_descriptor;
};

std::string systemErrorText(int number) {
    return std::strerror(number);
}

// An error whose description is the system's text alone.
std::system_error systemError(int number) {
    return std::system_error(std::error_code(number, std::generic_category()));
}

// The path with every symbolic link resolved, as far as the links lead: a link to nothing
// resolves to the path it names.
fs::path resolvedPath(const fs::path& path) {
    std::error_code error;
    fs::path current = fs::absolute(path, error);
    if (error) current = path;
    for (int hops = 0; hops < 40; ++hops) {
        const fs::path parent = fs::weakly_canonical(current.parent_path(), error);
        if (!error) current = parent / current.filename();
        if (!fs::is_symlink(fs::symlink_status(current, error))) return current;
        const fs::path target = fs::read_symlink(current, error);
        if (error) return current;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

bool readAll(int descriptor, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count == 0) return true;
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Makes the folder and every missing folder above it, each owner-only; folders that exist
// already keep their mode.
std::error_code makePrivateFolders(const fs::path& folder) {
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error)) return {};
    const fs::path parent = folder.parent_path();
    if (parent != folder) {
        if (const std::error_code failed = makePrivateFolders(parent)) return failed;
    }
    if (::mkdir(folder.c_str(), 0700) != 0) {
        const int number = errno;
        if (number == EEXIST && fs::is_directory(folder, error)) return {}; // made meanwhile
        return {number == EEXIST ? ENOTDIR : number, std::generic_category()};
    }
    // The process's file mode mask may have taken bits the folder needs.
    if (::chmod(folder.c_str(), 0700) != 0) return {errno, std::generic_category()};
    return {};
}

DictionaryStore::FileStamp stampOf(const std::string& resolved, const struct stat& status) {
    return {resolved,
            static_cast<std::int32_t>(status.st_dev),
            static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

} // namespace

DictionaryStore::DictionaryStore(fs::path file, LogFunction log)
    : m_file(std::move(file))
    , m_log(std::move(log))
    , m_loaded{UserDictionary::empty(), DictionaryReplacer(UserDictionary::empty())} {}

fs::path DictionaryStore::defaultFile() {
    return AppLaunch::configFolderInUse() / "dictionary";
}

DictionaryStore::LogFunction DictionaryStore::defaultLog() {
    return [](const std::string& text) { Log::warning(text); };
}

bool DictionaryStore::createIfMissing() {
    if (Paths::fileType(m_file)) return false;
    const fs::path folder = m_file.parent_path();
    if (const std::error_code error = makePrivateFolders(folder)) {
        m_log("couldn't create " + folder.string() + ": " + error.message());
        return false;
    }
    Descriptor descriptor(::open(m_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (descriptor.get() < 0) {
        const int number = errno;
        if (number != EEXIST) m_log("couldn't create " + m_file.string() + ": " + systemErrorText(number));
        return false;
    }
    if (!writeAll(descriptor.get(), UserDictionary::defaultFileText()) || descriptor.close() != 0) {
        const int number = errno;
        // The file was made here and is not whole: an empty or partial dictionary would be
        // taken for the user's own at the next check.
        ::unlink(m_file.c_str());
        m_log("couldn't write " + m_file.string() + ": " + systemErrorText(number));
        return false;
    }
    Log::info("created " + m_file.string() + " with an example row");
    return true;
}

DictionaryStore::Loaded DictionaryStore::current() {
    std::lock_guard lock(m_lock);
    reloadIfChanged();
    return m_loaded;
}

std::optional<std::string> DictionaryStore::fileProblem(const struct stat& status, const std::string& path) {
    if (!S_ISREG(status.st_mode)) return path + " is not a regular file";
    if (status.st_uid != ::getuid()) return path + " is not owned by you";
    if (status.st_size > largestFile) return path + " is larger than " + std::to_string(largestFile / 1024) + " KB";
    return std::nullopt;
}

void DictionaryStore::refuse(const std::string& reason) {
    if (m_seen && std::holds_alternative<Refused>(*m_seen) && std::get<Refused>(*m_seen).reason == reason) return;
    m_seen = Refused{reason};
    m_log(reason + "; keeping the last good dictionary");
}

void DictionaryStore::reloadIfChanged() {
    const std::string path = m_file.string();
    if (!Paths::fileType(m_file)) {
        if (m_seen && std::holds_alternative<Missing>(*m_seen)) return;
        if (m_seen) m_log(path + " was removed; dictionary is empty");
        m_loaded = {UserDictionary::empty(), DictionaryReplacer(UserDictionary::empty())};
        m_seen = Missing{};
        return;
    }
    const std::string resolved = resolvedPath(m_file).string();
    struct stat status {};
    if (::stat(resolved.c_str(), &status) != 0) {
        refuse(path + " points to " + resolved + ", which doesn't exist");
        return;
    }
    if (const auto problem = fileProblem(status, resolved)) {
        refuse(*problem);
        return;
    }
    if (m_seen && *m_seen == Stamp(stampOf(resolved, status))) return;

    // O_NONBLOCK: the path may have become a named pipe since it was checked, and an open of
    // one would wait for a writer; fstat below refuses it.
    Descriptor descriptor(::open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (descriptor.get() < 0) {
        refuse("couldn't open " + resolved + ": " + systemErrorText(errno));
        return;
    }
    struct stat opened {};
    if (::fstat(descriptor.get(), &opened) != 0) {
        refuse("couldn't read " + resolved);
        return;
    }
    if (const auto problem = fileProblem(opened, resolved)) {
        refuse(*problem);
        return;
    }
    std::string bytes;
    if (!readAll(descriptor.get(), bytes)) {
        refuse("couldn't read " + resolved + ": " + systemErrorText(errno));
        return;
    }
    m_seen = stampOf(resolved, opened);
    try {
        UserDictionary dictionary = UserDictionary::parse(bytes);
        DictionaryReplacer replacer(dictionary);
        Log::info("dictionary: " + std::to_string(dictionary.terms.size()) + " words \u00B7 " +
                  std::to_string(dictionary.replacements.size()) + " with replacements");
        m_loaded = {std::move(dictionary), std::move(replacer)};
    } catch (const DictionaryParseError& error) {
        m_log(m_file.filename().string() + " not loaded, " + error.what() + "; keeping the last good version");
    }
}

void DictionaryStore::writeExclusively(std::string_view bytes, const fs::path& destination) {
    const fs::path staging =
        destination.parent_path() / ("." + destination.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
    const int descriptor = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) throw systemError(errno ? errno : EIO);
    Descriptor owned(descriptor);
    if (!writeAll(owned.get(), bytes)) {
        const int number = errno;
        ::unlink(staging.c_str());
        throw systemError(number);
    }
    if (owned.close() != 0) {
        const int number = errno;
        ::unlink(staging.c_str());
        throw systemError(number);
    }
    if (!renameExclusively(staging, destination)) {
        const int number = errno;
        ::unlink(staging.c_str());
        throw systemError(number);
    }
}

DictionaryMigrationOutcome DictionaryStore::migrateLegacy(const fs::path& textFile, const fs::path& formerFile) {
    if (Paths::fileType(textFile) || !Paths::fileType(formerFile)) return {};
    const std::string name = formerFile.filename().string();
    const auto warn = [&](const std::string& why) {
        Log::warning(name + " not converted, " + why + "; fix it and relaunch Tovrin");
        return DictionaryMigrationOutcome{DictionaryMigrationOutcome::Kind::notConverted, {}};
    };
    const std::string resolved = resolvedPath(formerFile).string();
    struct stat status {};
    if (::stat(resolved.c_str(), &status) != 0) return warn("it points to " + resolved + ", which doesn't exist");
    if (const auto problem = fileProblem(status, resolved)) return warn(*problem);

    UserDictionary former;
    try {
        Descriptor descriptor(::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        if (descriptor.get() >= 0 && ::fstat(descriptor.get(), &opened) == 0) {
            if (const auto problem = fileProblem(opened, resolved)) throw std::runtime_error(*problem);
        }
        std::string bytes;
        if (descriptor.get() < 0 || !readAll(descriptor.get(), bytes)) {
            throw std::system_error(errno, std::generic_category(), "couldn't read " + resolved);
        }
        former = UserDictionary::parseLegacy(bytes);
    } catch (const std::exception& error) {
        return warn(error.what());
    }

    const UserDictionary::FileText file = UserDictionary::fileText(former.terms, former.replacements);
    try {
        writeExclusively(file.text, textFile);
    } catch (const std::exception& error) {
        return warn("couldn't write " + textFile.string() + ": " + error.what());
    }

    std::string suffix;
    const std::string backupName = name + ".bak";
    if (!renameExclusively(formerFile, formerFile.parent_path() / backupName)) {
        suffix = "; couldn't rename it to " + backupName + " (" + systemErrorText(errno) + "), so it stays, unused";
    }
    std::map<std::string, std::string> kept;
    for (const auto& [language, sentence] : former.examples) {
        if (!trimmed(sentence).empty()) kept[language] = sentence;
    }
    Log::info("dictionary: converted " + name + " to " + textFile.filename().string() + ": " +
              std::to_string(file.rows) + " words, " + std::to_string(former.replacements.size()) + " replacements, " +
              std::to_string(kept.size()) + " example sentences, " + std::to_string(file.skipped) + " entries skipped" +
              suffix);
    return {DictionaryMigrationOutcome::Kind::converted, std::move(kept)};
}

} // namespace tovrin
