#include "OrvelCore/Tasks/AsanaClient.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Tasks/TaskTargetError.hpp"
#include "OrvelCore/Tasks/TaskText.hpp"

namespace tovrin {
namespace {

using TaskHTTP::textMember;

constexpr std::string_view serviceName = "Asana";

std::string escaped(std::string_view text) {
    std::string result = Unicode::replacingAll(text, "&", "&amp;");
    result = Unicode::replacingAll(result, "<", "&lt;");
    result = Unicode::replacingAll(result, ">", "&gt;");
    return Unicode::replacingAll(result, "\"", "&quot;");
}

Json taskBody(const TaskDraft& draft, const std::string& projectID, bool rich) {
    Json data = {{"name", draft.title}, {"projects", Json::array({projectID})}};
    if (rich) {
        data["html_notes"] = AsanaClient::htmlNotes(draft);
    } else {
        data["notes"] = AsanaClient::plainNotes(draft);
    }
    return {{"data", data}};
}

} // namespace

std::string AsanaClient::baseURL() {
    return Endpoints::resolve("ASANA", "https://app.asana.com/api/1.0/");
}

std::string AsanaClient::url(std::string_view path, const std::map<std::string, std::string>& query) {
    const std::string base = baseURL();
    std::string address = base + (base.ends_with('/') ? "" : "/") + std::string(path);
    bool first = true;
    for (const auto& [name, value] : query) { // a map: names in ascending order
        address += (first ? "?" : "&") + TaskHTTP::queryEncoded(name) + "=" + TaskHTTP::queryEncoded(value);
        first = false;
    }
    return address;
}

TaskHTTP::Headers AsanaClient::headers() const {
    return {{"Authorization", "Bearer " + m_token}};
}

Json AsanaClient::send(const HTTPRequest& request) const {
    return TaskHTTP::send(request, {std::string(serviceName),
                                    localized("Your Asana account can\u2019t add tasks to this project. Ask its owner to "
                                              "make you an editor"),
                                    std::nullopt, &AsanaClient::errorMessage});
}

std::vector<AsanaClient::Item> AsanaClient::items(const Json& reply) {
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_array()) return {};
    if (!std::all_of(data->begin(), data->end(), [](const Json& e) { return e.is_object(); })) return {};
    std::vector<Item> result;
    for (const Json& element : *data) {
        const auto id = textMember(element, "gid");
        const auto name = textMember(element, "name");
        // The names are shown in the windows: no direction control or hidden character of theirs
        // acts there.
        if (id && name) result.push_back({*id, Unicode::withoutHiddenCharacters(*name)});
    }
    return result;
}

std::vector<AsanaClient::Item> AsanaClient::listed(const Json& reply) {
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_array()) throw TaskHTTP::unreadableReply(serviceName);
    return items(reply);
}

std::optional<std::string> AsanaClient::errorMessage(const Json& reply) {
    const auto errors = reply.find("errors");
    if (errors == reply.end() || !errors->is_array() || errors->empty()) return std::nullopt;
    if (!std::all_of(errors->begin(), errors->end(), [](const Json& e) { return e.is_object(); })) return std::nullopt;
    return textMember(errors->front(), "message");
}

std::pair<std::string, std::vector<AsanaClient::Item>> AsanaClient::me() const {
    const Json reply = send(TaskHTTP::jsonRequest(url("users/me", {{"opt_fields", "name,workspaces.name"}}), "GET", headers(),
                                                  std::nullopt));
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object()) throw TaskHTTP::unreadableReply(serviceName);
    Json workspaces = Json::object();
    if (const auto it = data->find("workspaces"); it != data->end()) workspaces["data"] = *it;
    return {Unicode::withoutHiddenCharacters(textMember(*data, "name").value_or("")), items(workspaces)};
}

std::vector<AsanaClient::Item> AsanaClient::projects(std::string_view workspace) const {
    auto result = listed(send(TaskHTTP::jsonRequest(
        url("projects", {{"archived", "false"}, {"limit", "100"}, {"opt_fields", "name"}, {"workspace", std::string(workspace)}}),
        "GET", headers(), std::nullopt)));
    std::stable_sort(result.begin(), result.end(),
                     [](const Item& left, const Item& right) { return localizedCaseInsensitiveLess(left.name, right.name); });
    return result;
}

