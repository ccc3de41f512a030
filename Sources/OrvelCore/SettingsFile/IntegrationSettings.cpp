#include "OrvelCore/SettingsFile/IntegrationSettings.hpp"

namespace tovrin {

const std::vector<std::pair<std::string JiraSettings::*, std::string_view>>& JiraSettings::stringFields() {
    static const std::vector<std::pair<std::string JiraSettings::*, std::string_view>> fields = {
        {&JiraSettings::site, "site"},
        {&JiraSettings::email, "email"},
        {&JiraSettings::projectID, "projectID"},
        {&JiraSettings::projectKey, "projectKey"},
        {&JiraSettings::projectName, "projectName"},
        {&JiraSettings::issueTypeID, "issueTypeID"},
        {&JiraSettings::issueTypeName, "issueTypeName"},
        {&JiraSettings::bugTypeID, "bugTypeID"},
    };
    return fields;
}

const std::vector<std::pair<std::string AsanaSettings::*, std::string_view>>& AsanaSettings::stringFields() {
    static const std::vector<std::pair<std::string AsanaSettings::*, std::string_view>> fields = {
        {&AsanaSettings::user, "user"},
        {&AsanaSettings::workspaceID, "workspaceID"},
        {&AsanaSettings::workspaceName, "workspaceName"},
        {&AsanaSettings::projectID, "projectID"},
        {&AsanaSettings::projectName, "projectName"},
        {&AsanaSettings::sectionID, "sectionID"},
        {&AsanaSettings::sectionName, "sectionName"},
    };
    return fields;
}

const std::vector<std::pair<std::string NotionSettings::*, std::string_view>>& NotionSettings::stringFields() {
    static const std::vector<std::pair<std::string NotionSettings::*, std::string_view>> fields = {
        {&NotionSettings::workspace, "workspace"},
        {&NotionSettings::databaseID, "databaseID"},
        {&NotionSettings::databaseName, "databaseName"},
        {&NotionSettings::titleProperty, "titleProperty"},
        {&NotionSettings::descriptionProperty, "descriptionProperty"},
        {&NotionSettings::statusProperty, "statusProperty"},
        {&NotionSettings::statusType, "statusType"},
        {&NotionSettings::statusValue, "statusValue"},
        {&NotionSettings::urlProperty, "urlProperty"},
    };
    return fields;
}

namespace {

// A task-system record: one that is not an object keeps its defaults.
template <class Record>
void readLenient(const Json& object, std::string_view key, Record& record) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object()) return;
    record = Record::fromJson(*it);
}

} // namespace

IntegrationSettings IntegrationSettings::fromJson(const Json& object) {
    IntegrationSettings settings;
    json::read(object, "linearTeamID", settings.linearTeamID);
    json::read(object, "linearTeamName", settings.linearTeamName);
    readLenient(object, "jira", settings.jira);
    readLenient(object, "asana", settings.asana);
    readLenient(object, "notion", settings.notion);
    json::read(object, "mcpServers", settings.mcpServers);
    json::read(object, "agentFolder", settings.agentFolder);
    settings.otherKeys = json::unknownMembers(
        object, {"linearTeamID", "linearTeamName", "jira", "asana", "notion", "mcpServers", "agentFolder"});
    return settings;
}

Json IntegrationSettings::toJson() const {
    Json servers = Json::array();
    for (const MCPServerConfig& server : mcpServers) servers.push_back(server.toJson());
    Json object = {
        {"linearTeamID", linearTeamID},
        {"linearTeamName", linearTeamName},
        {"jira", jira.toJson()},
        {"asana", asana.toJson()},
        {"notion", notion.toJson()},
        {"mcpServers", servers},
        {"agentFolder", agentFolder},
    };
    json::mergeMissing(object, otherKeys);
    return object;
}

} // namespace tovrin
