#include "OrvelCore/Tasks/LinearClient.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Tasks/HTTPExchange.hpp"
#include "OrvelCore/Tasks/TaskHTTP.hpp"
#include "OrvelCore/Tasks/TaskTarget.hpp"
#include "OrvelCore/Tasks/TaskTargetError.hpp"

namespace tovrin {
namespace {

using TaskHTTP::textMember;

constexpr std::string_view serviceName = "Linear";

const Json* objectMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? &*it : nullptr;
}

bool isURL(const std::string& text) {
    return Endpoints::parse(text).has_value();
}

} // namespace

std::string LinearClient::endpoint() {
    return Endpoints::resolve("LINEAR", "https://api.linear.app/graphql");
}

std::string LinearClient::requestBody(const std::string& query, const Json& variables) {
    return writeJson(Json{{"query", query}, {"variables", variables}}, JsonFormat::compact());
}

Json LinearClient::graphQL(const std::string& query, const Json& variables) const {
    HTTPRequest request;
    request.url = endpoint();
    request.method = "POST";
    request.timeout = std::chrono::seconds(30);
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Authorization", m_key);
    request.body = requestBody(query, variables);
    HTTPAnswer answer;
    try {
        answer = performHTTP(request, TaskHTTP::replyByteLimit);
    } catch (const HTTPTransferError&) {
        throw TaskTargetError::rejected(localizedFormat("Couldn\u2019t reach %@", {serviceName}));
    }
    Json body = json::parseOrDiscarded(answer.body, {.values = TaskHTTP::replyValueLimit});
    if (!body.is_object()) body = Json::object();
    const bool unauthorised = answer.status == 401;
    if (const auto errors = body.find("errors"); errors != body.end() && errors->is_array() && !errors->empty() &&
                                                 std::all_of(errors->begin(), errors->end(),
                                                             [](const Json& e) { return e.is_object(); })) {
        const Json& first = errors->front();
        if (const auto message = textMember(first, "message")) {
            std::optional<std::string> code;
            if (const Json* extensions = objectMember(first, "extensions")) code = textMember(*extensions, "code");
            if (unauthorised || code == "AUTHENTICATION_ERROR") throw TaskTargetError::expired(std::string(serviceName));
            if (code == "FORBIDDEN") throw TaskTargetError::forbidden(std::string(serviceName), "Linear: " + *message);
            throw TaskTargetError::rejected("Linear: " + *message);
        }
    }
    if (unauthorised) throw TaskTargetError::expired(std::string(serviceName));
    if (answer.status == 200) {
        if (const Json* data = objectMember(body, "data")) return *data;
    }
    // An outage is not a bad key, and neither is a reply of some other page or proxy.
    if (answer.status >= 500) throw TaskTargetError::rejected(localizedFormat("Couldn\u2019t reach %@", {serviceName}));
    if (answer.status >= 200 && answer.status <= 299)
        throw TaskTargetError::rejected(localizedFormat("%@\u2019s reply wasn\u2019t understood", {serviceName}));
    throw TaskTargetError::rejected(localized("Linear didn\u2019t accept the key"));
}

std::vector<LinearClient::Team> LinearClient::teams() const {
    const Json data = graphQL(teamsQuery, Json::object());
    const Json* teamsObject = objectMember(data, "teams");
    if (!teamsObject) return {};
    const auto nodes = teamsObject->find("nodes");
    if (nodes == teamsObject->end() || !nodes->is_array()) return {};
    if (!std::all_of(nodes->begin(), nodes->end(), [](const Json& node) { return node.is_object(); })) return {};
    std::vector<Team> teams;
    for (const Json& node : *nodes) {
        const auto id = textMember(node, "id");
        const auto name = textMember(node, "name");
        if (!id || !name) continue;
        // The names are shown in the settings window: no direction control or hidden character of
        // theirs acts there.
        teams.push_back({*id, Unicode::withoutHiddenCharacters(*name),
                         Unicode::withoutHiddenCharacters(textMember(node, "key").value_or(""))});
    }
    return teams;
}

