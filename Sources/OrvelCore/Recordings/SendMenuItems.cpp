#include "OrvelCore/Recordings/SendMenuItems.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

namespace {

using Case = RecordingMenuItem::Case;

constexpr TaskTarget menuOrder[] = {TaskTarget::linear, TaskTarget::jira, TaskTarget::asana, TaskTarget::notion};

Handoff::Agent handoffAgent(HandoffAgent agent) {
    return agent == HandoffAgent::claude ? Handoff::Agent::claude : Handoff::Agent::codex;
}

HandoffAction agentAction(HandoffAgent agent) {
    return HandoffAction::of(agent == HandoffAgent::claude ? HandoffAction::Kind::claudeCode : HandoffAction::Kind::codex);
}

bool tokenStored(TaskTarget target, Keychain& keychain) {
    try {
        return keychain.contains(TaskTargets::keychainService(target), TaskTargets::keychainAccount(target));
    } catch (const std::exception&) {
        // A keyring that cannot be asked leaves the target among those to connect.
        return false;
    }
}

} // namespace

SendMenuItems::SendMenuItems(HandoffController& handoff, const SettingsStore& settings, Keychain& keychain)
    : m_handoff(handoff)
    , m_settings(settings)
    , m_keychain(keychain) {}

std::vector<TaskTarget> SendMenuItems::connectedTargets(const IntegrationSettings& integrations, Keychain& keychain) {
    std::vector<TaskTarget> connected;
    for (const TaskTarget target : menuOrder) {
        if (TaskTargets::isConfigured(target, integrations) && tokenStored(target, keychain)) connected.push_back(target);
    }
    return connected;
}

std::vector<RecordingMenus::Server> SendMenuItems::readyServers(const IntegrationSettings& integrations) {
    std::vector<RecordingMenus::Server> servers;
    for (const MCPServerConfig& server : integrations.mcpServers) {
        if (server.isReady()) servers.push_back({server.id, server.name});
    }
    return servers;
}

HandoffAction SendMenuItems::repeatableLast(const HandoffAction& last, const IntegrationSettings& integrations,
                                            Keychain& keychain) {
    const HandoffAction fallback = HandoffAction::of(HandoffAction::Kind::copyEmail);
    if (last.kind == HandoffAction::Kind::task) {
        return TaskTargets::isConfigured(last.target, integrations) && tokenStored(last.target, keychain) ? last : fallback;
    }
    if (last.kind == HandoffAction::Kind::mcp) {
        const auto& servers = integrations.mcpServers;
        const auto found = std::find_if(servers.begin(), servers.end(),
                                        [&](const MCPServerConfig& server) { return server.id == last.server; });
        return found != servers.end() && found->isReady() ? last : fallback;
    }
    return last;
}

RecordingMenus::Facts SendMenuItems::currentFacts() const {
    RecordingMenus::Facts current = facts;
    const IntegrationSettings& integrations = m_settings.current().integrations;
    current.connected = connectedTargets(integrations, m_keychain);
    current.servers = readyServers(integrations);
    return current;
}

