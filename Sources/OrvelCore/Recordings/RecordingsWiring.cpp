#include "OrvelCore/Recordings/RecordingsWiring.hpp"

#include "OrvelCore/Ask/AskWiring.hpp"
#include "OrvelCore/HandoffActions/HandoffWiring.hpp"

namespace tovrin::RecordingsWiring {

void connect(RecordingsModel& model, const Services& services) {
    model.askEngine = AskWiring::engine(services.engines, model.settings);
    model.suggestionWriter = AskWiring::writer(services.engines, model.settings);
    model.suggestions.canRun = AskWiring::canRun(model.settings, services.access, services.account);
    model.ask.unavailableReason = AskWiring::unavailableReason(model.settings, services.access, services.account,
                                                                services.engines.readiness);
    model.taskSystems = HandoffWiring::taskSystems(model.settings, services.keychain);

    auto& handoff = model.handoff;
    HandoffWiring::connect(handoff, model.settings, services.host, services.keychain);
    handoff.useDefaults(model.defaults);
    Workspace& workspace = services.workspace;
    handoff.openAddress = [&workspace](const std::string& url) { return workspace.openURL(url); };
    handoff.copyText = [&workspace](const std::string& text) { workspace.copyText(text); };
    SettingsStore& settings = model.settings;
    handoff.agentFolder = [&settings] { return settings.current().integrations.agentFolder; };
    handoff.saveAgentFolder = [&settings](const std::string& folder) {
        Settings changed = settings.current();
        changed.integrations.agentFolder = folder;
        settings.save(changed);
    };
}

} // namespace tovrin::RecordingsWiring
