#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/SettingsFile/IntegrationSettings.hpp"
#include "OrvelCore/Tasks/TaskHTTP.hpp"
#include "OrvelCore/Tasks/TaskSystem.hpp"

namespace tovrin {

// Jira Cloud's REST API, version 3, with Basic authentication from the account's e-mail and
// an API token. Requests go to the site, or to TOVRIN_JIRA_URL's origin for a loopback test
// server; browse links always name the site. Calls block: run them off the main thread.
class JiraClient {
public:
    struct Project {
        std::string id;
        std::string key;
        std::string name;
        bool operator==(const Project&) const = default;
    };
    struct IssueType {
        std::string id;
        std::string name;
        bool operator==(const IssueType&) const = default;
    };

    // Used when the typed site cannot be made into an address: its requests fail before sending.
    static constexpr std::string_view placeholderSite = "https://no-site.invalid";

    JiraClient(std::string site, std::string email, std::string token)
        : m_site(std::move(site)), m_email(std::move(email)), m_token(std::move(token)) {}

    // "https://host" of a typed site; a bare name becomes "<name>.atlassian.net". None for
    // a site that cannot be one.
    static std::optional<std::string> siteURL(std::string_view typed);

    std::string url(std::string_view path, const std::vector<std::pair<std::string, std::string>>& query = {}) const;
    std::string authorization() const;

    std::string myself() const;
    std::vector<Project> projects() const;
    std::vector<IssueType> issueTypes(std::string_view project) const;
    static std::vector<IssueType> issueTypesIn(const Json& reply);
    static std::pair<std::optional<IssueType>, std::optional<IssueType>> defaultTypes(const std::vector<IssueType>& types);
    static std::optional<std::string> errorMessage(const Json& reply);

    CreatedTask createIssue(const TaskDraft& draft, const std::string& projectID, const std::string& issueTypeID) const;
    HTTPRequest issueRequest(const TaskDraft& draft, const std::string& projectID, const std::string& issueTypeID) const;
    static Json document(const TaskDraft& draft);
    static Json textNode(const std::string& text, const std::optional<std::string>& link, bool strong);
    void attach(std::string_view png, std::string_view fileName, const std::string& issueKey) const;

    const std::string& site() const { return m_site; }

private:
    Json send(const HTTPRequest& request) const;

    std::string m_site;
    std::string m_email;
    std::string m_token;
};

// Creates Jira issues in the configured project.
class JiraSystem final : public TaskSystem {
public:
    JiraSystem(JiraClient client, JiraSettings settings) : m_client(std::move(client)), m_settings(std::move(settings)) {}
    CreatedTask create(const TaskDraft& draft) override;

private:
    JiraClient m_client;
    JiraSettings m_settings;
};

} // namespace tovrin
