#include "OrvelCore/Settings/NotionSettingsRows.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Settings/IntegrationTokenText.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Tasks/TaskTarget.hpp"

namespace tovrin {

NotionRows::NotionRows(SettingsStore& store, Keychain& keychain, MainQueue& mainQueue, bool preview)
    : m_store(store)
    , m_keychain(keychain)
    , m_mainQueue(mainQueue)
    , m_preview(preview) {}

NotionRows::~NotionRows() { *m_alive = false; }

std::string NotionRows::detail() const {
    if (m_error) return *m_error;
    if (!m_connected) return localized("An internal integration’s secret");
    const auto& workspace = m_store.current().integrations.notion.workspace;
    return workspace.empty() ? localized("Connected") : workspace;
}

std::string NotionRows::createsDetail() const {
    if (m_loaded && m_databases.empty())
        return localized("Share a database with your integration in Notion: \u2022\u2022\u2022 \u203a Connections");
    return localized("Database");
}

std::string NotionRows::connectTitle() const { return localized(m_checking ? "Checking\u2026" : "Connect"); }

bool NotionRows::canPressConnect() const { return !trimmedSpacesAndTabs(m_key).empty() && !m_checking; }

std::string NotionRows::databaseMenuTitle() const {
    const auto& name = m_store.current().integrations.notion.databaseName;
    return name.empty() ? localized("Choose a Database") : name;
}

const NotionSettings& NotionRows::storedNotion() const { return m_store.current().integrations.notion; }

std::optional<NotionRows::Database> NotionRows::selectedDatabase() const {
    const auto& id = m_store.current().integrations.notion.databaseID;
    for (const auto& database : m_databases)
        if (database.id == id) return database;
    return std::nullopt;
}

void NotionRows::setKey(std::string key) {
    m_key = std::move(key); // the field shows it already: nothing to redraw
}

NotionSettings NotionRows::settingsChoosing(const Database& database, const NotionSettings& current) {
    if (database.id == current.databaseID) return current;
    NotionSettings suggested = NotionSuggestions::suggested(database);
    suggested.workspace = current.workspace;
    suggested.otherKeys = current.otherKeys;
    return suggested;
}

void NotionRows::saveNotion(const NotionSettings& notion) {
    Settings settings = m_store.current();
    settings.integrations.notion = notion;
    m_store.save(settings);
}

void NotionRows::refresh() {
    const auto& notion = m_store.current().integrations.notion;
    if (m_preview) {
        m_connected = !notion.databaseID.empty() && !notion.titleProperty.empty();
        changed.emit();
        return;
    }
    const auto token = TaskTokens::read(m_keychain, TaskTarget::notion);
    m_connected = token.has_value();
    changed.emit();
    if (token) loadDatabases(*token);
}

void NotionRows::loadDatabases(const std::string& token) {
    m_work.post([this, alive = m_alive, generation = m_generation, token] {
        std::vector<Database> databases;
        std::exception_ptr error;
        try {
            databases = NotionClient(token).databases();
        } catch (...) {
            error = std::current_exception();
        }
        m_mainQueue.post([this, alive, generation, databases = std::move(databases), error] {
            if (!*alive || generation != m_generation) return;
            if (error) {
                m_error = userMessageOf(error);
                changed.emit();
                return;
            }
            m_databases = databases;
            m_loaded = true;
            // The settings are read now, after the wait: a choice made meanwhile counts.
            const NotionSettings current = m_store.current().integrations.notion;
            std::optional<Database> chosen;
            for (const auto& database : m_databases)
                if (database.id == current.databaseID) {
                    chosen = database;
                    break;
                }
            if (!chosen && m_databases.size() == 1) chosen = m_databases.front();
            if (chosen) saveNotion(settingsChoosing(*chosen, current));
            changed.emit();
        });
    });
}

void NotionRows::connect() {
    const std::string token = trimmed(m_key);
    if (token.empty() || m_checking) return;
    m_checking = true;
    m_error.reset();
    changed.emit();
    m_work.post([this, alive = m_alive, token] {
        std::string workspace;
        std::exception_ptr error;
        try {
            workspace = NotionClient(token).me();
        } catch (...) {
            error = std::current_exception();
        }
        m_mainQueue.post([this, alive, token, workspace, error]() mutable {
            if (!*alive) return;
            m_checking = false;
            if (auto failure = keepCheckedToken(m_keychain, token, TaskTarget::notion, error, "Notion")) {
                m_error = std::move(failure);
                changed.emit();
                return;
            }
            m_key.clear();
            m_connected = true;
            NotionSettings notion = m_store.current().integrations.notion;
            notion.workspace = workspace;
            saveNotion(notion);
            changed.emit();
            if (const auto stored = TaskTokens::read(m_keychain, TaskTarget::notion)) loadDatabases(*stored);
        });
    });
}

void NotionRows::lookAgain() {
    if (const auto token = TaskTokens::read(m_keychain, TaskTarget::notion)) loadDatabases(*token);
}

void NotionRows::choose(const Database& database) {
    saveNotion(settingsChoosing(database, m_store.current().integrations.notion));
    changed.emit();
}

void NotionRows::saveFields(const NotionSettings& settings) {
    saveNotion(settings);
    changed.emit();
}

void NotionRows::disconnect() {
    TaskTokens::remove(m_keychain, TaskTarget::notion);
    NotionSettings empty;
    empty.otherKeys = m_store.current().integrations.notion.otherKeys;
    saveNotion(empty);
    ++m_generation;
    m_connected = false;
    m_databases.clear();
    m_loaded = false;
    m_error.reset();
    changed.emit();
}

} // namespace tovrin
