#include "OrvelCore/Settings/IntegrationsSection.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Settings/IntegrationTokenText.hpp"
#include "OrvelCore/Tasks/MCPSecrets.hpp"

namespace tovrin {
IntegrationsSection::IntegrationsSection(Services services)
    : m_services(std::move(services)) {
    m_storeChanged = m_services.store.changed.connect([this] { changed.emit(); });
}

IntegrationsSection::~IntegrationsSection() { *m_alive = false; }

std::string IntegrationsSection::identityKey(const MCPServerConfig& config) {
    if (config.transport == MCPServerConfig::Transport::http) return "http " + config.url;
    std::string key = "stdio " + config.command;
    for (const auto& argument : config.arguments) key += "\x1f" + argument;
    return key;
}

void IntegrationsSection::announce() { changed.emit(); }

void IntegrationsSection::load() {
    if (m_services.previewLinear) {
        m_connected = *m_services.previewLinear;
        announce();
        return;
    }
    const auto stored = LinearClient::storedKey(m_services.keychain);
    m_connected = stored.has_value();
    if (stored) {
        m_work.post([this, alive = m_alive, key = *stored] {
            std::vector<LinearClient::Team> teams;
            std::exception_ptr error;
            try {
                teams = LinearClient(key).teams();
            } catch (...) {
                error = std::current_exception();
            }
            m_services.mainQueue.post([this, alive, teams = std::move(teams), error] {
                if (!*alive) return;
                if (error) {
                    m_error = userMessageOf(error);
                } else {
                    m_teams = teams;
                }
                announce();
            });
        });
    }

    std::set<std::string> configured;
    for (const auto& server : m_services.store.current().integrations.mcpServers) configured.insert(identityKey(server));
    m_found.clear();
    for (auto& candidate : MCPImport::candidates(m_services.home, m_services.configHome))
        if (!configured.contains(identityKey(candidate.config))) m_found.push_back(std::move(candidate));
    announce();
}

void IntegrationsSection::setKey(std::string key) { m_key = std::move(key); }

std::string IntegrationsSection::linearDetail() const {
    if (m_error) return *m_error;
    return localized(m_connected ? "Connected" : "A personal API key, from Linear\u2019s Settings \u203a Security & access");
}

std::string IntegrationsSection::connectTitle() const { return localized(m_checking ? "Checking\u2026" : "Connect"); }

bool IntegrationsSection::canConnect() const { return !m_checking && !trimmedSpacesAndTabs(m_key).empty(); }

std::string IntegrationsSection::teamMenuTitle() const {
    const auto& name = m_services.store.current().integrations.linearTeamName;
    return name.empty() ? localized("Choose a Team") : name;
}

bool IntegrationsSection::teamMenuEnabled() const { return !m_teams.empty() || m_services.previewLinear.has_value(); }

void IntegrationsSection::connect() {
    const std::string key = trimmed(m_key);
    if (key.empty() || m_checking) return;
    m_checking = true;
    m_error.reset();
    announce();
    m_work.post([this, alive = m_alive, key] {
        std::vector<LinearClient::Team> teams;
        std::exception_ptr error;
        try {
            teams = LinearClient(key).teams();
        } catch (...) {
            error = std::current_exception();
        }
        m_services.mainQueue.post([this, alive, key, teams = std::move(teams), error] {
            if (*alive) finishConnect(key, teams, error);
        });
    });
}

void IntegrationsSection::finishConnect(const std::string& key, std::vector<LinearClient::Team> teams,
                                        std::exception_ptr error) {
    if (!error) {
        // Only a key that Linear answered to reaches the keyring.
        try {
            LinearClient::storeKey(m_services.keychain, key);
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error) {
        bool keyring = false;
        try {
            std::rethrow_exception(error);
        } catch (const KeychainError&) {
            keyring = true;
        } catch (...) {
        }
        if (keyring) {
            m_error = keyringSaveMessage(error);
        } else {
            const auto sentence = userMessageOf(error);
            m_error = sentence && !sentence->empty() ? *sentence : localized("Linear didn\u2019t accept the key");
        }
        m_checking = false;
        announce();
        return;
    }
    m_teams = std::move(teams);
    m_connected = true;
    m_key.clear();
    m_checking = false;
    const auto& stored = m_services.store.current().integrations;
    if (m_teams.size() == 1) {
        chooseTeam(m_teams.front());
    } else if (m_teams.size() > 1 && stored.linearTeamID.empty()) {
        chooseTeam(m_teams.front());
    }
    announce();
}

void IntegrationsSection::chooseTeam(const LinearClient::Team& team) {
    Settings settings = m_services.store.current();
    settings.integrations.linearTeamID = team.id;
    settings.integrations.linearTeamName = team.name;
    m_services.store.save(settings);
    announce();
}

void IntegrationsSection::disconnect() {
    LinearClient::deleteStoredKey(m_services.keychain);
    Settings settings = m_services.store.current();
    settings.integrations.linearTeamID.clear();
    settings.integrations.linearTeamName.clear();
    m_services.store.save(settings);
    m_connected = false;
    m_teams.clear();
    announce();
}

std::vector<IntegrationsSection::ServerRow> IntegrationsSection::serverRows() const {
    std::vector<ServerRow> rows;
    for (const auto& server : m_services.store.current().integrations.mcpServers) {
        // The name may have come from another application's configuration and the tool's from
        // the server: no direction control or hidden character of theirs acts in the list.
        rows.push_back({server.id, Unicode::withoutHiddenCharacters(server.name),
                        server.isReady()
                            ? Unicode::withoutHiddenCharacters(server.address() + " \u00b7 " + server.createTool)
                            : localized("Pick the tool that creates a task")});
    }
    return rows;
}

std::string IntegrationsSection::addRowLabel() const {
    return localized(m_services.store.current().integrations.mcpServers.empty() ? "Add a server" : "Another server");
}

void IntegrationsSection::editServer(const std::string& id) {
    for (const auto& server : m_services.store.current().integrations.mcpServers) {
        if (server.id != id) continue;
        m_editing = MCPEditing{server, false, {}, std::nullopt};
        announce();
        return;
    }
}

void IntegrationsSection::newServer() {
    m_editing = MCPEditing{MCPServerConfig::make(""), true, {}, std::nullopt};
    announce();
}

void IntegrationsSection::importServer(const MCPImport::Found& candidate) {
    m_editing = MCPEditing{candidate.config, true, candidate.headerValues, candidate.app};
    announce();
}

void IntegrationsSection::closeEditor() {
    m_editing.reset();
    announce();
}

void IntegrationsSection::saveServer(const MCPServerConfig& config, const std::map<std::string, std::string>& headers,
                                     const std::set<std::string>& keptSecrets) {
    Keychain& keychain = m_services.keychain;
    std::optional<std::string> failure;
    const auto note = [&failure] {
        if (!failure) failure = keyringSaveMessage(std::current_exception());
    };

    // The environment values go to the keyring and the entry keeps only the names.
    MCPServerConfig stored = config;
    for (auto& [name, value] : stored.environment)
        if (name != MCPSecrets::bearerVariableEntry) value.clear();

    Settings settings = m_services.store.current();
    auto& servers = settings.integrations.mcpServers;
    const auto it = std::ranges::find(servers, stored.id, &MCPServerConfig::id);
    if (it != servers.end()) {
        *it = stored;
    } else {
        servers.push_back(stored);
    }
    // Secrets of an entry the settings do not hold would stay in the keyring alone: nothing
    // is written there unless the entry was saved.
    if (const auto why = m_services.store.save(settings)) {
        m_serverMessage = localizedFormat("Couldn’t save the settings: %@", {*why});
        announce();
        return;
    }

    for (const auto& [name, value] : config.environment) {
        if (name == MCPSecrets::bearerVariableEntry) continue;
        const std::string account = "env:" + name;
        if (keptSecrets.contains(account) && value.empty()) continue;
        try {
            MCPSecrets::save(keychain, value, stored.id, account);
        } catch (const KeychainError&) {
            note();
        }
    }
    for (const auto& name : stored.headerNames) {
        const auto value = headers.find(name);
        const std::string text = value == headers.end() ? "" : value->second;
        if (keptSecrets.contains(name) && text.empty()) continue;
        try {
            MCPSecrets::save(keychain, text, stored.id, name);
        } catch (const KeychainError&) {
            note();
        }
    }
    if (m_editing) {
        for (const auto& name : m_editing->config.headerNames)
            if (std::ranges::find(stored.headerNames, name) == stored.headerNames.end())
                MCPSecrets::remove(keychain, stored.id, name);
    }

    const std::string identity = identityKey(stored);
    std::erase_if(m_found, [&](const MCPImport::Found& candidate) { return identityKey(candidate.config) == identity; });
    m_serverMessage = failure;
    announce();
}

void IntegrationsSection::removeServer(const MCPServerConfig& config) {
    MCPSecrets::removeAll(m_services.keychain, config);
    Settings settings = m_services.store.current();
    std::erase_if(settings.integrations.mcpServers,
                  [&](const MCPServerConfig& server) { return server.id == config.id; });
    m_services.store.save(settings);
    announce();
}

std::string IntegrationsSection::agentFolder() const { return m_services.store.current().integrations.agentFolder; }

void IntegrationsSection::chooseFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    Settings settings = m_services.store.current();
    settings.integrations.agentFolder = folder.string();
    m_services.store.save(settings);
    announce();
}

} // namespace tovrin