std::vector<SendMenuItems::Section> SendMenuItems::sections() const {
    const RecordingMenus::Facts current = currentFacts();
    const IntegrationSettings integrations = m_settings.current().integrations;
    const bool whole = !only.has_value();
    const auto built = only ? RecordingMenus::taskSections(current.connected, current.servers, static_cast<int>(only->size()))
                            : RecordingMenus::sections(current);
    const RecordingMenus::DetailLookup destination = [integrations](TaskTarget target) {
        return TaskTargets::destination(target, integrations);
    };
    const auto button = [&](const RecordingMenuItem& item) {
        Button made{item, RecordingMenus::title(item, current, whole, destination), {}, false};
        if (shortcuts && whole) made.shortcut = RecordingMenus::keySequence(item);
        if (isDisabled) made.disabled = isDisabled(item);
        return made;
    };
    const std::string folder = integrations.agentFolder;
    std::vector<Section> shown;
    for (const RecordingMenuSection& section : built) {
        Section out{section.title, {}};
        for (const RecordingMenuSection::Entry& entry : section.entries) {
            if (const auto* submenu = std::get_if<RecordingMenuSection::Submenu>(&entry)) {
                Entry made{Entry::Kind::submenu, submenu->title, {}, HandoffAgent::claude, std::nullopt};
                for (const RecordingMenuItem& item : submenu->items) made.buttons.push_back(button(item));
                out.entries.push_back(std::move(made));
                continue;
            }
            const auto& item = std::get<RecordingMenuItem>(entry);
            if (item.type == Case::agent) {
                Entry made{Entry::Kind::agent, RecordingMenus::title(item, current, whole, destination), {}, item.agentValue,
                           std::nullopt};
                if (!folder.empty()) {
                    const std::filesystem::path path(folder);
                    std::string last = path.filename().string();
                    if (last.empty()) last = path.parent_path().filename().string();
                    made.openIn = localizedFormat("Open in %@", {last});
                }
                out.entries.push_back(std::move(made));
                continue;
            }
            out.entries.push_back(Entry{Entry::Kind::button, {}, {button(item)}, HandoffAgent::claude, std::nullopt});
        }
        shown.push_back(std::move(out));
    }
    return shown;
}

std::optional<std::filesystem::path> SendMenuItems::materialFolder() const {
    if (recordingFolder) return recordingFolder;
    if (!exporter) return std::nullopt;
    try {
        return exporter->library.folder(exporter->info.id);
    } catch (const PathError&) {
        return std::nullopt; // an id that names no folder: the hand-off's own scratch folder
    }
}

void SendMenuItems::performAction(const HandoffAction& action) {
    if (!context) return;
    const auto made = context();
    if (!made) return;
    m_handoff.perform(action, *made, only, materialFolder(), exporter);
}

void SendMenuItems::run(const RecordingMenuItem& item) {
    using Kind = HandoffAction::Kind;
    switch (item.type) {
    case Case::sendTask: performAction(HandoffAction::task(item.target)); return;
    case Case::sendMCP: performAction(HandoffAction::mcp(item.serverID)); return;
    case Case::connect:
    case Case::addMCPServer:
        if (openIntegrations) openIntegrations();
        return;
    case Case::copyNotes: performAction(HandoffAction::of(Kind::copyEmail)); return;
    case Case::copyMarkdown: performAction(HandoffAction::of(Kind::copyMarkdown)); return;
    case Case::copyMarkdownWithTranscript:
        if (context) {
            if (const auto made = context()) m_handoff.copyMarkdownWithTranscript(*made);
        }
        return;
    case Case::copyPrompt: performAction(HandoffAction::of(Kind::copyPrompt)); return;
    case Case::email: performAction(HandoffAction::of(Kind::email)); return;
    case Case::openClaude: performAction(HandoffAction::of(Kind::claude)); return;
    case Case::openChatGPT: performAction(HandoffAction::of(Kind::chatGPT)); return;
    default:
        if (perform) perform(item);
        return;
    }
}

void SendMenuItems::openInAgentFolder(HandoffAgent agent) {
    performAction(agentAction(agent));
}

void SendMenuItems::openInFolder(HandoffAgent agent) {
    if (!context) return;
    const auto made = context();
    if (!made) return;
    m_handoff.setLast(agentAction(agent));
    if (!chooseFolder) return;
    chooseFolder(agent, [this, agent, made = *made, tasks = only, folder = materialFolder()](std::optional<std::string> chosen) {
        if (!chosen) return;
        m_handoff.agentFolderChosen(handoffAgent(agent), *chosen, made, tasks, folder, exporter);
    });
}

void SendMenuItems::copyCommand(HandoffAgent agent) {
    if (!context) return;
    const auto made = context();
    if (!made) return;
    // The cards of the timed tasks are made first, which takes a moment.
    m_handoff.showWorking(localized("Making the evidence\u2026"));
    m_handoff.copyAgentCommand(handoffAgent(agent), *made, only, materialFolder(), exporter);
}

} // namespace tovrin
