#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/SettingsFile/IntegrationSettings.hpp"
#include "OrvelCore/Tasks/TaskHTTP.hpp"
#include "OrvelCore/Tasks/TaskSystem.hpp"

namespace tovrin {

// The Notion API at version "2022-06-28" with an integration token. Calls block: run them
// off the main thread.
class NotionClient {
public:
    struct Property {
        std::string name;
        std::string type;
        std::vector<std::string> options;
        std::vector<std::string> todo; // a status property's options of its to-do group
        static std::optional<Property> parse(const std::string& key, const Json& value);
        bool operator==(const Property&) const = default;
    };
    struct Database {
        std::string id;
        std::string name;
        std::vector<Property> properties; // by name, in the user's locale
        static std::optional<Database> parse(const Json& result);
        bool operator==(const Database&) const = default;
    };

    static constexpr std::size_t textLimit = 2000;

    explicit NotionClient(std::string token) : m_token(std::move(token)) {}

    // "https://api.notion.com/v1/", or TOVRIN_NOTION_URL for a loopback test server.
    static std::string baseURL();
    TaskHTTP::Headers headers() const;

    std::string me() const;
    std::vector<Database> databases() const;
    std::string uploadCard(std::string_view png, std::string_view fileName) const;
    CreatedTask createPage(const TaskDraft& draft, const NotionSettings& settings, const std::optional<std::string>& upload) const;

    static Json pageProperties(const TaskDraft& draft, const NotionSettings& settings);
    static Json pageBlocks(const TaskDraft& draft, const std::optional<std::string>& upload);
    static Json richText(const std::string& text, const std::optional<std::string>& link, bool bold, bool code);
    static Json block(const std::string& type, Json runs);
    static CreatedTask createdTask(const Json& reply, const TaskDraft& draft);
    // A text of more than 2000 characters as its first 1999 and "…".
    static std::string clipped(std::string_view text);

private:
    Json send(const HTTPRequest& request) const;

    std::string m_token;
};

namespace NotionSuggestions {
// The settings a database suggests: its title, description, link and status properties.
NotionSettings suggested(const NotionClient::Database& database);
std::optional<NotionClient::Property> preferredProperty(std::string_view type, const std::vector<std::string>& names,
                                                        const std::vector<NotionClient::Property>& properties);
} // namespace NotionSuggestions

// Creates Notion pages in the configured database.
class NotionSystem final : public TaskSystem {
public:
    NotionSystem(NotionClient client, NotionSettings settings) : m_client(std::move(client)), m_settings(std::move(settings)) {}
    CreatedTask create(const TaskDraft& draft) override;

private:
    NotionClient m_client;
    NotionSettings m_settings;
};

} // namespace tovrin
