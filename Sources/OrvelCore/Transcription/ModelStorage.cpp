#include "OrvelCore/Transcription/ModelStorage.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <array>
#include <optional>
#include <chrono>
#include <ostream>
#include <system_error>
#include <thread>

#include "OrvelCore/Foundation/FileDescriptor.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Transcription/FileDigest.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"

namespace tovrin::ModelStorage {
namespace {

namespace fs = std::filesystem;

bool isPresent(const fs::path& path) {
    return Paths::fileType(path).has_value();
}

std::string tokenizerName(std::string engineID) {
    for (std::size_t at = engineID.find("openai_"); at != std::string::npos; at = engineID.find("openai_"))
        engineID.erase(at, 7);
    if (engineID.rfind("whisper-large-v3", 0) == 0) return "whisper-large-v3";
    return engineID;
}

// The application and a command may prepare the same model at once; they take turns through a
// lock file beside the download records, so that one transfer never writes into the other's.
// The lock goes with the descriptor, also when a process dies mid-transfer.
FileDescriptor takeDownloadTurn(const fs::path& lockFile, const std::stop_token& stop) {
    Paths::prepareDirectory(lockFile.parent_path());
    FileDescriptor lock(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid())
        throw std::system_error(errno, std::generic_category(), "cannot open " + lockFile.string());
    while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "cannot lock " + lockFile.string());
        throwIfStopRequested(stop);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return lock;
}

std::string describe(const std::exception& error) {
    return error.what();
}

// Moves a file or folder, copying it when the two places are on different file systems.
void moveItem(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error) return;
    if (error != std::errc::cross_device_link) throw fs::filesystem_error("cannot move", from, to, error);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::remove_all(from);
}

