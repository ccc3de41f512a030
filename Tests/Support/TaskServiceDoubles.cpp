#include "Support/TaskServiceDoubles.hpp"

#include <openssl/evp.h>

#include <regex>

#include <nlohmann/json.hpp>

namespace tovrin::TaskServiceDoubles {
namespace {

using Json = nlohmann::json;
using Request = ScriptedHTTPSServer::Request;
using Answer = ScriptedHTTPSServer::Answer;

Answer json(int status, const Json& body) {
    return {status, body.dump(), "application/json", {}};
}

std::string base64(const std::string& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

bool isMultipartWithFile(const Request& request) {
    if (request.header("Content-Type").rfind("multipart/form-data; boundary=", 0) != 0) return false;
    const auto file = request.parts.find("file");
    return file != request.parts.end() && !file->second.fileName.empty() && file->second.contentType == "image/png" &&
           file->second.content.rfind("\x89PNG", 0) == 0;
}

// Asana's rule for html_notes: one <body>, only its tags, balanced, and entities for & < >.
bool isWellFormedNotes(const std::string& notes) {
    if (notes.rfind("<body>", 0) != 0 || notes.size() < 13 || notes.compare(notes.size() - 7, 7, "</body>") != 0) return false;
    std::vector<std::string> open;
    for (std::size_t index = 0; index < notes.size(); ++index) {
        const char character = notes[index];
        if (character == '&') {
            static const std::regex entity("^&(amp|lt|gt|quot|#[0-9]+);");
            if (!std::regex_search(notes.substr(index, 8), entity)) return false;
        } else if (character == '<') {
            const auto end = notes.find('>', index);
            if (end == std::string::npos) return false;
            const std::string tag = notes.substr(index + 1, end - index - 1);
            static const std::regex opening(R"(^(body|strong|em|blockquote|a href="[^"<>]*")$)");
            static const std::regex closing(R"(^/(body|strong|em|blockquote|a)$)");
            if (std::regex_match(tag, opening)) {
                open.push_back(tag.substr(0, tag.find(' ')));
            } else if (std::regex_match(tag, closing)) {
                if (open.empty() || open.back() != tag.substr(1)) return false;
                open.pop_back();
            } else {
                return false;
            }
            index = end;
        } else if (character == '>') {
            return false;
        }
    }
    return open.empty();
}

// Every text content of a Notion page within 2000 characters (code points).
bool withinNotionLimit(const Json& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() == "content" && it->is_string()) {
                std::size_t count = 0;
                for (const unsigned char byte : it->get<std::string>()) count += (byte & 0xC0) != 0x80;
                if (count > 2000) return false;
            } else if (!withinNotionLimit(*it)) {
                return false;
            }
        }
    } else if (value.is_array()) {
        for (const Json& element : value) {
            if (!withinNotionLimit(element)) return false;
        }
    }
    return true;
}

} // namespace

ScriptedHTTPSServer::Handler linear(std::string base, std::string key) {
    return [base, key](const Request& request) {
        if (request.path.rfind("/storage/", 0) == 0) {
            if (request.method != "PUT" || !request.header("Authorization").empty() ||
                request.header("Content-Type") != "image/png" || request.header("x-upload-token") != "u1") {
                return json(403, {{"error", "bad upload"}});
            }
            return Answer{200, "", "text/plain", {}};
        }
        if (request.path != "/graphql" || request.method != "POST") return json(404, {{"error", "no route"}});
        if (request.header("Authorization") != key) {
            return json(401, {{"errors", {{{"message", "Authentication required"}, {"extensions", {{"code", "AUTHENTICATION_ERROR"}}}}}}});
        }
        const Json body = Json::parse(request.body, nullptr, false);
        if (request.header("Content-Type") != "application/json" || !body.is_object() || !body["query"].is_string() ||
            !body["variables"].is_object()) {
            return json(400, {{"errors", {{{"message", "Must provide query string."}}}}});
        }
        const std::string query = body["query"];
        const Json& variables = body["variables"];
        if (query.find("teams(") != std::string::npos) {
            return json(200, {{"data", {{"teams", {{"nodes", {{{"id", "T1"}, {"name", "Platform"}, {"key", "PLAT"}}}}}}}}});
        }
        if (query.find("fileUpload(") != std::string::npos) {
            if (variables.value("type", "") != "image/png" || !variables["size"].is_number_integer()) {
                return json(200, {{"errors", {{{"message", "Variable \"$size\" got invalid value"}}}}});
            }
            return json(200, {{"data", {{"fileUpload", {{"success", true},
                                                        {"uploadFile", {{"uploadUrl", base + "/storage/card"},
                                                                        {"assetUrl", base + "/assets/card.png"},
                                                                        {"headers", {{{"key", "x-upload-token"}, {"value", "u1"}}}}}}}}}}});
        }
        if (query.find("issueCreate(") != std::string::npos) {
            const Json& input = variables["input"];
            if (!input.is_object() || !input["teamId"].is_string() || !input["title"].is_string() || input["title"] == "") {
                return json(200, {{"errors", {{{"message", "Argument Validation Error"}, {"extensions", {{"code", "INVALID_INPUT"}}}}}}});
            }
            if (input["teamId"] != "T1") {
                return json(200, {{"errors", {{{"message", "Entity not found"}, {"extensions", {{"code", "FORBIDDEN"}}}}}}});
            }
            return json(200, {{"data", {{"issueCreate", {{"success", true},
                                                         {"issue", {{"identifier", "PLAT-7"}, {"url", base + "/issue/PLAT-7"}}}}}}}});
        }
        return json(400, {{"errors", {{{"message", "Cannot query field"}}}}});
    };
}

