#include "Support/InstalledModel.hpp"

#include <fstream>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Transcription/FileDigest.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "OrvelCore/Transcription/ModelStorage.hpp"

namespace tovrin::InstalledModel {

namespace fs = std::filesystem;

TranscriptionModel catalogueModel(const fs::path& modelFile) {
    const std::string name = modelFile.filename().string();
    TranscriptionModel model =
        *ModelRegistry::find(name.find(".en") != std::string::npos ? "whisper-base.en" : "whisper-small");
    for (const auto& entry : ModelRegistry::models()) {
        if (entry.engineID && ModelStorage::hubFileName(*entry.engineID) == name) model = entry;
    }
    return model;
}

namespace {

// The model's file in its folder below `dataHome`, the folder made.
fs::path modelTarget(const TranscriptionModel& model, const fs::path& dataHome) {
    const fs::path modelFolder = dataHome / "tovrin" / ModelStorage::modelPaths(*model.engineID).modelFolder;
    fs::create_directories(modelFolder);
    return modelFolder / *ModelStorage::hubFileName(*model.engineID);
}

// The manifest a finished download writes beside the file.
void writeManifest(const fs::path& target) {
    const Json manifest{{"file", target.filename().string()},
                        {"size", fs::file_size(target)},
                        {"sha256", Sha256::ofFile(target)},
                        {"revision", "local"},
                        {"repository", std::string(ModelStorage::repository)}};
    writeFileAtomically(target.parent_path() / "manifest.json", manifest.dump());
}

} // namespace

void installFile(const fs::path& modelFile, const TranscriptionModel& model, const fs::path& dataHome) {
    const fs::path target = modelTarget(model, dataHome);
    std::error_code linkError;
    fs::create_hard_link(modelFile, target, linkError);
    if (linkError) fs::copy_file(modelFile, target);
    writeManifest(target);
}

void installBytes(std::span<const std::byte> bytes, const TranscriptionModel& model, const fs::path& dataHome) {
    const fs::path target = modelTarget(model, dataHome);
    std::ofstream(target, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    writeManifest(target);
}

} // namespace tovrin::InstalledModel