std::vector<AsanaClient::Item> AsanaClient::sections(std::string_view project) const {
    const std::string path = "projects/" + TaskHTTP::pathSegment(project, serviceName) + "/sections";
    return listed(send(TaskHTTP::jsonRequest(url(path, {{"limit", "100"}, {"opt_fields", "name"}}), "GET", headers(), std::nullopt)));
}

std::string AsanaClient::htmlNotes(const TaskDraft& draft) {
    std::string notes = "<body>";
    if (draft.longText) notes += escaped(*draft.longText) + "\n\n";
    notes += "<a href=\"" + escaped(draft.link) + "\">" + escaped(draft.linkLabel) + "</a>\n\n";
    if (draft.quote) notes += "<blockquote>" + escaped(*draft.quote) + "</blockquote>\n";
    if (draft.summary) notes += "<strong>" + escaped(localized("Summary")) + "</strong>: " + escaped(*draft.summary) + "\n\n";
    notes += escaped(draft.from);
    notes += "</body>";
    return notes;
}

std::string AsanaClient::plainNotes(const TaskDraft& draft) {
    std::string notes;
    if (draft.longText) notes += *draft.longText + "\n\n";
    notes += draft.linkLabel + ": " + draft.link + "\n\n";
    if (draft.quote) notes += "\u201C" + *draft.quote + "\u201D\n\n";
    if (draft.summary) notes += localized("Summary") + ": " + *draft.summary + "\n\n";
    notes += draft.from;
    return notes;
}

std::pair<CreatedTask, std::string> AsanaClient::createTask(const TaskDraft& draft, const std::string& projectID) const {
    const std::string address = url("tasks", {{"opt_fields", "gid,name,permalink_url"}});
    Json reply;
    try {
        reply = send(TaskHTTP::jsonRequest(address, "POST", headers(), taskBody(draft, projectID, true)));
    } catch (const TaskTargetError& error) {
        const std::string text = Unicode::folded(error.text());
        const bool aboutRichText = error.errorCase() == TaskTargetError::Case::rejected &&
                                   (text.find("html_notes") != std::string::npos || text.find("xml") != std::string::npos);
        if (!aboutRichText) throw;
        reply = send(TaskHTTP::jsonRequest(address, "POST", headers(), taskBody(draft, projectID, false)));
    }
    const auto data = reply.find("data");
    const auto gid = data != reply.end() ? textMember(*data, "gid") : std::nullopt;
    if (!gid) throw TaskTargetError::rejected(localized("Asana didn\u2019t create the task"));
    CreatedTask task{draft.longText.value_or(draft.title), std::nullopt};
    if (const auto link = textMember(*data, "permalink_url"); link && Endpoints::parse(*link)) task.url = *link;
    return {task, *gid};
}

void AsanaClient::addTask(std::string_view section, std::string_view task) const {
    const std::string path = "sections/" + TaskHTTP::pathSegment(section, serviceName) + "/addTask";
    send(TaskHTTP::jsonRequest(url(path), "POST", headers(), Json{{"data", {{"task", std::string(task)}}}}));
}

void AsanaClient::attach(std::string_view png, std::string_view fileName, const std::string& task) const {
    send(TaskHTTP::pngUpload(url("attachments"), headers(), {{"parent", task}}, png, fileName, TaskHTTP::newBoundary()));
}

CreatedTask AsanaSystem::create(const TaskDraft& draft) {
    auto [task, gid] = m_client.createTask(draft, m_settings.projectID);
    if (!m_settings.sectionID.empty()) {
        try {
            m_client.addTask(m_settings.sectionID, gid);
        } catch (...) {
            Log::info("asana: section for " + gid + ": " + describeError(std::current_exception()));
        }
    }
    if (draft.evidence) {
        try {
            m_client.attach(draft.evidence->png, draft.evidence->name, gid);
        } catch (...) {
            Log::info("asana: attachment for " + gid + ": " + describeError(std::current_exception()));
        }
    }
    return task;
}

} // namespace tovrin
