#include "OrvelCore/HandoffActions/HandoffWiring.hpp"

#include "OrvelCore/Notes/EngineStatus.hpp"
#include "OrvelCore/Tasks/MCPTaskCreation.hpp"

namespace tovrin::HandoffWiring {

HandoffController::SystemMaker taskSystems(const SettingsStore& settings, Keychain& keychain) {
    return [&settings, &keychain](TaskTarget target) -> std::shared_ptr<TaskSystem> {
        return TaskTargets::system(target, settings.current().integrations, keychain);
    };
}

void connect(HandoffController& controller, const SettingsStore& settings, const EngineHost& host, Keychain& keychain) {
    controller.mcpServers = [&settings] { return settings.current().integrations.mcpServers; };
    controller.createOverMCP = [&host, &keychain](const MCPServerConfig& server, std::vector<MCPTaskValues> values,
                                                  std::function<void(std::size_t, CreatedTask)> onCreated,
                                                  std::function<void(std::optional<std::exception_ptr>)> completion) {
        MCPTaskCreation::createTasks(host, keychain, server, std::move(values), std::move(onCreated),
                                     [completion = std::move(completion)](Result<std::vector<CreatedTask>> result) {
                                         completion(result ? std::nullopt : std::optional(result.error()));
                                     });
    };
    if (host.openInTerminal) controller.openTerminal = host.openInTerminal;
    controller.findAgent = [&host](Handoff::Agent agent, std::function<void(std::optional<std::filesystem::path>)> found) {
        EngineStatus::findExecutable(host, std::string(rawValue(agent)), false, std::move(found));
    };
    controller.scratchParent = host.scratchParent;
}

} // namespace tovrin::HandoffWiring
