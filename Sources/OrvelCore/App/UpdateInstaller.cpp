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

struct Staged {
    std::filesystem::path staging;
    std::filesystem::path target;
    std::filesystem::path previous; // where the replaced file is kept until all are in place
    bool replaces = false;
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
        entries.push_back({{"target", std::filesystem::relative(file.target, tree).generic_string()},
                           {"staging", std::filesystem::relative(file.staging, tree).generic_string()},
                           {"previous", std::filesystem::relative(file.previous, tree).generic_string()}});
    }
    Json made = Json::array();
    for (const auto& folder : folders)
        made.push_back(std::filesystem::relative(folder, tree).generic_string());
    const Json journal = {{"stage", stage == Stage::staging ? "staging" : "committing"}, {"files", entries}, {"folders", made}};
    writeFileAtomically(tree / journalName, journal.dump(), 0600);
}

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
    // An install that a crash cut short is settled before another begins.
    recover(tree);

    // Every entry is checked before anything is written: an archive that names one place twice
    // (also as "bin//tovrin") would have its second copy stage over the first.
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
    std::vector<std::filesystem::path> made;
    for (const Entry& entry : entries) {
        if (entry.folder) continue;
        const auto target = tree / entry.relative;
        staged.push_back({target.parent_path() / ("." + target.filename().string() + ".update"), target,
                          target.parent_path() / ("." + target.filename().string() + ".previous")});
    }
    if (staged.empty()) throw UpdateInstallError("the update archive is empty");
    // The folders the install will make, so that undoing it can take them away again.
    std::vector<std::filesystem::path> missing;
    for (const Entry& entry : entries) {
        for (auto folder = entry.folder ? tree / entry.relative : (tree / entry.relative).parent_path();
             folder != tree && !std::filesystem::is_directory(folder); folder = folder.parent_path()) {
            if (std::find(missing.begin(), missing.end(), folder) == missing.end()) missing.push_back(folder);
        }
    }
    std::sort(missing.begin(), missing.end()); // outermost first
    writeJournal(tree, Stage::staging, staged, missing);

    std::size_t written = 0;
    try {
        for (const Entry& entry : entries) {
            if (entry.folder) {
                makeFolders(tree / entry.relative, made);
                continue;
            }
            Staged& file = staged[written];
            makeFolders(file.target.parent_path(), made);
            const mode_t fileMode = (entry.mode & 0111) ? 0755 : 0644;
            ::unlink(file.staging.c_str());
            FileDescriptor output(
                ::open(file.staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode));
            if (!output.valid()) throw std::system_error(errno, std::generic_category(), file.staging.string());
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
                        throw std::system_error(errno, std::generic_category(), file.staging.string());
                    }
                    next += put;
                    left -= put;
                }
            }
            if (::fchmod(output.get(), fileMode) != 0 || ::fsync(output.get()) != 0)
                throw std::system_error(errno, std::generic_category(), file.staging.string());
        }
        writeJournal(tree, Stage::committing, staged, missing);
        commit(staged);
    } catch (...) {
        staged.resize(written);
        removeStaged(staged, made);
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
    struct Recorded {
        std::filesystem::path target, staging, previous;
    };
    std::vector<Recorded> files;
    std::vector<std::filesystem::path> folders;
    std::string stage;
    try {
        const Json journal = json::parse(*text);
        stage = json::decode<std::string>(journal.at("stage"), "stage");
        // Each place is checked again: the record lies in a folder others may write to.
        const auto place = [&](const Json& value, const char* key) {
            return tree / relativePath(json::decode<std::string>(value.at(key), key));
        };
        for (const Json& file : journal.at("files"))
            files.push_back({place(file, "target"), place(file, "staging"), place(file, "previous")});
        for (const Json& folder : journal.at("folders"))
            folders.push_back(tree / relativePath(json::decode<std::string>(folder, "folders")));
    } catch (const std::exception& error) {
        Log::warning(std::string("update: the record of an unfinished install is damaged; removed: ") + error.what());
        ::unlink(journalFile.c_str());
        return;
    }
    const auto removeFolders = [&] {
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
            std::error_code ignored;
            std::filesystem::remove(*folder, ignored); // only while empty
        }
    };
    if (stage == "committing") {
        // Every new file was written whole before the first rename: put the rest in place.
        bool finished = true;
        for (const Recorded& file : files) {
            if (::access(file.staging.c_str(), F_OK) == 0 && ::rename(file.staging.c_str(), file.target.c_str()) != 0)
                finished = false;
        }
        if (finished) {
            for (const Recorded& file : files)
                ::unlink(file.previous.c_str());
            ::unlink(journalFile.c_str());
            Log::info("update: finished an install that was cut short");
            return;
        }
        // A file could not go in: the old files come back instead.
        for (const Recorded& file : files) {
            if (::access(file.previous.c_str(), F_OK) == 0) ::rename(file.previous.c_str(), file.target.c_str());
            else if (::access(file.staging.c_str(), F_OK) != 0) ::unlink(file.target.c_str()); // a file of its own
            ::unlink(file.staging.c_str());
        }
        removeFolders();
        ::unlink(journalFile.c_str());
        Log::warning("update: undid an install that was cut short and could not be finished");
        return;
    }
    // Cut short while staging: nothing is in place yet.
    for (const Recorded& file : files) {
        ::unlink(file.staging.c_str());
        ::unlink(file.previous.c_str());
    }
    removeFolders();
    ::unlink(journalFile.c_str());
    Log::info("update: removed what an install cut short had staged");
}

} // namespace tovrin::UpdateInstaller
