#include "OrvelCore/Foundation/RecordingLibrary.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "OrvelCore/Foundation/FileDescriptor.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {
namespace {

void requireSingleName(std::string_view name) {
    if (!Paths::isSingleComponent(name)) throw PathError(PathError::Case::notASingleName, std::string(name));
}

constexpr std::uintmax_t largestRecord = RecordingLibrary::largestRecord;

// On a full disk the staging file of an atomic write gets no space, while the record already
// there holds some. Its text is written over the old one when it fits in the space the file
// already has, so that nothing new is asked of the disk; otherwise it stays as it was. Answers
// whether the record was written.
bool overwriteInPlace(const std::filesystem::path& folder, std::string_view bytes) {
    const FileDescriptor opened(openFolderNoFollow(folder));
    const FileDescriptor file(::openat(opened.get(), std::string(RecordingLibrary::recordFileName).c_str(),
                                       O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) return false;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (bytes.size() > static_cast<std::uintmax_t>(info.st_blocks) * 512) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::pwrite(file.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) == 0 && ::fsync(file.get()) == 0;
}

// The library is listed by many callers, at start and at each refresh; a folder it skips is
// worth one line in the log, not one per listing.
void logSkippedOnce(const std::filesystem::path& folder, bool warning, const std::string& line) {
    static std::mutex mutex;
    static std::set<std::string> logged;
    {
        const std::lock_guard lock(mutex);
        if (!logged.insert(folder.string() + '\n' + line).second) return;
    }
    if (warning)
        Log::warning(line);
    else
        Log::info(line);
}

// The record in `folder`, whose name is the record's id; none for anything unreadable.
std::optional<RecordingInfo> readRecord(const std::filesystem::path& folder, const std::string& id) {
    try {
        const auto text =
            readFile(folder / RecordingLibrary::recordFileName, {.followLinks = false, .largest = largestRecord});
        if (!text) return std::nullopt;
        RecordingInfo info = RecordingInfo::decode(*text);
        // A folder renamed or copied by hand keeps its old id inside; the folder is where
        // the recording is, so that is its id.
        info.id = id;
        return info;
    } catch (const FileTooLarge& error) {
        logSkippedOnce(folder, true, "recordings: " + id + ": recording.json is not read: " + error.what());
        return std::nullopt;
    } catch (const NotARegularFile&) {
        logSkippedOnce(folder, true, "recordings: " + id + ": recording.json is not a regular file; skipped");
        return std::nullopt;
    } catch (const std::exception& error) {
        logSkippedOnce(folder, true,
                       "recordings: " + id + ": recording.json cannot be read (" + json::reasonWithoutQuote(error) +
                           "); the recording is not listed");
        return std::nullopt;
    }
}

} // namespace

std::uintmax_t RecordingLibrary::largestText(std::string_view name) {
    if (name == "summary.md" || name == "provisional-notes.md") return largestNotes;
    if (name == "transcript.md") return largestTranscript;
    if (name == recordFileName) return largestRecord;
    return largestFile;
}

std::filesystem::path RecordingLibrary::folder(std::string_view id) const {
    requireSingleName(id);
    return root / std::string(id);
}

std::filesystem::path RecordingLibrary::file(std::string_view id, std::string_view name) const {
    requireSingleName(name);
    return folder(id) / std::string(name);
}

std::vector<RecordingInfo> RecordingLibrary::all() const {
    auto records = allWithUnfinished();
    std::erase_if(records, [](const RecordingInfo& info) { return info.writing; });
    return records;
}

std::vector<RecordingInfo> RecordingLibrary::allWithUnfinished() const {
    std::vector<std::pair<std::filesystem::path, std::string>> folders;
    std::error_code error;
    std::filesystem::directory_iterator entries(root, error);
    if (error) return {};
    for (const auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
        if (error) break;
        std::error_code typeError;
        std::string id = entries->path().filename().string();
        // The root may be a link (a folder on another disk); a link inside it is not a
        // recording, and following it would let writes land wherever it points.
        if (entries->is_symlink(typeError)) {
            logSkippedOnce(entries->path(), false,
                           "recordings: " + id + " is a symbolic link, not a recording folder; skipped");
            continue;
        }
        if (!entries->is_directory(typeError)) continue;
        if (!Paths::isSingleComponent(id)) continue;
        folders.emplace_back(entries->path(), std::move(id));
    }

    // A large library is read by a few threads at once, each a share of the folders: the
    // time goes into opening and decoding thousands of small files, not into the disk.
    std::vector<std::optional<RecordingInfo>> read(folders.size());
    auto readShare = [&](std::size_t first, std::size_t last) {
        for (std::size_t index = first; index < last; ++index)
            read[index] = readRecord(folders[index].first, folders[index].second);
    };
    constexpr std::size_t foldersPerThread = 512, mostThreads = 4;
    const std::size_t threads = std::max<std::size_t>(
        1, std::min({folders.size() / foldersPerThread, mostThreads, std::size_t(std::thread::hardware_concurrency())}));
    {
        std::vector<std::jthread> helpers;
        const std::size_t share = (folders.size() + threads - 1) / threads;
        for (std::size_t thread = 1; thread < threads; ++thread)
            helpers.emplace_back(readShare, thread * share, std::min(folders.size(), (thread + 1) * share));
        readShare(0, std::min(folders.size(), share));
    }

    std::vector<RecordingInfo> records;
    records.reserve(folders.size());
    for (auto& info : read)
        if (info) records.push_back(std::move(*info));
    std::sort(records.begin(), records.end(), [](const RecordingInfo& left, const RecordingInfo& right) {
        if (left.createdAt != right.createdAt) return left.createdAt > right.createdAt;
        return left.id > right.id;
    });
    return records;
}

std::optional<RecordingInfo> RecordingLibrary::load(std::string_view id) const {
    const auto path = folder(id);
    return readRecord(path, std::string(id));
}

RecordingInfo RecordingLibrary::create(Date date, RecordingInfo::Kind kind) const {
    Paths::prepareDirectory(root);
    const std::string base = posixDateString(date, "yyyy-MM-dd HH.mm.ss");
    std::string name = base;
    for (int number = 2;; ++number) {
        const auto path = folder(name);
        // mkdir is the test of whether the name is taken, so two recordings started in the
        // same second never share a folder.
        if (::mkdir(path.c_str(), 0700) == 0) {
            Paths::prepareDirectory(path);
            break;
        }
        if (errno != EEXIST) {
            throw std::filesystem::filesystem_error("cannot create the recording folder", path,
                                                    std::error_code(errno, std::generic_category()));
        }
        name = base + " " + std::to_string(number);
    }
    RecordingInfo info;
    info.id = name;
    info.createdAt = wholeSeconds(date);
    info.kind = kind;
    info.videoFile = RecordingInfo::defaultMediaName(date, kind);
    return info;
}

namespace {
std::atomic<std::uint64_t> changes{0};
std::atomic<std::uint64_t> textWrites{0};
}

void RecordingLibrary::save(const RecordingInfo& info) const {
    // Counted before the write: a list read while it lands is already out of date.
    changed();
    const std::string text = info.encoded();
    try {
        writeFileInFolder(folder(info.id), recordFileName, text, 0600);
    } catch (const std::filesystem::filesystem_error& error) {
        if (error.code() != std::errc::no_space_on_device || !overwriteInPlace(folder(info.id), text)) throw;
        Log::warning("recordings: the disk is full; " + info.id + "/" + std::string(recordFileName) + " written in place");
    }
}

bool RecordingLibrary::markDiskFull(std::string_view id) const noexcept {
    try {
        const FileDescriptor opened(openFolderNoFollow(folder(id)));
        const FileDescriptor mark(::openat(opened.get(), std::string(diskFullMarkName).c_str(),
                                           O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (mark.get() >= 0) {
            [[maybe_unused]] const int synced = ::fsync(opened.get()); // the mark is there either way
            return true;
        }
        Log::warning("recordings: cannot mark " + std::string(id) + " as unsaved for a full disk: " +
                     std::error_code(errno, std::generic_category()).message());
    } catch (const std::exception& error) {
        Log::warning("recordings: cannot mark " + std::string(id) + " as unsaved for a full disk: " + error.what());
    }
    return false;
}

bool RecordingLibrary::isMarkedDiskFull(std::string_view id) const noexcept {
    try {
        return Paths::fileType(file(id, diskFullMarkName)) == Paths::FileType::regular;
    } catch (const std::exception&) {
        return false;
    }
}

void RecordingLibrary::removeDiskFullMark(std::string_view id) const noexcept {
    try {
        std::error_code ignored;
        std::filesystem::remove(file(id, diskFullMarkName), ignored);
    } catch (const std::exception&) {
    }
}

std::uint64_t RecordingLibrary::changesMade() {
    return changes.load(std::memory_order_relaxed);
}

void RecordingLibrary::changed() {
    changes.fetch_add(1, std::memory_order_relaxed);
}

void RecordingLibrary::writePrivate(std::string_view text, const std::filesystem::path& file) {
    writeFileInFolder(file.parent_path(), file.filename().string(), text, 0600);
    textWrites.fetch_add(1, std::memory_order_release);
}

std::uint64_t RecordingLibrary::textsWritten() {
    return textWrites.load(std::memory_order_acquire);
}

} // namespace tovrin
