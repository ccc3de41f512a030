#include "OrvelCore/App/UpdateInstaller.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "OrvelCore/Foundation/FileDescriptor.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Log.hpp"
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

// The names the installer gives its own files beside each one it puts in place: the new
// file while it is written, and the old one while the new ones go in.
std::string stagingName(const std::string& name) { return "." + name + ".update"; }
std::string keptName(const std::string& name) { return "." + name + ".previous"; }

// Whether `part` is a name the installer makes for a file of its own: an entry of that name
// would be written over by, or write over, the staging or the kept copy of another.
bool isInstallerName(const std::string& part) {
    const auto made = [&](std::string_view ending) {
        return part.size() > ending.size() + 1 && part.front() == '.' && part.ends_with(ending);
    };
    return made(".update") || made(".previous");
}

// A folder of the tree that is a link would have the install write wherever it points, so
// the tree is walked one folder at a time without following links. The folder `relative`
// inside the tree, opened; an invalid descriptor when a part of it is missing. With `made`,
// the missing parts are made, each one noted there.
FileDescriptor openFolder(int tree, const std::filesystem::path& relative,
                          std::vector<std::filesystem::path>* made = nullptr) {
    FileDescriptor folder(::fcntl(tree, F_DUPFD_CLOEXEC, 0));
    if (!folder.valid()) throw std::system_error(errno, std::generic_category(), "the installed tree");
    std::filesystem::path walked;
    for (const auto& part : relative) {
        walked /= part;
        int next = ::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && made) {
            if (::mkdirat(folder.get(), part.c_str(), 0755) == 0) made->push_back(walked);
            else if (errno != EEXIST) throw std::system_error(errno, std::generic_category(), walked.string());
            next = ::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            const int failure = errno;
            if (failure == ENOENT) return FileDescriptor();
            struct stat status {};
            if (::fstatat(folder.get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
                throw UpdateInstallError("the installed tree has a link in place of a folder: " + walked.string());
            throw std::system_error(failure, std::generic_category(), walked.string());
        }
        folder = FileDescriptor(next);
    }
    return folder;
}

// One file of the install: where it goes inside the tree, and whether it replaced a file.
struct Staged {
    std::filesystem::path folder; // inside the tree
    std::string name;
    bool replaces = false;

    std::filesystem::path target() const { return folder / name; }
    std::filesystem::path staging() const { return folder / stagingName(name); }
    std::filesystem::path previous() const { return folder / keptName(name); } // kept until all are in place
};

// The open folder of the files in hand, opened again only when the next file lies elsewhere.
class FolderInTree {
public:
    explicit FolderInTree(int tree) : m_tree(tree) {}
    // An invalid descriptor when the folder is missing.
    int at(const std::filesystem::path& relative) {
        if (!m_folder || m_path != relative) {
            m_folder = openFolder(m_tree, relative);
            m_path = relative;
        }
        return m_folder->get();
    }

private:
    int m_tree;
    std::filesystem::path m_path;
    std::optional<FileDescriptor> m_folder;
};

// The install's own record in the tree, written before anything is staged and again before the
// first rename: a process killed halfway leaves it, and the next start finishes the install
// (every new file was written whole before the renames began) or undoes the staging.
constexpr std::string_view journalName = ".tovrin-update.json";

enum class Stage { staging, committing };

void writeJournal(const std::filesystem::path& tree, Stage stage, const std::vector<Staged>& files,
                  const std::vector<std::filesystem::path>& folders) {
    Json entries = Json::array();
    for (const Staged& file : files) {
        entries.push_back({{"target", file.target().generic_string()},
                           {"staging", file.staging().generic_string()},
                           {"previous", file.previous().generic_string()}});
    }
    Json made = Json::array();
    for (const auto& folder : folders)
        made.push_back(folder.generic_string());
    const Json journal = {{"stage", stage == Stage::staging ? "staging" : "committing"}, {"files", entries}, {"folders", made}};
    writeFileAtomically(tree / journalName, journal.dump(), 0600);
}

// What a failed install leaves: nothing of its own.
void removeStaged(int tree, const std::vector<Staged>& staged, const std::vector<std::filesystem::path>& made) {
    FolderInTree folder(tree);
    for (const Staged& file : staged) {
        try {
            if (const int at = folder.at(file.folder); at >= 0) ::unlinkat(at, stagingName(file.name).c_str(), 0);
        } catch (const std::exception&) {
        }
    }
    for (auto made_ = made.rbegin(); made_ != made.rend(); ++made_) {
        try {
            if (FileDescriptor parent = openFolder(tree, made_->parent_path()); parent.valid())
                ::unlinkat(parent.get(), made_->filename().c_str(), AT_REMOVEDIR); // only while empty
        } catch (const std::exception&) {
        }
    }
}

// Puts every staged file in its place, or, when one cannot go, puts back what the others
// replaced: the installed program is either the old one or the new one, never a mix.
void commit(int tree, std::vector<Staged>& staged) {
    FolderInTree folder(tree);
    std::size_t placed = 0;
    try {
        for (; placed < staged.size(); ++placed) {
            Staged& file = staged[placed];
            const int at = folder.at(file.folder);
            if (at < 0) throw std::system_error(ENOENT, std::generic_category(), file.folder.string());
            const std::string kept = keptName(file.name);
            ::unlinkat(at, kept.c_str(), 0);
            // A second name for the installed file, so the rename below replaces it atomically
            // and it can still come back.
            if (::linkat(at, file.name.c_str(), at, kept.c_str(), 0) == 0) file.replaces = true;
            else if (errno != ENOENT) throw std::system_error(errno, std::generic_category(), file.target().string());
            if (::renameat(at, stagingName(file.name).c_str(), at, file.name.c_str()) != 0)
                throw std::system_error(errno, std::generic_category(), file.target().string());
        }
    } catch (...) {
        for (std::size_t index = placed; index-- > 0;) {
            const Staged& file = staged[index];
            const int at = folder.at(file.folder);
            if (file.replaces) ::renameat(at, keptName(file.name).c_str(), at, file.name.c_str());
            else ::unlinkat(at, file.name.c_str(), 0);
        }
        if (placed < staged.size() && staged[placed].replaces) {
            const int at = folder.at(staged[placed].folder);
            ::unlinkat(at, keptName(staged[placed].name).c_str(), 0);
        }
        throw;
    }
    for (const Staged& file : staged) {
        if (file.replaces) ::unlinkat(folder.at(file.folder), keptName(file.name).c_str(), 0);
    }
}

} // namespace

