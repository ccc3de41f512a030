#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/SettingsFile/IntegrationSettings.hpp"
#include "OrvelCore/Tasks/NotionClient.hpp"

namespace tovrin {

class Keychain;
class MainQueue;
class SettingsStore;

// The logic of the Notion rows of the integrations page: an internal integration's secret
// checked with Notion before it is kept in the keyring, the databases it may use, and the
// database new tasks become pages in. Main thread only; Notion's requests run on a worker
// and their answers come back through the main queue. A load still running when the user
// disconnects changes nothing.
class NotionRows {
public:
    using Database = NotionClient::Database;

    NotionRows(SettingsStore& store, Keychain& keychain, MainQueue& mainQueue, bool preview);
    ~NotionRows();
    NotionRows(const NotionRows&) = delete;
    NotionRows& operator=(const NotionRows&) = delete;

    bool connected() const { return m_connected; }
    bool checking() const { return m_checking; }
    bool loaded() const { return m_loaded; }
    const std::string& key() const { return m_key; }
    const std::vector<Database>& databases() const { return m_databases; }
    const std::optional<std::string>& error() const { return m_error; }

    std::string detail() const;
    std::string createsDetail() const;
    std::string connectTitle() const;
    bool canPressConnect() const;
    std::string databaseMenuTitle() const;
    const NotionSettings& storedNotion() const;
    // The stored database among those loaded; none when it is not there.
    std::optional<Database> selectedDatabase() const;

    void setKey(std::string key);
    // Each time the rows are shown: connected when the keyring holds a token, then the list.
    void refresh();
    void connect();
    void lookAgain();
    void choose(const Database& database);
    // What the fields sheet hands back.
    void saveFields(const NotionSettings& settings);
    void disconnect();

    // The settings for `database`: the current ones when it is the stored database, else
    // its suggestion with the workspace kept.
    static NotionSettings settingsChoosing(const Database& database, const NotionSettings& current);

    Signal<> changed;

private:
    void loadDatabases(const std::string& token);
    void saveNotion(const NotionSettings& notion);

    SettingsStore& m_store;
    Keychain& m_keychain;
    MainQueue& m_mainQueue;
    bool m_preview;
    bool m_connected = false;
    bool m_checking = false;
    bool m_loaded = false;
    std::string m_key;
    std::vector<Database> m_databases;
    std::optional<std::string> m_error;
    std::uint64_t m_generation = 0; // bumped by Disconnect: answers of earlier requests are dropped
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    SerialQueue m_work{"notion-settings"};
};

} // namespace tovrin
