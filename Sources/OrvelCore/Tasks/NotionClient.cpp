#include "OrvelCore/Tasks/NotionClient.hpp"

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

constexpr std::string_view serviceName = "Notion";

std::vector<Json> objectList(const Json& object, std::string_view key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return {};
    if (!std::all_of(it->begin(), it->end(), [](const Json& e) { return e.is_object(); })) return {};
    return {it->begin(), it->end()};
}

std::string withoutSpaces(std::string_view text) {
    return Unicode::replacingAll(text, " ", "");
}

} // namespace

std::string NotionClient::baseURL() {
    return Endpoints::resolve("NOTION", "https://api.notion.com/v1/");
}

TaskHTTP::Headers NotionClient::headers() const {
    return {{"Authorization", "Bearer " + m_token}, {"Notion-Version", "2022-06-28"}};
}

Json NotionClient::send(const HTTPRequest& request) const {
    static const std::string notFound = localized(
        "Notion can\u2019t see that database: open it in Notion, then \u2022\u2022\u2022 \u203A Connections, and add your "
        "Tovrin integration");
    return TaskHTTP::send(request, {std::string(serviceName),
                                    localized("The Tovrin integration needs the Insert content capability: turn it on in "
                                              "Notion\u2019s integration settings"),
                                    notFound, [](const Json& reply) { return textMember(reply, "message"); }});
}

std::string NotionClient::me() const {
    const Json reply = send(TaskHTTP::jsonRequest(baseURL() + "users/me", "GET", headers(), std::nullopt));
    if (const auto bot = reply.find("bot"); bot != reply.end() && bot->is_object()) {
        if (auto workspace = textMember(*bot, "workspace_name")) return Unicode::withoutHiddenCharacters(*workspace);
    } else if (!textMember(reply, "name")) {
        // Neither the integration's bot nor a person: not Notion's answer.
        throw TaskHTTP::unreadableReply(serviceName);
    }
    return Unicode::withoutHiddenCharacters(textMember(reply, "name").value_or(""));
}

std::optional<NotionClient::Property> NotionClient::Property::parse(const std::string& key, const Json& value) {
    const auto type = textMember(value, "type");
    if (!type) return std::nullopt;
    Json own = Json::object();
    if (const auto it = value.find(*type); it != value.end() && it->is_object()) own = *it;
    Property property;
    property.type = *type;
    // The property's and its options' names are shown in the fields sheet: no direction
    // control or hidden character of theirs acts there. A name changed that way no longer
    // matches Notion's own, and a page given it is refused with Notion's reason.
    const auto shownName = [](const Json& object) -> std::optional<std::string> {
        if (auto name = textMember(object, "name")) return Unicode::withoutHiddenCharacters(*name);
        return std::nullopt;
    };
    const auto options = objectList(own, "options");
    for (const Json& option : options) {
        if (auto name = shownName(option)) property.options.push_back(*name);
    }
    for (const Json& group : objectList(own, "groups")) {
        const auto name = textMember(group, "name");
        if (!name || withoutSpaces(Unicode::lowercased(*name)) != "to-do") continue;
        const auto ids = group.find("option_ids");
        if (ids != group.end() && ids->is_array() && std::all_of(ids->begin(), ids->end(), [](const Json& i) { return i.is_string(); })) {
            for (const Json& option : options) {
                const std::string id = textMember(option, "id").value_or("");
                if (std::find(ids->begin(), ids->end(), Json(id)) == ids->end()) continue;
                if (auto optionName = shownName(option)) property.todo.push_back(*optionName);
            }
        }
        break;
    }
    property.name = shownName(value).value_or(Unicode::withoutHiddenCharacters(key));
    return property;
}

std::optional<NotionClient::Database> NotionClient::Database::parse(const Json& result) {
    const auto id = textMember(result, "id");
    if (!id) return std::nullopt;
    Database database;
    database.id = *id;
    for (const Json& run : objectList(result, "title")) database.name += textMember(run, "plain_text").value_or("");
    // The name is shown in the windows: no direction control or hidden character of its own acts
    // there.
    database.name = Unicode::withoutHiddenCharacters(database.name);
    if (const auto properties = result.find("properties"); properties != result.end() && properties->is_object()) {
        for (auto it = properties->begin(); it != properties->end(); ++it) {
            if (auto property = Property::parse(it.key(), *it)) database.properties.push_back(std::move(*property));
        }
    }
    std::stable_sort(database.properties.begin(), database.properties.end(),
                     [](const Property& left, const Property& right) { return localizedCaseInsensitiveLess(left.name, right.name); });
    if (database.name.empty()) database.name = localized("Untitled");
    return database;
}