ScriptedHTTPSServer::Handler jira(std::string email, std::string token) {
    return [email, token](const Request& request) {
        if (request.header("Authorization") != "Basic " + base64(email + ":" + token)) {
            return Answer{401, "Client must be authenticated to access this resource.", "text/plain", {}};
        }
        if (request.path == "/rest/api/3/myself" && request.method == "GET") return json(200, {{"displayName", "Ana"}});
        if (request.path == "/rest/api/3/issue" && request.method == "POST") {
            const Json body = Json::parse(request.body, nullptr, false);
            if (request.header("Content-Type") != "application/json" || !body.is_object()) {
                return json(415, {{"errorMessages", {"Unsupported Media Type"}}});
            }
            const Json& fields = body["fields"];
            Json errors = Json::object();
            if (!fields.is_object() || !fields["summary"].is_string() || fields["summary"] == "") errors["summary"] = "You must specify a summary of the issue.";
            if (!fields.is_object() || !fields["description"].is_object() || fields["description"]["type"] != "doc" ||
                fields["description"]["version"] != 1) {
                errors["description"] = "Operation value must be an Atlassian Document.";
            }
            if (!fields.is_object() || fields["project"]["id"] != "10000") errors["project"] = "valid project is required";
            if (!errors.empty()) return json(400, {{"errorMessages", Json::array()}, {"errors", errors}});
            return json(201, {{"id", "10001"}, {"key", "PLAT-1"}});
        }
        if (request.path == "/rest/api/3/issue/PLAT-1/attachments" && request.method == "POST") {
            if (request.header("X-Atlassian-Token") != "no-check") return Answer{403, "XSRF check failed", "text/plain", {}};
            if (!isMultipartWithFile(request)) return json(415, {{"errorMessages", {"no file"}}});
            return json(200, Json::array({{{"id", "1"}, {"filename", "card.png"}}}));
        }
        return json(404, {{"errorMessages", {"Issue does not exist or you do not have permission to see it."}}});
    };
}

ScriptedHTTPSServer::Handler asana(std::string base, std::string token) {
    return [base, token](const Request& request) {
        if (request.header("Authorization") != "Bearer " + token) {
            return json(401, {{"errors", {{{"message", "Not Authorized"}}}}});
        }
        if (request.path == "/api/1.0/tasks" && request.method == "POST") {
            const Json body = Json::parse(request.body, nullptr, false);
            if (!body.is_object() || !body["data"].is_object()) return json(400, {{"errors", {{{"message", "data: Missing input"}}}}});
            const Json& data = body["data"];
            if (!data["projects"].is_array() || data["projects"].empty()) {
                return json(400, {{"errors", {{{"message", "projects: Missing input"}}}}});
            }
            if (data.contains("html_notes") && !isWellFormedNotes(data["html_notes"].get<std::string>())) {
                return json(400, {{"errors", {{{"message", "html_notes: XML is invalid"}}}}});
            }
            return json(201, {{"data", {{"gid", "1209"}, {"name", data["name"]}, {"permalink_url", base + "/0/1/1209"}}}});
        }
        if (request.path == "/api/1.0/sections/S1/addTask" && request.method == "POST") return json(200, {{"data", Json::object()}});
        if (request.path == "/api/1.0/attachments" && request.method == "POST") {
            const auto parent = request.parts.find("parent");
            if (!isMultipartWithFile(request) || parent == request.parts.end() || parent->second.content != "1209") {
                return json(400, {{"errors", {{{"message", "file: File is not an object"}}}}});
            }
            return json(200, {{"data", {{"gid", "att1"}}}});
        }
        return json(404, {{"errors", {{{"message", "Unknown object"}}}}});
    };
}

ScriptedHTTPSServer::Handler notion(std::string base, std::string token) {
    return [base, token](const Request& request) {
        if (request.header("Authorization") != "Bearer " + token) {
            return json(401, {{"object", "error"}, {"status", 401}, {"code", "unauthorized"}, {"message", "API token is invalid."}});
        }
        if (request.header("Notion-Version") != "2022-06-28") {
            return json(400, {{"object", "error"}, {"code", "missing_version"}, {"message", "Notion-Version header failed validation"}});
        }
        if (request.path == "/v1/file_uploads" && request.method == "POST") {
            return json(200, {{"id", "up1"}, {"upload_url", base + "/v1/file_uploads/up1/send"}});
        }
        if (request.path == "/v1/file_uploads/up1/send" && request.method == "POST") {
            if (!isMultipartWithFile(request)) return json(400, {{"code", "validation_error"}, {"message", "no file"}});
            return json(200, {{"id", "up1"}, {"status", "uploaded"}});
        }
        if (request.path == "/v1/pages" && request.method == "POST") {
            const Json body = Json::parse(request.body, nullptr, false);
            if (!body.is_object() || body["parent"]["database_id"] != "db1") {
                return json(404, {{"object", "error"}, {"code", "object_not_found"}, {"message", "Could not find database"}});
            }
            if (!withinNotionLimit(body)) {
                return json(400, {{"object", "error"}, {"code", "validation_error"},
                                  {"message", "body failed validation: the text content length should be ≤ 2000"}});
            }
            return json(200, {{"object", "page"}, {"url", base + "/page-1"},
                              {"properties", {{"Name", {{"type", "title"}}},
                                              {"ID", {{"type", "unique_id"}, {"unique_id", {{"prefix", "TASK"}, {"number", 42}}}}}}}});
        }
        return json(404, {{"object", "error"}, {"code", "object_not_found"}, {"message", "Not found"}});
    };
}

} // namespace tovrin::TaskServiceDoubles