std::string LinearClient::upload(std::string_view png, const std::string& name) const {
    const Json data = graphQL(uploadQuery, {{"type", "image/png"}, {"name", name}, {"size", png.size()}});
    const Json* fileUpload = objectMember(data, "fileUpload");
    const Json* uploadFile = fileUpload ? objectMember(*fileUpload, "uploadFile") : nullptr;
    if (!uploadFile) throw TaskTargetError::noAnswer();
    const auto uploadURL = textMember(*uploadFile, "uploadUrl");
    const auto assetURL = textMember(*uploadFile, "assetUrl");
    if (!uploadURL || !assetURL || !isURL(*uploadURL) || !isURL(*assetURL)) throw TaskTargetError::noAnswer();
    HTTPRequest request;
    request.url = *uploadURL;
    request.method = "PUT";
    request.timeout = std::chrono::seconds(60);
    request.setHeader("Content-Type", "image/png");
    request.setHeader("Cache-Control", "public, max-age=31536000");
    if (const auto headers = uploadFile->find("headers"); headers != uploadFile->end() && headers->is_array()) {
        const bool wellFormed = std::all_of(headers->begin(), headers->end(), [](const Json& header) {
            if (!header.is_object()) return false;
            for (const Json& value : header) {
                if (!value.is_string()) return false;
            }
            return true;
        });
        if (wellFormed) {
            for (const Json& header : *headers) {
                const auto key = textMember(header, "key");
                const auto value = textMember(header, "value");
                if (key && value) request.setHeader(*key, *value);
            }
        }
    }
    request.body = std::string(png);
    HTTPAnswer answer;
    try {
        answer = performHTTP(request, TaskHTTP::replyByteLimit);
    } catch (const HTTPTransferError&) {
        throw TaskTargetError::rejected(localizedFormat("Couldn\u2019t reach %@", {serviceName}));
    }
    if (answer.status < 200 || answer.status > 299) throw TaskTargetError::noAnswer();
    return *assetURL;
}

CreatedTask LinearClient::createdTask(const Json& data) {
    const Json* issueCreate = objectMember(data, "issueCreate");
    const Json* issue = issueCreate ? objectMember(*issueCreate, "issue") : nullptr;
    const bool success = issueCreate && issueCreate->contains("success") && (*issueCreate)["success"].is_boolean() &&
                         (*issueCreate)["success"].get<bool>();
    const auto identifier = issue ? textMember(*issue, "identifier") : std::nullopt;
    if (!success || !identifier || identifier->empty()) {
        throw TaskTargetError::rejected(localized("Linear didn\u2019t create the issue"));
    }
    CreatedTask task{*identifier, std::nullopt};
    if (const auto url = textMember(*issue, "url"); url && isURL(*url)) task.url = *url;
    return task;
}

std::optional<std::string> LinearClient::storedKey(Keychain& keychain) {
    return TaskTokens::read(keychain, TaskTarget::linear);
}

void LinearClient::storeKey(Keychain& keychain, std::string_view key) {
    TaskTokens::save(keychain, key, TaskTarget::linear);
}

void LinearClient::deleteStoredKey(Keychain& keychain) {
    TaskTokens::remove(keychain, TaskTarget::linear);
}

CreatedTask LinearSystem::create(const TaskDraft& draft) {
    std::string description = draft.markdown();
    if (draft.evidence) {
        try {
            const std::string asset = m_client.upload(draft.evidence->png, draft.evidence->name);
            description += "\n![" + localized("Evidence") + "](" + asset + ")\n";
        } catch (const TaskTargetError&) {
            // The issue goes without its picture.
        }
    }
    const Json data = m_client.graphQL(LinearClient::issueQuery,
                                       {{"input", {{"teamId", m_team}, {"title", draft.title}, {"description", description}}}});
    return LinearClient::createdTask(data);
}

} // namespace tovrin
