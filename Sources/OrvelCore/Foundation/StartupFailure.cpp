#include "OrvelCore/Foundation/StartupFailure.hpp"

#include <utility>

namespace tovrin {

StartupFailure::StartupFailure(Case errorCase, std::string message, std::string modelID, std::exception_ptr error)
    : std::runtime_error(std::move(message))
    , m_case(errorCase)
    , m_modelID(std::move(modelID))
    , m_error(std::move(error)) {}

StartupFailure StartupFailure::unknownModel(std::string modelID) {
    std::string message = "unknown model: " + modelID + "\npick one from `tovrin models list` and update --model";
    return StartupFailure(Case::unknownModel, std::move(message), std::move(modelID));
}

StartupFailure StartupFailure::warmupFailed(std::exception_ptr error) {
    return StartupFailure(Case::warmupFailed, "couldn't load the speech model: " + describeError(error), {}, error);
}

StartupFailure StartupFailure::hotkeyUnavailable(std::exception_ptr error) {
    return StartupFailure(Case::hotkeyUnavailable, "couldn't watch the dictation key: " + describeError(error), {},
                          error);
}

StartupFailure StartupFailure::microphoneDenied() {
    return StartupFailure(Case::microphoneDenied, "Tovrin is not allowed to use the microphone");
}

StartupFailure StartupFailure::noModelsRegistered() {
    return StartupFailure(Case::noModelsRegistered, "no speech models are registered in this build");
}

StartupFailure StartupFailure::checksFailed() {
    return StartupFailure(Case::checksFailed, "startup checks failed; fix what the checks above report, or start "
                                              "with --skip-doctor");
}

bool StartupFailure::isPermanent() const {
    switch (m_case) {
    case Case::unknownModel: return true;
    case Case::warmupFailed: return false;
    case Case::hotkeyUnavailable: return false;
    case Case::microphoneDenied: return true;
    case Case::noModelsRegistered: return true;
    case Case::checksFailed: return false;
    }
    return false;
}

} // namespace tovrin
