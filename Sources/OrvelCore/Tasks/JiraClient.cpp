#include "OrvelCore/Tasks/JiraClient.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Tasks/TaskTargetError.hpp"
#include "OrvelCore/Tasks/TaskText.hpp"

namespace tovrin {
namespace {

using TaskHTTP::textMember;

constexpr std::string_view serviceName = "Jira";

TaskHTTP::Service service() {
    return {std::string(serviceName),
            localized("Your Jira account can\u2019t create issues in this project. Ask a project admin for the Create "
                      "issues permission"),
            std::nullopt, &JiraClient::errorMessage};
}

const Json* objectList(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return nullptr;
    if (!std::all_of(it->begin(), it->end(), [](const Json& e) { return e.is_object(); })) return nullptr;
    return &*it;
}

} // namespace

std::optional<std::string> JiraClient::siteURL(std::string_view typed) {
    std::string text = Unicode::lowercased(trimmed(typed));
    if (text.empty()) return std::nullopt;
    if (text.find("://") == std::string::npos) text = "https://" + text;
    const auto parts = Endpoints::parse(text);
    if (!parts || (parts->scheme != "https" && parts->scheme != "http") || parts->host.empty()) return std::nullopt;
    std::string host = parts->host;
    if (host.find('.') == std::string::npos) host += ".atlassian.net";
    for (const char32_t character : Unicode::codePoints(host)) {
        if (!(Unicode::isLetter(character) || Unicode::isNumber(character) || character == '.' || character == '-')) {
            return std::nullopt;
        }
    }
    return "https://" + host;
}

std::string JiraClient::url(std::string_view path, const std::vector<std::pair<std::string, std::string>>& query) const {
    // A loopback test server stands in for every site.
    const std::string origin = Endpoints::resolve("JIRA", m_site);
    std::string address = origin + (origin.ends_with('/') ? "" : "/") + std::string(path);
    for (std::size_t index = 0; index < query.size(); ++index) {
        address += (index == 0 ? "?" : "&") + TaskHTTP::queryEncoded(query[index].first) + "=" + TaskHTTP::queryEncoded(query[index].second);
    }
    return address;
}

std::string JiraClient::authorization() const {
    return "Basic " + base64Encoded(m_email + ":" + m_token);
}

Json JiraClient::send(const HTTPRequest& request) const {
    if (m_site == placeholderSite) {
        throw TaskTargetError::rejected(localizedFormat("Couldn\u2019t reach %@", {serviceName}));
    }
    return TaskHTTP::send(request, service());
}

std::string JiraClient::myself() const {
    const Json reply = send(TaskHTTP::jsonRequest(url("rest/api/3/myself"), "GET", {{"Authorization", authorization()}}, std::nullopt));
    return Unicode::withoutHiddenCharacters(textMember(reply, "displayName").value_or(m_email));
}

std::vector<JiraClient::Project> JiraClient::projects() const {
    const Json reply = send(TaskHTTP::jsonRequest(
        url("rest/api/3/project/search", {{"maxResults", "100"}, {"orderBy", "name"}, {"action", "create"}}), "GET",
        {{"Authorization", authorization()}}, std::nullopt));
    const Json* values = objectList(reply, "values");
    if (!values) throw TaskHTTP::unreadableReply(serviceName);
    std::vector<Project> projects;
    for (const Json& value : *values) {
        const auto id = textMember(value, "id");
        const auto key = textMember(value, "key");
        if (!id || !key) continue;
        // The name is shown in the windows: no direction control or hidden character of its own
        // acts there.
        projects.push_back({*id, *key, Unicode::withoutHiddenCharacters(textMember(value, "name").value_or(*key))});
    }
    return projects;
}

std::vector<JiraClient::IssueType> JiraClient::issueTypes(std::string_view project) const {
    const std::string path = "rest/api/3/issue/createmeta/" + TaskHTTP::pathSegment(project, serviceName) + "/issuetypes";
    return issueTypesIn(send(TaskHTTP::jsonRequest(url(path), "GET", {{"Authorization", authorization()}}, std::nullopt)));
}

std::vector<JiraClient::IssueType> JiraClient::issueTypesIn(const Json& reply) {
    const Json* list = objectList(reply, "issueTypes");
    if (!list) list = objectList(reply, "values");
    if (!list) return {};
    std::vector<IssueType> types;
    for (const Json& element : *list) {
        const auto id = textMember(element, "id");
        const auto name = textMember(element, "name");
        const auto subtask = element.find("subtask");
        if (subtask != element.end() && subtask->is_boolean() && subtask->get<bool>()) continue;
        if (!id || !name) continue;
        types.push_back({*id, Unicode::withoutHiddenCharacters(*name)});
    }
    return types;
}

std::pair<std::optional<JiraClient::IssueType>, std::optional<JiraClient::IssueType>>
JiraClient::defaultTypes(const std::vector<IssueType>& types) {
    const auto named = [&](std::string_view name) -> std::optional<IssueType> {
        for (const IssueType& type : types) {
            if (Unicode::equalIgnoringCase(type.name, name)) return type;
        }
        return std::nullopt;
    };
    std::optional<IssueType> task = named("Task");
    if (!task) {
        for (const IssueType& type : types) {
            if (!Unicode::equalIgnoringCase(type.name, "Epic")) {
                task = type;
                break;
            }
        }
    }
    if (!task && !types.empty()) task = types.front();
    return {task, named("Bug")};
}

std::optional<std::string> JiraClient::errorMessage(const Json& reply) {
    std::vector<std::string> texts;
    if (const auto messages = reply.find("errorMessages"); messages != reply.end() && messages->is_array() &&
                                                           std::all_of(messages->begin(), messages->end(),
                                                                       [](const Json& m) { return m.is_string(); })) {
        for (const Json& message : *messages) texts.push_back(message.get<std::string>());
    }
    if (const auto errors = reply.find("errors"); errors != reply.end() && errors->is_object()) {
        // Json keeps object keys sorted by their bytes: the plain string order.
        for (auto it = errors->begin(); it != errors->end(); ++it) {
            texts.push_back(it.key() + ": " + (it->is_string() ? it->get<std::string>() : it->dump()));
        }
    }
    if (texts.empty()) return std::nullopt;
    return Unicode::joined(texts, "; ");
}

Json JiraClient::textNode(const std::string& text, const std::optional<std::string>& link, bool strong) {
    Json node = {{"type", "text"}, {"text", text}};
    Json marks = Json::array();
    if (link) marks.push_back({{"type", "link"}, {"attrs", {{"href", *link}}}});
    if (strong) marks.push_back({{"type", "strong"}});
    if (!marks.empty()) node["marks"] = marks;
    return node;
}

Json JiraClient::document(const TaskDraft& draft) {
    const auto paragraph = [](Json nodes) { return Json{{"type", "paragraph"}, {"content", std::move(nodes)}}; };
    Json blocks = Json::array();
    if (draft.longText) blocks.push_back(paragraph(Json::array({textNode(*draft.longText, std::nullopt, false)})));
    blocks.push_back(paragraph(Json::array({textNode(draft.linkLabel, draft.link, false)})));
    if (draft.quote) {
        blocks.push_back({{"type", "blockquote"},
                          {"content", Json::array({paragraph(Json::array({textNode(*draft.quote, std::nullopt, false)}))})}});
    }
    if (draft.summary) {
        blocks.push_back(paragraph(Json::array({textNode(localized("Summary") + ": ", std::nullopt, true),
                                                textNode(*draft.summary, std::nullopt, false)})));
    }
    blocks.push_back(paragraph(Json::array({textNode(draft.from, std::nullopt, false)})));
    return {{"type", "doc"}, {"version", 1}, {"content", blocks}};
}

HTTPRequest JiraClient::issueRequest(const TaskDraft& draft, const std::string& projectID, const std::string& issueTypeID) const {
    const Json body = {{"fields",
                        {{"project", {{"id", projectID}}},
                         {"issuetype", {{"id", issueTypeID}}},
                         {"summary", draft.title},
                         {"description", document(draft)}}}};
    return TaskHTTP::jsonRequest(url("rest/api/3/issue"), "POST", {{"Authorization", authorization()}}, body);
}

CreatedTask JiraClient::createIssue(const TaskDraft& draft, const std::string& projectID, const std::string& issueTypeID) const {
    const Json reply = send(issueRequest(draft, projectID, issueTypeID));
    const auto key = textMember(reply, "key");
    if (!key || key->empty()) throw TaskTargetError::rejected(localized("Jira didn\u2019t create the issue"));
    return {*key, m_site + "/browse/" + TaskHTTP::pathSegment(*key, serviceName)};
}

void JiraClient::attach(std::string_view png, std::string_view fileName, const std::string& issueKey) const {
    const std::string path = "rest/api/3/issue/" + TaskHTTP::pathSegment(issueKey, serviceName) + "/attachments";
    send(TaskHTTP::pngUpload(url(path), {{"Authorization", authorization()}, {"X-Atlassian-Token", "no-check"}}, {}, png,
                             fileName, TaskHTTP::newBoundary()));
}

CreatedTask JiraSystem::create(const TaskDraft& draft) {
    const std::string type =
        draft.kind == SummaryDocument::Kind::bugs && !m_settings.bugTypeID.empty() ? m_settings.bugTypeID : m_settings.issueTypeID;
    CreatedTask task = m_client.createIssue(draft, m_settings.projectID, type);
    if (draft.evidence) {
        try {
            m_client.attach(draft.evidence->png, draft.evidence->name, task.title);
        } catch (...) {
            Log::info("jira: attachment for " + task.title + ": " + describeError(std::current_exception()));
        }
    }
    return task;
}

} // namespace tovrin