void install(const std::filesystem::path& archivePath, const std::filesystem::path& tree) {
    int error = 0;
    std::unique_ptr<zip_t, ZipDeleter> archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &error));
    if (!archive) throw UpdateInstallError("the update archive cannot be opened");
    // An install that a crash cut short is settled before another begins.
    recover(tree);
    const FileDescriptor treeFolder(::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!treeFolder.valid()) throw std::system_error(errno, std::generic_category(), tree.string());

    // Every entry is checked before anything is written: an archive that names one place twice
    // (also as "bin//tovrin") would have its second copy stage over the first, and one named as
    // the installer names its own files beside another (".tovrin.update") would be staged over
    // by it or taken for it.
    struct Entry {
        zip_uint64_t index = 0;
        std::string name;
        std::filesystem::path relative;
        mode_t mode = 0;
        bool folder = false;
    };
    std::vector<Entry> entries;
    std::set<std::string> places;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* rawName = zip_get_name(archive.get(), static_cast<zip_uint64_t>(index), 0);
        if (!rawName) throw UpdateInstallError("the update archive is damaged");
        Entry entry{.index = static_cast<zip_uint64_t>(index), .name = rawName, .relative = relativePath(rawName)};
        if (entry.relative == std::filesystem::path(journalName))
            throw UpdateInstallError("the update archive holds an unsafe name: " + entry.name);
        for (const auto& part : entry.relative)
            if (isInstallerName(part.string()))
                throw UpdateInstallError("the update archive holds a name the installer uses: " + entry.name);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive.get(), entry.index, 0, &system, &attributes);
        entry.mode = system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
        if (S_ISLNK(entry.mode)) throw UpdateInstallError("the update archive holds a link: " + entry.name);
        entry.folder = entry.name.back() == '/' || S_ISDIR(entry.mode);
        if (!places.insert(entry.relative.generic_string()).second)
            throw UpdateInstallError("the update archive names one place twice: " + entry.name);
        entries.push_back(std::move(entry));
    }

    std::vector<Staged> staged;
    for (const Entry& entry : entries) {
        if (entry.folder) continue;
        staged.push_back({.folder = entry.relative.parent_path(), .name = entry.relative.filename().string()});
    }
    if (staged.empty()) throw UpdateInstallError("the update archive is empty");
    // The folders the install will make, so that undoing it can take them away again; a folder
    // of the tree that is a link refuses the install here, before anything is written.
    std::vector<std::filesystem::path> missing;
    for (const Entry& entry : entries) {
        std::filesystem::path walked;
        for (const auto& part : entry.folder ? entry.relative : entry.relative.parent_path()) {
            walked /= part;
            if (openFolder(treeFolder.get(), walked).valid()) continue;
            if (std::find(missing.begin(), missing.end(), walked) == missing.end()) missing.push_back(walked);
        }
    }
    std::sort(missing.begin(), missing.end()); // outermost first
    writeJournal(tree, Stage::staging, staged, missing);

    std::vector<std::filesystem::path> made;
    std::size_t written = 0;
    try {
        for (const Entry& entry : entries) {
            if (entry.folder) {
                openFolder(treeFolder.get(), entry.relative, &made);
                continue;
            }
            Staged& file = staged[written];
            const FileDescriptor folder = openFolder(treeFolder.get(), file.folder, &made);
            const std::string staging = stagingName(file.name);
            const mode_t fileMode = (entry.mode & 0111) ? 0755 : 0644;
            ::unlinkat(folder.get(), staging.c_str(), 0);
            FileDescriptor output(::openat(folder.get(), staging.c_str(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode));
            if (!output.valid()) throw std::system_error(errno, std::generic_category(), file.staging().string());
            ++written;
            std::unique_ptr<zip_file_t, ZipFileDeleter> source(zip_fopen_index(archive.get(), entry.index, 0));
            if (!source) throw UpdateInstallError("the update archive is damaged: " + entry.name);
            char buffer[64 * 1024];
            while (true) {
                const zip_int64_t read = zip_fread(source.get(), buffer, sizeof buffer);
                if (read < 0) throw UpdateInstallError("the update archive is damaged: " + entry.name);
                if (read == 0) break;
                const char* next = buffer;
                zip_int64_t left = read;
                while (left > 0) {
                    const ssize_t put = ::write(output.get(), next, static_cast<std::size_t>(left));
                    if (put < 0) {
                        if (errno == EINTR) continue;
                        throw std::system_error(errno, std::generic_category(), file.staging().string());
                    }
                    next += put;
                    left -= put;
                }
            }
            if (::fchmod(output.get(), fileMode) != 0 || ::fsync(output.get()) != 0)
                throw std::system_error(errno, std::generic_category(), file.staging().string());
        }
        writeJournal(tree, Stage::committing, staged, missing);
        commit(treeFolder.get(), staged);
    } catch (...) {
        staged.resize(written);
        removeStaged(treeFolder.get(), staged, made);
        ::unlink((tree / journalName).c_str());
        throw;
    }
    ::unlink((tree / journalName).c_str());
}

