#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/SettingsFile/IntegrationSettings.hpp"
#include "OrvelCore/Tasks/TaskHTTP.hpp"
#include "OrvelCore/Tasks/TaskSystem.hpp"

namespace tovrin {

// Asana's REST API 1.0 with a bearer token. Calls block: run them off the main thread.
class AsanaClient {
public:
    struct Item {
        std::string id;
        std::string name;
        bool operator==(const Item&) const = default;
    };

    explicit AsanaClient(std::string token) : m_token(std::move(token)) {}

    // "https://app.asana.com/api/1.0/", or TOVRIN_ASANA_URL for a loopback test server.
    static std::string baseURL();
    static std::string url(std::string_view path, const std::map<std::string, std::string>& query = {});
    static std::vector<Item> items(const Json& reply);
    // `items` of a listing, which must hold its "data" list.
    static std::vector<Item> listed(const Json& reply);
    static std::optional<std::string> errorMessage(const Json& reply);
    static std::string htmlNotes(const TaskDraft& draft);
    static std::string plainNotes(const TaskDraft& draft);

    std::pair<std::string, std::vector<Item>> me() const;
    std::vector<Item> projects(std::string_view workspace) const; // by name, in the user's locale
    std::vector<Item> sections(std::string_view project) const;
    std::pair<CreatedTask, std::string> createTask(const TaskDraft& draft, const std::string& projectID) const;
    void addTask(std::string_view section, std::string_view task) const;
    void attach(std::string_view png, std::string_view fileName, const std::string& task) const;

private:
    Json send(const HTTPRequest& request) const;
    TaskHTTP::Headers headers() const;

    std::string m_token;
};

// Creates Asana tasks in the configured project and section.
class AsanaSystem final : public TaskSystem {
public:
    AsanaSystem(AsanaClient client, AsanaSettings settings) : m_client(std::move(client)), m_settings(std::move(settings)) {}
    CreatedTask create(const TaskDraft& draft) override;

private:
    AsanaClient m_client;
    AsanaSettings m_settings;
};

} // namespace tovrin
