#include "OrvelCore/Commands/StartupChecks.hpp"

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/StartupFailure.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"

namespace tovrin::StartupChecks {

TranscriptionModel run(const std::optional<std::string>& modelID, std::optional<HotkeyKey> hotkey, bool skip,
                       const DoctorReport::Inputs& inputs, std::ostream& out) {
    if (!skip) {
        const auto checks = DoctorReport::run(hotkey, inputs);
        if (!DoctorReport::allOK(checks)) {
            Log::info("startup checks failed:");
            DoctorReport::print(checks, out);
            throw StartupFailure::checksFailed();
        }
    }
    if (modelID) {
        if (auto model = ModelRegistry::find(*modelID)) return *model;
        throw StartupFailure::unknownModel(*modelID);
    }
    if (auto model = ModelRegistry::recommended()) return *model;
    throw StartupFailure::noModelsRegistered();
}

} // namespace tovrin::StartupChecks
