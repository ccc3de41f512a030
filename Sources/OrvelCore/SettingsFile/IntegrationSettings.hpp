#pragma once

#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/SettingsFile/MCPServerConfig.hpp"

namespace tovrin {

// Settings records whose fields are all texts, decoded leniently: a missing value, null or
// a value of another type reads as the empty text and costs only that field. On disk a
// record lists only its non-empty fields. Members this version does not know are kept in
// `otherKeys` and written back, so a newer version's or the user's additions survive a save.
// A record supplies `stringFields()`: its fields with their JSON keys, in order.
template <class Record>
struct LenientStrings {
    static Record fromJson(const Json& object) {
        Record record;
        std::vector<std::string_view> known;
        for (const auto& [field, key] : Record::stringFields()) {
            known.push_back(key);
            const auto it = object.find(key);
            if (it != object.end() && it->is_string()) record.*field = it->template get<std::string>();
        }
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool isKnown = false;
            for (const auto key : known) isKnown = isKnown || it.key() == key;
            if (!isKnown) record.otherKeys[it.key()] = it.value();
        }
        return record;
    }

    static Json toJson(const Record& record) {
        Json object = record.otherKeys;
        for (const auto& [field, key] : Record::stringFields()) {
            const std::string& value = record.*field;
            if (value.empty()) {
                object.erase(std::string(key));
            } else {
                object[std::string(key)] = value;
            }
        }
        return object;
    }
};

// The Jira site, account and project that receive issues; the site as the user typed it.
struct JiraSettings {
    std::string site;
    std::string email;
    std::string projectID;
    std::string projectKey;
    std::string projectName;
    std::string issueTypeID;
    std::string issueTypeName;
    std::string bugTypeID; // the type for tasks of the bugs kind; empty: `issueTypeID`
    Json otherKeys = Json::object();

    static const std::vector<std::pair<std::string JiraSettings::*, std::string_view>>& stringFields();
    static JiraSettings fromJson(const Json& object) { return LenientStrings<JiraSettings>::fromJson(object); }
    Json toJson() const { return LenientStrings<JiraSettings>::toJson(*this); }
    bool operator==(const JiraSettings&) const = default;
};

// The Asana user, workspace, project and optional section that receive tasks.
struct AsanaSettings {
    std::string user;
    std::string workspaceID;
    std::string workspaceName;
    std::string projectID;
    std::string projectName;
    std::string sectionID;
    std::string sectionName;
    Json otherKeys = Json::object();

    static const std::vector<std::pair<std::string AsanaSettings::*, std::string_view>>& stringFields();
    static AsanaSettings fromJson(const Json& object) { return LenientStrings<AsanaSettings>::fromJson(object); }
    Json toJson() const { return LenientStrings<AsanaSettings>::toJson(*this); }
    bool operator==(const AsanaSettings&) const = default;
};

// The Notion database that receives pages and the properties to fill.
struct NotionSettings {
    std::string workspace;
    std::string databaseID;
    std::string databaseName;
    std::string titleProperty;
    std::string descriptionProperty;
    std::string statusProperty;
    std::string statusType; // "status" or "select"
    std::string statusValue;
    std::string urlProperty;
    Json otherKeys = Json::object();

    static const std::vector<std::pair<std::string NotionSettings::*, std::string_view>>& stringFields();
    static NotionSettings fromJson(const Json& object) { return LenientStrings<NotionSettings>::fromJson(object); }
    Json toJson() const { return LenientStrings<NotionSettings>::toJson(*this); }
    bool operator==(const NotionSettings&) const = default;
};

// The "integrations" section of settings.json: everything about the task systems, the MCP
// servers and the agents' folder that is not secret (tokens live in the keyring).
struct IntegrationSettings {
    std::string linearTeamID;
    std::string linearTeamName;
    JiraSettings jira;
    AsanaSettings asana;
    NotionSettings notion;
    std::vector<MCPServerConfig> mcpServers;
    std::string agentFolder;
    Json otherKeys = Json::object(); // members of a newer version, written back unchanged

    // A task-system record of the wrong type resets to its defaults; a Linear text, the
    // folder or the server list of the wrong type, or a server entry that does not decode,
    // fails the section (and with it the document).
    static IntegrationSettings fromJson(const Json& object);
    // All seven members, empty ones included.
    Json toJson() const;
    bool operator==(const IntegrationSettings&) const = default;
};

} // namespace tovrin
