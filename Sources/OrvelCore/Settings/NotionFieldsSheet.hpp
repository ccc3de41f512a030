#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/SettingsFile/IntegrationSettings.hpp"
#include "OrvelCore/Tasks/NotionClient.hpp"

namespace tovrin {

// The logic of the sheet that maps a task onto a Notion database's properties: a working
// copy of the Notion settings, handed to `save` only when the user saves.
class NotionFieldsSheet {
public:
    NotionFieldsSheet(NotionClient::Database database, std::function<void(const NotionSettings&)> save,
                      NotionSettings settings, std::function<void()> dismiss);

    const NotionClient::Database& database() const { return m_database; }
    const NotionSettings& settings() const { return m_settings; }

    // The database's properties of those types, in the database's order.
    std::vector<NotionClient::Property> properties(const std::vector<std::string>& types) const;
    std::optional<NotionClient::Property> chosenStatusProperty() const;

    std::string titleMenuTitle() const;
    std::string descriptionMenuTitle() const;
    std::string statusMenuTitle() const;
    std::string statusValueMenuTitle() const;
    std::string linkMenuTitle() const;
    // The options of the chosen status property; empty hides the value menu.
    std::vector<std::string> statusValues() const;

    void chooseTitle(const std::string& property);
    // None clears the choice.
    void chooseDescription(const std::optional<std::string>& property);
    void chooseStatus(const std::optional<NotionClient::Property>& property);
    void chooseStatusValue(const std::string& value);
    void chooseLink(const std::optional<std::string>& property);

    bool canSave() const { return !m_settings.titleProperty.empty(); }
    void saveAndClose();
    void cancel();

private:
    NotionClient::Database m_database;
    std::function<void(const NotionSettings&)> m_save;
    NotionSettings m_settings;
    std::function<void()> m_dismiss;
};

} // namespace tovrin