std::optional<Manifest> readManifest(const fs::path& folder) {
    try {
        const auto text = readFile(folder / manifestName);
        if (!text) return std::nullopt;
        return parseManifest(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void writeManifest(const fs::path& folder, const Manifest& manifest) {
    OrderedJson object = OrderedJson::object();
    object["repository"] = manifest.repository;
    object["revision"] = manifest.revision;
    object["file"] = manifest.file;
    object["size"] = manifest.size;
    object["sha256"] = manifest.sha256;
    writeFileAtomically(folder / manifestName, writeJson(object, JsonFormat::editableFile()), 0600);
}

std::int64_t regularFileSize(const fs::path& file) {
    if (Paths::fileType(file) != Paths::FileType::regular) return -1;
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

bool fileMatches(const fs::path& file, std::int64_t size, const std::string& sha256, const std::stop_token& stop) {
    if (size <= 0 || regularFileSize(file) != size) return false;
    return Sha256::ofFile(file, stop) == sha256;
}

bool isSha256(std::string_view text) {
    if (text.size() != 64) return false;
    for (const char character : text) {
        if (!((character >= '0' && character <= '9') || (character >= 'a' && character <= 'f'))) return false;
    }
    return true;
}

} // namespace

std::optional<Manifest> parseManifest(std::string_view text) {
    try {
        const Json object = json::parse(text);
        if (!object.is_object()) return std::nullopt;
        Manifest manifest;
        json::read(object, "repository", manifest.repository);
        json::read(object, "revision", manifest.revision);
        json::read(object, "file", manifest.file);
        json::read(object, "size", manifest.size);
        json::read(object, "sha256", manifest.sha256);
        return manifest;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

std::optional<fs::path> modelFile(const TranscriptionModel& model, const fs::path& base) {
    if (!model.engineID) return std::nullopt;
    const auto name = hubFileName(*model.engineID);
    if (!name) return std::nullopt;
    return base / modelPaths(*model.engineID).modelFolder / *name;
}

namespace {

fs::path failureFile(const fs::path& base) {
    return base / "models" / "last-failure.txt";
}

} // namespace

std::optional<std::string> lastFailure(const fs::path& base) {
    try {
        return readFile(failureFile(base));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void recordFailure(const fs::path& base, const std::string& text) {
    try {
        Paths::prepareDirectory(failureFile(base).parent_path());
        writeFileAtomically(failureFile(base), text, 0600);
    } catch (const std::exception& error) {
        Log::warning(std::string("model: couldn't keep the failure for the doctor: ") + error.what());
    }
}

void clearFailure(const fs::path& base) {
    std::error_code ignored;
    fs::remove(failureFile(base), ignored);
}

ModelPaths modelPaths(std::string_view engineID) {
    const fs::path models = "models";
    const fs::path repositoryFolder = models / fs::path(std::string(repository));
    return {
        .modelFolder = repositoryFolder / std::string(engineID),
        .downloadRecords = repositoryFolder / ".cache/huggingface/download" / std::string(engineID),
        .tokenizerFolder = models / "openai" / tokenizerName(std::string(engineID)),
    };
}

std::optional<std::string> hubFileName(std::string_view engineID) {
    struct Entry {
        std::string_view engineID;
        std::string_view file;
    };
    static constexpr std::array<Entry, 4> files{{
        {"openai_whisper-base.en", "ggml-base.en.bin"},
        {"openai_whisper-small.en", "ggml-small.en.bin"},
        {"openai_whisper-small", "ggml-small.bin"},
        {"openai_whisper-large-v3-v20240930_turbo", "ggml-large-v3-turbo.bin"},
    }};
    for (const Entry& entry : files) {
        if (entry.engineID == engineID) return std::string(entry.file);
    }
    return std::nullopt;
}

fs::path downloadBase(const Paths::Environment& environment) {
    return Paths::Layout::folder(Paths::Layout::current(environment), Paths::Layout::Folder::appSupport);
}

fs::path formerBase(const Paths::Environment& environment) {
    // The home folder as the layout sees it: the config folder's default sits in it.
    fs::path home;
    if (auto value = environment("HOME"); value && !value->empty()) {
        home = *value;
    } else {
        home = Paths::Layout::current(environment).new_.config.parent_path().parent_path();
    }
    return home / "Documents" / "huggingface";
}

bool isCached(const TranscriptionModel& model, const fs::path& base) {
    if (!model.engineID) return false;
    return isPresent(base / modelPaths(*model.engineID).modelFolder);
}

bool hasFormerModels(const fs::path& former) {
    for (const TranscriptionModel& model : ModelRegistry::models()) {
        if (model.engineID && isPresent(former / modelPaths(*model.engineID).modelFolder)) return true;
    }
    return false;
}

void removeFolderIfEmpty(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return;
    if (entries != fs::directory_iterator()) return;
    fs::remove(folder, error);
}

void migrateModels(const fs::path& base, const fs::path& former, std::ostream& out) {
    if (!isPresent(former)) return;
    try {
        Paths::prepareDirectory(base);
    } catch (const std::exception& error) {
        Log::warning("model migration skipped: " + describe(error));
        return;
    }
    for (const TranscriptionModel& model : ModelRegistry::models()) {
        if (!model.engineID) continue;
        const ModelPaths paths = modelPaths(*model.engineID);
        if (!isPresent(former / paths.modelFolder)) continue;
        if (isPresent(base / paths.modelFolder)) {
            out << "  " << model.id << ": already in " << base.string() << "; the old copy in " << former.string()
                << " can be deleted\n";
            continue;
        }
        try {
            for (const fs::path& relative : {paths.modelFolder, paths.downloadRecords, paths.tokenizerFolder}) {
                if (!isPresent(former / relative) || isPresent(base / relative)) continue;
                fs::create_directories((base / relative).parent_path());
                moveItem(former / relative, base / relative);
            }
        } catch (const std::exception& error) {
            Log::warning("couldn't move " + model.id + ": " + describe(error));
            continue;
        }
        out << "✓ moved " << model.id << " to " << base.string() << "\n";
    }
    const fs::path repositoryFolder = former / "models" / fs::path(std::string(repository));
    for (const fs::path& folder :
         {repositoryFolder / ".cache/huggingface/download", repositoryFolder / ".cache/huggingface",
          repositoryFolder / ".cache", repositoryFolder, repositoryFolder.parent_path(), former / "models/openai",
          former / "models", former}) {
        removeFolderIfEmpty(folder);
    }
}

fs::path prepareModelFile(const TranscriptionModel& model, const fs::path& base, const ModelHubClient& hub,
                          const std::function<void(double)>& progress, const std::stop_token& stop) {
    if (!model.engineID) {
        throw ModelHubError(ModelHubError::Case::missingFile, "the model " + model.id + " names no engine variant");
    }
    const std::string engineID = *model.engineID;
    const auto fileName = hubFileName(engineID);
    if (!fileName) {
        throw ModelHubError(ModelHubError::Case::missingFile, "the model hub publishes no file for " + engineID);
    }
    const ModelPaths paths = modelPaths(engineID);
    const fs::path folder = base / paths.modelFolder;
    const fs::path file = folder / *fileName;

    if (const auto manifest = readManifest(folder);
        manifest && manifest->file == *fileName && fileMatches(file, manifest->size, manifest->sha256, stop))
        return file;

    // Whoever held the turn before may have put the model in place meanwhile.
    const FileDescriptor turn =
        takeDownloadTurn(base / paths.downloadRecords.parent_path() / (engineID + ".lock"), stop);
    const auto manifest = readManifest(folder);
    if (manifest && manifest->file == *fileName && fileMatches(file, manifest->size, manifest->sha256, stop))
        return file;
    if (manifest)
        Log::warning("model " + model.id + ": the stored file does not match its manifest; downloading it again");

    std::optional<ModelHubClient::Listing> fetched;
    try {
        fetched = hub.listing(std::string(repository), "main", stop);
    } catch (const ModelHubError& error) {
        // A file the user put in place by hand is used while the hub cannot check it; the
        // engine's loader still refuses anything that is not a model.
        std::error_code ignored;
        if (manifest || error.errorCase() != ModelHubError::Case::transfer || !fs::is_regular_file(file, ignored) ||
            fs::file_size(file, ignored) == 0)
            throw;
        Log::warning("model " + model.id + ": the model hub cannot be reached; using " + file.string() + " as it is");
        return file;
    }
    const ModelHubClient::Listing& listing = *fetched;
    const ModelHubClient::File* entry = listing.find(*fileName);
    if (!entry) {
        throw ModelHubError(ModelHubError::Case::missingFile,
                            "the model hub has no file " + *fileName + " in " + std::string(repository));
    }
    if (!isSha256(entry->sha256) || entry->size <= 0) {
        throw ModelHubError(ModelHubError::Case::badListing, "the model hub gives no checksum for " + *fileName);
    }
    const Manifest fresh{std::string(repository), listing.revision, *fileName, entry->size, entry->sha256};

    // A file already in place without a manifest (moved from the former folder) is kept when
    // it is the hub's file.
    if (!manifest && fileMatches(file, entry->size, entry->sha256, stop)) {
        writeManifest(folder, fresh);
        return file;
    }

    const fs::path records = base / paths.downloadRecords;
    Paths::prepareDirectory(records);
    const fs::path staging = records / (*fileName + ".part");
    const fs::path transferNote = records / "transfer.json";
    // A transfer left by an earlier run goes on only when it is of the same contents.
    {
        bool sameContents = false;
        if (const auto text = readFile(transferNote)) {
            try {
                const Json note = json::parse(*text);
                sameContents = note.is_object() && note.value("sha256", "") == entry->sha256 &&
                               note.value("size", std::int64_t{-1}) == entry->size;
            } catch (const std::exception&) {
                sameContents = false;
            }
        }
        if (!sameContents) {
            std::error_code ignored;
            fs::remove(staging, ignored);
            OrderedJson note = OrderedJson::object();
            note["revision"] = listing.revision;
            note["size"] = entry->size;
            note["sha256"] = entry->sha256;
            writeFileAtomically(transferNote, writeJson(note, JsonFormat::editableFile()));
        }
    }

    hub.download(
        std::string(repository), listing.revision, *entry, staging,
        [&](std::int64_t received, std::int64_t total) {
            if (progress && total > 0) progress(static_cast<double>(received) / static_cast<double>(total));
        },
        stop);

    if (Sha256::ofFile(staging, stop) != entry->sha256) {
        std::error_code ignored;
        fs::remove(staging, ignored);
        fs::remove(transferNote, ignored);
        throw ModelHubError(ModelHubError::Case::checksumMismatch,
                            "the download of " + *fileName +
                                " does not match the checksum that the model hub gives; it was deleted");
    }

    // The whole folder is made beside its place and renamed into it, so the model folder
    // never holds half a model.
    const fs::path ready = records / "ready";
    fs::remove_all(ready);
    Paths::prepareDirectory(ready);
    fs::rename(staging, ready / *fileName);
    writeManifest(ready, fresh);
    fs::remove_all(folder);
    Paths::prepareDirectory(folder.parent_path());
    fs::rename(ready, folder);
    std::error_code ignored;
    fs::remove_all(records, ignored);
    return file;
}

} // namespace tovrin::ModelStorage