std::vector<NotionClient::Database> NotionClient::databases() const {
    const Json reply = send(TaskHTTP::jsonRequest(
        baseURL() + "search", "POST", headers(),
        Json{{"filter", {{"property", "object"}, {"value", "database"}}}, {"page_size", 100}}));
    if (const auto results = reply.find("results"); results == reply.end() || !results->is_array())
        throw TaskHTTP::unreadableReply(serviceName);
    std::vector<Database> result;
    for (const Json& element : objectList(reply, "results")) {
        if (auto database = Database::parse(element)) result.push_back(std::move(*database));
    }
    return result;
}

std::string NotionClient::clipped(std::string_view text) {
    if (Unicode::characterCount(text) <= textLimit) return std::string(text);
    return Unicode::prefixCharacters(text, textLimit - 1) + "\u2026";
}

Json NotionClient::richText(const std::string& text, const std::optional<std::string>& link, bool bold, bool code) {
    Json content = {{"content", clipped(text)}};
    if (link) content["link"] = {{"url", *link}};
    Json run = {{"type", "text"}, {"text", content}};
    if (bold || code) run["annotations"] = {{"bold", bold}, {"code", code}};
    return run;
}

Json NotionClient::block(const std::string& type, Json runs) {
    return {{"object", "block"}, {"type", type}, {type, {{"rich_text", std::move(runs)}}}};
}

Json NotionClient::pageProperties(const TaskDraft& draft, const NotionSettings& settings) {
    const auto plain = [](const std::string& text) { return Json::array({{{"text", {{"content", clipped(text)}}}}}); };
    Json properties = Json::object();
    properties[settings.titleProperty] = {{"title", plain(draft.title)}};
    if (!settings.descriptionProperty.empty()) {
        properties[settings.descriptionProperty] = {{"rich_text", plain(draft.longText.value_or(draft.quote.value_or(draft.title)))}};
    }
    if (!settings.statusProperty.empty() && !settings.statusValue.empty()) {
        const std::string kind = settings.statusType == "select" ? "select" : "status";
        properties[settings.statusProperty] = {{kind, {{"name", settings.statusValue}}}};
    }
    if (!settings.urlProperty.empty()) properties[settings.urlProperty] = {{"url", draft.link}};
    return properties;
}

Json NotionClient::pageBlocks(const TaskDraft& draft, const std::optional<std::string>& upload) {
    Json blocks = Json::array();
    if (draft.longText) blocks.push_back(block("paragraph", Json::array({richText(*draft.longText, std::nullopt, false, false)})));
    const bool webLink = draft.link.rfind("http://", 0) == 0 || draft.link.rfind("https://", 0) == 0;
    if (webLink) {
        blocks.push_back(block("paragraph", Json::array({richText(draft.linkLabel, draft.link, false, false)})));
    } else {
        blocks.push_back(block("paragraph", Json::array({richText(draft.linkLabel + "  ", std::nullopt, false, false),
                                                         richText(draft.link, std::nullopt, false, true)})));
    }
    if (draft.quote) blocks.push_back(block("quote", Json::array({richText(*draft.quote, std::nullopt, false, false)})));
    if (draft.summary) {
        blocks.push_back(block("paragraph", Json::array({richText(localized("Summary") + ": ", std::nullopt, true, false),
                                                         richText(*draft.summary, std::nullopt, false, false)})));
    }
    blocks.push_back(block("paragraph", Json::array({richText(draft.from, std::nullopt, false, false)})));
    if (upload) {
        blocks.push_back({{"object", "block"}, {"type", "image"},
                          {"image", {{"type", "file_upload"}, {"file_upload", {{"id", *upload}}}}}});
    }
    return blocks;
}