void recover(const std::filesystem::path& tree) {
    const auto journalFile = tree / journalName;
    std::optional<std::string> text;
    try {
        text = readFile(journalFile, {.followLinks = false, .largest = 64u << 20});
    } catch (const std::exception& error) {
        Log::warning(std::string("update: the record of an unfinished install cannot be read: ") + error.what());
        return;
    }
    if (!text) return;
    std::vector<Staged> files;
    std::vector<std::filesystem::path> folders;
    std::string stage;
    try {
        const Json journal = json::parse(*text);
        stage = json::decode<std::string>(journal.at("stage"), "stage");
        // Each place is checked again: the record lies in a folder others may write to. The
        // staging and kept names are the installer's own, beside each target.
        for (const Json& file : journal.at("files")) {
            const auto target = relativePath(json::decode<std::string>(file.at("target"), "target"));
            files.push_back({.folder = target.parent_path(), .name = target.filename().string()});
        }
        for (const Json& folder : journal.at("folders"))
            folders.push_back(relativePath(json::decode<std::string>(folder, "folders")));
    } catch (const std::exception& error) {
        Log::warning(std::string("update: the record of an unfinished install is damaged; removed: ") + error.what());
        ::unlink(journalFile.c_str());
        return;
    }
    const FileDescriptor treeFolder(::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!treeFolder.valid()) return;
    FolderInTree folderOf(treeFolder.get());
    // The folder of `file`, never through a link; -1 when it is missing or a link.
    const auto at = [&](const Staged& file) {
        try {
            return folderOf.at(file.folder);
        } catch (const std::exception& error) {
            Log::warning(std::string("update: left alone while settling an unfinished install: ") + error.what());
            return -1;
        }
    };
    const auto exists = [](int folder, const std::string& name) {
        struct stat status {};
        return folder >= 0 && ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    };
    const auto removeFolders = [&] {
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
            try {
                if (FileDescriptor parent = openFolder(treeFolder.get(), folder->parent_path()); parent.valid())
                    ::unlinkat(parent.get(), folder->filename().c_str(), AT_REMOVEDIR); // only while empty
            } catch (const std::exception&) {
            }
        }
    };
    if (stage == "committing") {
        // Every new file was written whole before the first rename: put the rest in place.
        bool finished = true;
        for (const Staged& file : files) {
            const int folder = at(file);
            if (folder < 0) {
                finished = false;
                continue;
            }
            const std::string staging = stagingName(file.name);
            if (exists(folder, staging) && ::renameat(folder, staging.c_str(), folder, file.name.c_str()) != 0)
                finished = false;
        }
        if (finished) {
            for (const Staged& file : files)
                ::unlinkat(at(file), keptName(file.name).c_str(), 0);
            ::unlink(journalFile.c_str());
            Log::info("update: finished an install that was cut short");
            return;
        }
        // A file could not go in: the old files come back instead.
        for (const Staged& file : files) {
            const int folder = at(file);
            if (folder < 0) continue;
            const std::string kept = keptName(file.name);
            const std::string staging = stagingName(file.name);
            if (exists(folder, kept)) ::renameat(folder, kept.c_str(), folder, file.name.c_str());
            else if (!exists(folder, staging)) ::unlinkat(folder, file.name.c_str(), 0); // a file of its own
            ::unlinkat(folder, staging.c_str(), 0);
        }
        removeFolders();
        ::unlink(journalFile.c_str());
        Log::warning("update: undid an install that was cut short and could not be finished");
        return;
    }
    // Cut short while staging: nothing is in place yet.
    for (const Staged& file : files) {
        const int folder = at(file);
        if (folder < 0) continue;
        ::unlinkat(folder, stagingName(file.name).c_str(), 0);
        ::unlinkat(folder, keptName(file.name).c_str(), 0);
    }
    removeFolders();
    ::unlink(journalFile.c_str());
    Log::info("update: removed what an install cut short had staged");
}

} // namespace tovrin::UpdateInstaller
