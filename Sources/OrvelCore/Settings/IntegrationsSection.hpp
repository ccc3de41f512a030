#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/SettingsFile/MCPServerConfig.hpp"
#include "OrvelCore/Tasks/LinearClient.hpp"
#include "OrvelCore/Tasks/MCPImport.hpp"

namespace tovrin {

class Keychain;
class MainQueue;
class SettingsStore;

// What the integrations page hands to the MCP server editor.
struct MCPEditing {
    MCPServerConfig config;
    bool isNew = false;
    std::map<std::string, std::string> importedHeaders;
    std::optional<std::string> from; // the application the entry was found in
    const std::string& id() const { return config.id; }
};

// The logic of the Integrations page: Linear's key and team, the list of MCP servers with
// the candidates found in other applications, and the agents' folder. Every change is saved
// at once through the store; secrets go only to the keyring. Main thread only; Linear's
// requests run on a worker and their answers come back through the main queue.
class IntegrationsSection {
public:
    struct Services {
        SettingsStore& store;
        Keychain& keychain;
        MainQueue& mainQueue;
        std::filesystem::path home;                   // where other applications' configurations are read
        std::optional<std::filesystem::path> configHome; // $XDG_CONFIG_HOME, when set
        // Present only for design pictures: the Linear state to show, with no keyring,
        // network or file access.
        std::optional<bool> previewLinear;
    };

    struct ServerRow {
        std::string id;
        std::string label;
        std::string detail;
    };

    explicit IntegrationsSection(Services services);
    ~IntegrationsSection();
    IntegrationsSection(const IntegrationsSection&) = delete;
    IntegrationsSection& operator=(const IntegrationsSection&) = delete;

    // How a server is reached: "stdio " with the command and its arguments joined by U+001F,
    // or "http " with the URL. Equal keys are the same server for the import list.
    static std::string identityKey(const MCPServerConfig& config);

    // The appearance action: the Linear state from the keyring, its teams, the candidates.
    void load();

    // Linear.
    const std::string& key() const { return m_key; }
    void setKey(std::string key);
    bool connected() const { return m_connected; }
    bool checking() const { return m_checking; }
    const std::vector<LinearClient::Team>& teams() const { return m_teams; }
    const std::optional<std::string>& error() const { return m_error; }
    std::string linearDetail() const;
    std::string connectTitle() const;
    bool canConnect() const;
    std::string teamMenuTitle() const;
    bool teamMenuEnabled() const;
    void connect();
    void chooseTeam(const LinearClient::Team& team);
    void disconnect();

    // MCP servers.
    std::vector<ServerRow> serverRows() const;
    std::string addRowLabel() const;
    const std::vector<MCPImport::Found>& found() const { return m_found; }
    const std::optional<MCPEditing>& editing() const { return m_editing; }
    void editServer(const std::string& id);
    void newServer();
    void importServer(const MCPImport::Found& candidate);
    void closeEditor();
    // A failed keyring write of the last save, shown under the server list.
    const std::optional<std::string>& serverMessage() const { return m_serverMessage; }

    // Stores the edited entry, its environment values and header values. Names listed in
    // `keptSecrets` (a header name, or "env:" and a variable) are values the editor could
    // not read from the keyring: their items are left exactly as they are.
    void saveServer(const MCPServerConfig& config, const std::map<std::string, std::string>& headers,
                    const std::set<std::string>& keptSecrets = {});
    void removeServer(const MCPServerConfig& config);

    // Agents' folder.
    std::string agentFolder() const;
    void chooseFolder(const std::filesystem::path& folder);

    // Published after every change of the page's state or of the stored settings.
    Signal<> changed;

private:
    void announce();
    void finishConnect(const std::string& key, std::vector<LinearClient::Team> teams, std::exception_ptr error);

    Services m_services;
    std::string m_key;
    std::vector<LinearClient::Team> m_teams;
    bool m_connected = false;
    bool m_checking = false;
    std::optional<std::string> m_error;
    std::optional<MCPEditing> m_editing;
    std::vector<MCPImport::Found> m_found;
    std::optional<std::string> m_serverMessage;
    Connection m_storeChanged;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    SerialQueue m_work{"integrations-settings"};
};

} // namespace tovrin