CreatedTask NotionClient::createdTask(const Json& reply, const TaskDraft& draft) {
    CreatedTask task{draft.longText.value_or(draft.title), std::nullopt};
    if (const auto url = textMember(reply, "url"); url && Endpoints::parse(*url)) task.url = *url;
    if (const auto properties = reply.find("properties"); properties != reply.end() && properties->is_object()) {
        for (const Json& property : *properties) {
            if (textMember(property, "type") != "unique_id") continue;
            const auto unique = property.find("unique_id");
            if (unique == property.end() || !unique->is_object()) continue;
            const auto number = unique->find("number");
            if (number == unique->end() || !number->is_number_integer()) continue;
            const std::string digits = std::to_string(number->get<std::int64_t>());
            const std::string prefix = textMember(*unique, "prefix").value_or("");
            task.title = prefix.empty() ? digits : prefix + "-" + digits;
            break;
        }
    }
    return task;
}

std::string NotionClient::uploadCard(std::string_view png, std::string_view fileName) const {
    const Json first = send(TaskHTTP::jsonRequest(baseURL() + "file_uploads", "POST", headers(),
                                                  Json{{"filename", std::string(fileName)}, {"content_type", "image/png"}}));
    const auto id = textMember(first, "id");
    if (!id) throw TaskTargetError::noAnswer();
    std::string sendURL = baseURL() + "file_uploads/" + TaskHTTP::pathSegment(*id, serviceName) + "/send";
    if (const auto given = textMember(first, "upload_url"); given && Endpoints::parse(*given)) sendURL = *given;
    // The card goes only to the API's own host, over https (a loopback test server may use http).
    const auto target = Endpoints::parse(sendURL);
    const auto base = Endpoints::parse(baseURL());
    if (!target || !base || target->host != base->host || target->port != base->port || target->scheme != base->scheme ||
        (target->scheme != "https" && !Endpoints::isLoopbackHost(target->host))) {
        throw TaskTargetError::noAnswer();
    }
    send(TaskHTTP::pngUpload(sendURL, headers(), {}, png, fileName, TaskHTTP::newBoundary()));
    return *id;
}

CreatedTask NotionClient::createPage(const TaskDraft& draft, const NotionSettings& settings,
                                     const std::optional<std::string>& upload) const {
    const Json body = {{"parent", {{"database_id", settings.databaseID}}},
                       {"properties", pageProperties(draft, settings)},
                       {"children", pageBlocks(draft, upload)}};
    return createdTask(send(TaskHTTP::jsonRequest(baseURL() + "pages", "POST", headers(), body)), draft);
}

namespace NotionSuggestions {

std::optional<NotionClient::Property> preferredProperty(std::string_view type, const std::vector<std::string>& names,
                                                        const std::vector<NotionClient::Property>& properties) {
    for (const std::string& name : names) {
        for (const auto& property : properties) {
            if (property.type == type && Unicode::equalIgnoringCase(property.name, name)) return property;
        }
    }
    return std::nullopt;
}

NotionSettings suggested(const NotionClient::Database& database) {
    const auto firstOfType = [&](std::string_view type) -> std::optional<NotionClient::Property> {
        for (const auto& property : database.properties) {
            if (property.type == type) return property;
        }
        return std::nullopt;
    };
    NotionSettings settings;
    settings.databaseID = database.id;
    settings.databaseName = database.name;
    if (const auto title = firstOfType("title")) settings.titleProperty = title->name;
    if (const auto description = preferredProperty(
            "rich_text", {"Description", "Descripci\u00F3n", "Details", "Notes", "Notas", "Summary", "Resumen"}, database.properties)) {
        settings.descriptionProperty = description->name;
    }
    auto url = preferredProperty("url", {"Tovrin", "Recording", "Grabaci\u00F3n", "Link", "Enlace", "URL"}, database.properties);
    if (!url) url = firstOfType("url");
    if (url) settings.urlProperty = url->name;
    auto status = firstOfType("status");
    if (!status) status = preferredProperty("select", {"Status", "Estado"}, database.properties);
    if (status) {
        settings.statusProperty = status->name;
        settings.statusType = status->type;
        if (!status->todo.empty()) {
            settings.statusValue = status->todo.front();
        } else if (!status->options.empty()) {
            settings.statusValue = status->options.front();
        }
    }
    return settings;
}

} // namespace NotionSuggestions

CreatedTask NotionSystem::create(const TaskDraft& draft) {
    std::optional<std::string> upload;
    if (draft.evidence) {
        try {
            upload = m_client.uploadCard(draft.evidence->png, draft.evidence->name);
        } catch (...) {
            Log::info("notion: card upload: " + describeError(std::current_exception()));
        }
    }
    return m_client.createPage(draft, m_settings, upload);
}

} // namespace tovrin
