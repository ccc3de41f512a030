#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Transcription/ModelHubClient.hpp"
#include "OrvelCore/Transcription/TranscriptionModel.hpp"

namespace tovrin {

// Where the speech models live on the disk, whether one is there, the one-time move from the
// former download folder, and the fetching of a model's file from the model hub.
//
// Under the download base (the app-support folder), each model variant has a model folder
// "models/<repository>/<engineID>" holding the model's ggml file and "manifest.json" (the
// hub revision, the file's name, size and SHA-256); the download records folder
// "models/<repository>/.cache/huggingface/download/<engineID>" holds a transfer in progress.
namespace ModelStorage {

// The public repository of single-file ggml Whisper models.
inline constexpr std::string_view repository = "ggerganov/whisper.cpp";
inline constexpr std::string_view manifestName = "manifest.json";

struct ModelPaths {
    std::filesystem::path modelFolder;
    std::filesystem::path downloadRecords;
    std::filesystem::path tokenizerFolder;
};
// The three places of a variant, relative to a download base.
ModelPaths modelPaths(std::string_view engineID);

// The ggml file of a variant in the repository; none for a variant the hub does not publish.
std::optional<std::string> hubFileName(std::string_view engineID);

// The app-support folder of the current layout (it may be the former product's).
std::filesystem::path downloadBase(const Paths::Environment& environment = Paths::processEnvironment);
// "Documents/huggingface" in the home folder, where the former product kept its models.
std::filesystem::path formerBase(const Paths::Environment& environment = Paths::processEnvironment);

// True when something is at the model folder; a model without `engineID` never is.
bool isCached(const TranscriptionModel& model, const std::filesystem::path& base);
// True when a catalogue model has anything at its model folder under the former base.
bool hasFormerModels(const std::filesystem::path& formerBase);
// Moves the catalogue's models from the former base into the download base, printing one line
// per model to `out` and warnings to the log, then removes the former folders left empty.
void migrateModels(const std::filesystem::path& base, const std::filesystem::path& formerBase, std::ostream& out);
// Removes the folder when it has no entries; failures are ignored.
void removeFolderIfEmpty(const std::filesystem::path& folder);

// Where a model's file goes, whole path, for a user who puts it there by hand; none for a model
// the hub does not publish.
std::optional<std::filesystem::path> modelFile(const TranscriptionModel& model, const std::filesystem::path& base);

// The last failure to make the start's model ready, one line kept in the models folder for
// `tovrin doctor` until a model is ready. Writing and clearing never fail; failures are logged.
std::optional<std::string> lastFailure(const std::filesystem::path& base);
void recordFailure(const std::filesystem::path& base, const std::string& text);
void clearFailure(const std::filesystem::path& base);

struct Manifest {
    std::string repository;
    std::string revision;
    std::string file;
    std::int64_t size = 0;
    std::string sha256;
};

// The fields of a manifest.json's text; none when it is not a JSON object of them.
std::optional<Manifest> parseManifest(std::string_view text);

// The model's file, whole and matching its manifest, downloading it from the hub when it is
// not on the disk or does not match. The transfer resumes what an earlier one left, is checked
// against the hub's SHA-256 before it is put in place, and a mismatch deletes it. Blocks the
// calling thread; `progress` gets the fraction done (0 to 1) from the transfer's thread.
std::filesystem::path prepareModelFile(const TranscriptionModel& model, const std::filesystem::path& base,
                                       const ModelHubClient& hub, const std::function<void(double)>& progress = {},
                                       const std::stop_token& stop = {});

} // namespace ModelStorage
} // namespace tovrin
