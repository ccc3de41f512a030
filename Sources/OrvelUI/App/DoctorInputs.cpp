#include "OrvelUI/App/DoctorInputs.hpp"

#include <algorithm>

#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/DetachedProcess.hpp"
#include "OrvelCore/Notes/EngineStatus.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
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
        .agents =
            [&mainQueue] {
                const EngineHost host = EngineHost::current(mainQueue);
                std::vector<std::string> found;
                for (const char* name : {"claude", "codex"})
                    if (EngineStatus::findInFolders(host, name) || findProgram(name)) found.emplace_back(name);
                return found;
            },
    };
}

} // namespace tovrin
