#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/SettingsFile/IntegrationSettings.hpp"
#include "OrvelCore/Tasks/JiraClient.hpp"

namespace tovrin {

class Keychain;
class MainQueue;
class SettingsStore;

// The logic of the Jira rows of the integrations page: connected or not, the projects the
// account may create issues in, and the project and issue type of new tasks. The token is
// kept in the keyring, the site and e-mail in the settings. Main thread only; Jira's
// requests run on a worker and their answers come back through the main queue.
class JiraRows {
public:
    JiraRows(SettingsStore& store, Keychain& keychain, MainQueue& mainQueue, bool preview);
    ~JiraRows();
    JiraRows(const JiraRows&) = delete;
    JiraRows& operator=(const JiraRows&) = delete;

    bool connected() const { return m_connected; }
    bool connecting() const { return m_connecting; }
    const std::vector<JiraClient::Project>& projects() const { return m_projects; }
    const std::vector<JiraClient::IssueType>& types() const { return m_types; }
    const std::optional<std::string>& error() const { return m_error; }

    std::string detail() const;
    // The stored Jira part of the settings, with which a new connect sheet starts.
    JiraSettings storedSettings() const;
    std::string projectMenuTitle() const;
    std::string typeMenuTitle() const;

    void refresh();
    void chooseProject(const JiraClient::Project& project);
    void chooseIssueType(const JiraClient::IssueType& type);
    void disconnect();
    // Shows or hides the connect sheet.
    void setConnecting(bool connecting);
    // What the sheet hands back once Jira accepted the values; throws when the keyring
    // refuses the token, and then nothing is stored.
    void didConnect(const std::string& site, const std::string& email, const std::string& token,
                    std::vector<JiraClient::Project> projects);

    Signal<> changed;

private:
    std::optional<JiraClient> makeClient() const;
    void reload();
    void loadIssueTypes(const std::string& projectID, bool chooseDefaults);
    void fail(std::exception_ptr error);

    SettingsStore& m_store;
    Keychain& m_keychain;
    MainQueue& m_mainQueue;
    bool m_preview;
    bool m_connected = false;
    bool m_connecting = false;
    std::vector<JiraClient::Project> m_projects;
    std::vector<JiraClient::IssueType> m_types;
    std::optional<std::string> m_error;
    std::uint64_t m_generation = 0; // bumped by Disconnect: answers of earlier requests are dropped
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    SerialQueue m_work{"jira-settings"};
};

// The logic of the sheet that connects Jira: the site, e-mail and API token as typed, checked
// with Jira before anything is stored.
class JiraConnectSheet {
public:
    using Connected = std::function<void(const std::string& site, const std::string& email, const std::string& token,
                                         std::vector<JiraClient::Project> projects)>;

    JiraConnectSheet(std::string site, std::string email, MainQueue& mainQueue, Connected connected,
                     std::function<void()> dismiss);
    ~JiraConnectSheet();
    JiraConnectSheet(const JiraConnectSheet&) = delete;
    JiraConnectSheet& operator=(const JiraConnectSheet&) = delete;

    std::string site;
    std::string email;
    std::string token;
    bool checking() const { return m_checking; }
    const std::optional<std::string>& status() const { return m_status; }
    std::string connectTitle() const;
    bool canConnect() const;
    void connect();

    Signal<> changed;

private:
    MainQueue& m_mainQueue;
    Connected m_connected;
    std::function<void()> m_dismiss;
    bool m_checking = false;
    std::optional<std::string> m_status;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    SerialQueue m_work{"jira-connect"};
};

} // namespace tovrin
