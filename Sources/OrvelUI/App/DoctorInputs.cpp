#include "OrvelUI/App/DoctorInputs.hpp"

#include <algorithm>

#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/DetachedProcess.hpp"
#include "OrvelCore/Notes/EngineStatus.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "OrvelCore/Transcription/ModelStorage.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"

namespace tovrin {

DoctorReport::Inputs systemDoctorInputs(DesktopFacilities& facilities, MainQueue& mainQueue) {
    const auto recommended = ModelRegistry::recommended();
    return {
        .facilities = facilities,
        .settingsFile = AppLaunch::configFolderInUse() / "settings.json",
        .hasDownloadedModel =
            [] {
                const auto& models = ModelRegistry::models();
                return std::any_of(models.begin(), models.end(),
                                   [](const TranscriptionModel& model) { return WhisperTranscriber::isCached(model); });
            },
        .hasFormerModels = [] { return WhisperTranscriber::hasFormerModels(); },
        .recommendedModel = recommended ? recommended->id : std::string("<id>"),
        .lastModelFailure = [] { return ModelStorage::lastFailure(ModelStorage::downloadBase()); },
        .modelFile = recommended ? ModelStorage::modelFile(*recommended, ModelStorage::downloadBase()) : std::nullopt,
        .agents =
            [&mainQueue] {
                const EngineHost host = EngineHost::current(mainQueue);
                std::vector<DoctorReport::Inputs::Agent> found;
                for (const SummaryEngine engine : {SummaryEngine::claude, SummaryEngine::codex}) {
                    const std::string name(engine.rawValue());
                    auto executable = EngineStatus::findInFolders(host, name);
                    if (!executable) executable = findProgram(name);
                    if (!executable) continue;
                    std::optional<EngineStatus::Account> account;
                    EngineStatus::checkAgent(host, *executable, engine,
                                             [&account](EngineStatus::Account state) { account = state; });
                    mainQueue.runUntil([&account] { return account.has_value(); });
                    found.push_back({name, EngineStatus::isReady(engine, *account)});
                }
                return found;
            },
    };
}

} // namespace tovrin
