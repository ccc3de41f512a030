#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Tasks/AsanaClient.hpp"

namespace tovrin {

class Keychain;
class MainQueue;
class SettingsStore;

// The logic of the Asana rows of the integrations page: a personal access token tried with
// Asana before it is kept in the keyring, then the workspace, project and optional section
// that new tasks go to. Main thread only; Asana's requests run on a worker and their answers
// come back through the main queue. An answer for a workspace or project that is no longer
// the stored one changes nothing.
class AsanaRows {
public:
    using Item = AsanaClient::Item;

    AsanaRows(SettingsStore& store, Keychain& keychain, MainQueue& mainQueue, bool preview);
    ~AsanaRows();
    AsanaRows(const AsanaRows&) = delete;
    AsanaRows& operator=(const AsanaRows&) = delete;

    bool connected() const { return m_connected; }
    bool checking() const { return m_checking; }
    const std::string& key() const { return m_key; }
    const std::vector<Item>& workspaces() const { return m_workspaces; }
    const std::vector<Item>& projects() const { return m_projects; }
    const std::vector<Item>& sections() const { return m_sections; }
    const std::optional<std::string>& error() const { return m_error; }

    std::string detail() const;
    std::string connectTitle() const;
    bool canPressConnect() const;
    bool showsWorkspaceMenu() const { return m_workspaces.size() >= 2; }
    std::string workspaceMenuTitle() const;
    std::string projectMenuTitle() const;
    std::string sectionMenuTitle() const;

    void setKey(std::string key);
    // Each time the rows are shown: connected when the keyring holds a token, then the lists.
    void refresh();
    void connect();
    void chooseWorkspace(const Item& workspace);
    void chooseProject(const Item& project);
    void chooseSection(const Item& section);
    void clearSection();
    void disconnect();

    Signal<> changed;

private:
    void reload();
    void loadProjects(const std::string& workspaceID);
    void loadSections(const std::string& projectID);
    void fail(const std::exception_ptr& error);
    // Runs `request` with the stored token on the worker, then `done` on the main thread while
    // the rows live and were not disconnected meanwhile.
    template <typename Result>
    void ask(std::function<Result(const AsanaClient&)> request,
             std::function<void(Result)> done);

    SettingsStore& m_store;
    Keychain& m_keychain;
    MainQueue& m_mainQueue;
    bool m_preview;
    bool m_connected = false;
    bool m_checking = false;
    std::string m_key;
    std::vector<Item> m_workspaces;
    std::vector<Item> m_projects;
    std::vector<Item> m_sections;
    std::optional<std::string> m_error;
    std::uint64_t m_generation = 0; // bumped by Disconnect: answers of earlier requests are dropped
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    SerialQueue m_work{"asana-settings"};
};

} // namespace tovrin
