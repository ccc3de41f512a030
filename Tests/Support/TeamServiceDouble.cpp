#include "Support/TeamServiceDouble.hpp"

#include <algorithm>
#include <chrono>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/RandomUUID.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"
#include "OrvelCore/Team/S3Signer.hpp"

namespace tovrin {
namespace {

using Answer = ScriptedHTTPSServer::Answer;
using Request = ScriptedHTTPSServer::Request;

long long secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Answer refuse(int status, const std::string& text) {
    return {status, Json{{"error", text}}.dump(), "application/json", {}};
}

Answer reply(const Json& body) {
    return {200, body.dump(), "application/json", {}};
}

// The JSON object of a request, or none when the body is not one or not sent as JSON.
std::optional<Json> jsonBody(const Request& request) {
    if (!request.header("Content-Type").starts_with("application/json")) return std::nullopt;
    const Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    return body;
}

bool isString(const Json& object, const char* key) {
    return object.contains(key) && object.at(key).is_string();
}

std::string queryValue(const std::string& query, const std::string& name) {
    for (std::size_t start = 0; start <= query.size();) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string item = query.substr(start, end - start);
        const std::size_t equals = item.find('=');
        if (item.substr(0, equals) == name) {
            std::string raw = equals == std::string::npos ? "" : item.substr(equals + 1);
            std::string decoded;
            for (std::size_t index = 0; index < raw.size(); ++index) {
                if (raw[index] == '%' && index + 2 < raw.size()) {
                    decoded += static_cast<char>(std::stoi(raw.substr(index + 1, 2), nullptr, 16));
                    index += 2;
                } else {
                    decoded += raw[index] == '+' ? ' ' : raw[index];
                }
            }
            return decoded;
        }
        start = end + 1;
    }
    return {};
}

} // namespace

TeamServiceDouble::TeamServiceDouble(const std::filesystem::path& folder, std::string workspaceName)
    : m_workspaceName(std::move(workspaceName)), m_secret(randomUUID()), m_server(folder) {
    m_server.setHandler([this](const Request& request) { return serve(request); });
}

std::string TeamServiceDouble::baseURL() const {
    return m_server.baseURL();
}

std::filesystem::path TeamServiceDouble::authorityFile() const {
    return m_server.authorityFile();
}

void TeamServiceDouble::addCode(const std::string& code, const std::string& role, int uses, int days) {
    std::lock_guard lock(m_mutex);
    m_codes[code] = Code{role, uses, secondsNow() + days * 86400LL};
}

std::string TeamServiceDouble::addMember(const std::string& name, const std::string& role) {
    std::lock_guard lock(m_mutex);
    Member member{"m" + std::to_string(m_nextMember++), name, TeamSettings::slug(name), role, "2026-03-01T10:00:00Z",
                  "computer"};
    const std::string token = "token-" + randomUUID();
    m_tokens[token] = member.id;
    m_members.push_back(member);
    return token;
}

std::vector<TeamServiceDouble::Member> TeamServiceDouble::members() const {
    std::lock_guard lock(m_mutex);
    return m_members;
}

std::map<std::string, std::string> TeamServiceDouble::objects() const {
    std::lock_guard lock(m_mutex);
    return m_objects;
}

void TeamServiceDouble::putObject(const std::string& key, const std::string& bytes) {
    std::lock_guard lock(m_mutex);
    m_objects[key] = bytes;
}

std::vector<ScriptedHTTPSServer::Request> TeamServiceDouble::requests(const std::string& path) const {
    std::vector<Request> matching;
    for (const Request& request : m_server.requests())
        if (request.path == path) matching.push_back(request);
    return matching;
}

void TeamServiceDouble::answer(const std::string& path, int status, std::string body) {
    std::lock_guard lock(m_mutex);
    if (status == 0) {
        m_scripted.erase(path);
        return;
    }
    m_scripted[path] = Answer{status, std::move(body), "application/json", {}};
}

void TeamServiceDouble::setCanLeave(std::optional<bool> canLeave) {
    std::lock_guard lock(m_mutex);
    m_canLeave = canLeave;
    m_canLeaveScripted = true;
}

void TeamServiceDouble::setSignedLifetime(int seconds) {
    std::lock_guard lock(m_mutex);
    m_signedLifetime = seconds;
}

const TeamServiceDouble::Member* TeamServiceDouble::caller(const Request& request) const {
    const std::string authorization = request.header("Authorization");
    if (!authorization.starts_with("Bearer ")) return nullptr;
    const auto token = m_tokens.find(authorization.substr(7));
    if (token == m_tokens.end()) return nullptr;
    for (const Member& member : m_members)
        if (member.id == token->second) return &member;
    return nullptr;
}

std::string TeamServiceDouble::signature(const std::string& method, const std::string& key, long long expires) const {
    return S3Signer::hex(S3Signer::hmac(method + "\n" + key + "\n" + std::to_string(expires), m_secret));
}

Answer TeamServiceDouble::serve(const Request& request) {
    std::lock_guard lock(m_mutex);
    if (const auto scripted = m_scripted.find(request.path); scripted != m_scripted.end()) return scripted->second;
    if (request.path.starts_with("/blob/")) return serveBlob(request);

    if (request.path == "/api/team/join" && request.method == "POST") {
        if (!request.header("Authorization").empty()) return refuse(400, "A join carries no credentials.");
        const auto body = jsonBody(request);
        if (!body || !isString(*body, "code") || !isString(*body, "name") || !isString(*body, "device"))
            return refuse(400, "Faltan el código, el nombre o el dispositivo.");
        const auto code = m_codes.find(body->at("code").get<std::string>());
        if (code == m_codes.end()) return refuse(404, "Ese enlace de invitación no existe.");
        if (code->second.expiresAt <= secondsNow() || code->second.usesLeft <= 0)
            return refuse(410, "Ese enlace de invitación ya no sirve.");
        --code->second.usesLeft;
        std::string slug = TeamSettings::slug(body->at("name").get<std::string>());
        const std::string base = slug;
        for (int suffix = 2; std::any_of(m_members.begin(), m_members.end(),
                                         [&](const Member& member) { return member.slug == slug; });
             ++suffix)
            slug = base + "-" + std::to_string(suffix);
        Member member{"m" + std::to_string(m_nextMember++), body->at("name").get<std::string>(), slug,
                      code->second.role, iso8601String(std::chrono::system_clock::now()),
                      body->at("device").get<std::string>()};
        const std::string token = "token-" + randomUUID();
        m_tokens[token] = member.id;
        m_members.push_back(member);
        return reply({{"token", token},
                      {"workspace", {{"id", workspaceID()}, {"name", m_workspaceName}}},
                      {"member", {{"id", member.id}, {"name", member.name}, {"slug", member.slug}, {"role", member.role}}}});
    }

    const Member* member = caller(request);
    if (!member) return refuse(401, "La sesión no es válida.");
    const Member self = *member;
    const bool owner = self.role == "owner";
    const auto owners = std::count_if(m_members.begin(), m_members.end(),
                                      [](const Member& other) { return other.role == "owner"; });

    if (request.path == "/api/team/me" && request.method == "GET") {
        Json body = {{"id", self.id}, {"name", self.name}, {"role", self.role}};
        if (m_canLeaveScripted) {
            if (m_canLeave) body["canLeave"] = *m_canLeave;
        } else {
            body["canLeave"] = !(owner && owners == 1 && m_members.size() > 1);
        }
        return reply(body);
    }
    if (request.path == "/api/team/leave" && request.method == "POST") {
        if (owner && owners == 1 && m_members.size() > 1)
            return refuse(409, "Eres la única persona que administra el equipo.");
        std::erase_if(m_members, [&](const Member& other) { return other.id == self.id; });
        std::erase_if(m_tokens, [&](const auto& token) { return token.second == self.id; });
        return reply(Json::object());
    }
    if (request.path == "/api/team/members" && request.method == "GET") {
        Json list = Json::array();
        for (const Member& other : m_members)
            list.push_back({{"id", other.id}, {"name", other.name}, {"slug", other.slug}, {"role", other.role},
                            {"joinedAt", other.joinedAt}});
        return reply({{"members", list}});
    }
    if (request.path.starts_with("/api/team/members/") && request.method == "DELETE") {
        if (!owner) return refuse(403, "Solo quien administra el equipo puede quitar a alguien.");
        const std::string id = request.path.substr(std::string("/api/team/members/").size());
        const auto before = m_members.size();
        std::erase_if(m_members, [&](const Member& other) { return other.id == id; });
        if (m_members.size() == before) return refuse(404, "Esa persona no está en el equipo.");
        std::erase_if(m_tokens, [&](const auto& token) { return token.second == id; });
        return reply(Json::object());
    }
    if (request.path == "/api/team/invites" && request.method == "POST") {
        if (!owner) return refuse(403, "Solo quien administra el equipo puede invitar.");
        const auto body = jsonBody(request);
        if (!body || !isString(*body, "role")) return refuse(400, "Falta el papel.");
        const std::string role = body->at("role").get<std::string>();
        if (role != "owner" && role != "member") return refuse(400, "Ese papel no existe.");
        for (const char* count : {"uses", "days"})
            if (body->contains(count) && !body->at(count).is_number_integer())
                return refuse(400, std::string("El número de ") + count + " no es válido.");
        const int uses = body->value("uses", 25);
        const int days = body->value("days", 7);
        if (uses < 1 || days < 1) return refuse(400, "El enlace necesita al menos un uso y un día.");
        const std::string code = "c" + randomUUID().substr(0, 8) + std::to_string(m_codes.size());
        const long long expires = secondsNow() + days * 86400LL;
        m_codes[code] = Code{role, uses, expires};
        return reply({{"invite",
                       {{"url", m_server.baseURL() + "/join/" + code},
                        {"role", role},
                        {"maxUses", uses},
                        {"expiresAt", iso8601String(std::chrono::system_clock::time_point(std::chrono::seconds(expires)))}}}});
    }
    if (request.path == "/api/team/presign" && request.method == "POST") {
        const auto body = jsonBody(request);
        if (!body || !isString(*body, "method") || !isString(*body, "key")) return refuse(400, "Falta el método o la clave.");
        const std::string method = body->at("method").get<std::string>();
        const std::string key = body->at("key").get<std::string>();
        if (method != "PUT" && method != "GET" && method != "DELETE") return refuse(400, "Ese método no existe.");
        const bool ownKey = key.starts_with("members/" + self.slug + "/") || key.starts_with("shared/" + self.slug + "--");
        if (method != "GET" && !ownKey) return refuse(403, "Solo puedes escribir en tu propia carpeta.");
        const long long expires = secondsNow() + m_signedLifetime;
        return reply({{"url", m_server.baseURL() + "/blob/" + S3Signer::encoded(key, true) + "?method=" + method +
                                  "&expires=" + std::to_string(expires) + "&signature=" +
                                  signature(method, key, expires)}});
    }
    if (request.path == "/api/team/list" && request.method == "GET") {
        const std::string prefix = queryValue(request.query, "prefix");
        Json keys = Json::array();
        for (const auto& [key, bytes] : m_objects)
            if (key.starts_with(prefix)) keys.push_back(key);
        return reply({{"keys", keys}});
    }
    return refuse(404, "No existe.");
}

Answer TeamServiceDouble::serveBlob(const Request& request) {
    const std::string key = request.path.substr(std::string("/blob/").size());
    const std::string method = queryValue(request.query, "method");
    const std::string expiresText = queryValue(request.query, "expires");
    const bool numeric = !expiresText.empty() && expiresText.size() < 19 &&
                         std::all_of(expiresText.begin(), expiresText.end(), [](char c) { return c >= '0' && c <= '9'; });
    const long long expires = numeric ? std::stoll(expiresText) : 0;
    const bool signedHere = numeric && method == request.method &&
                            queryValue(request.query, "signature") == signature(method, key, expires);
    const Answer denied{403, "<Error><Code>AccessDenied</Code></Error>", "application/xml", {}};
    if (!signedHere || !request.header("Authorization").empty()) return denied;
    if (expires < secondsNow()) return {403, "<Error><Code>ExpiredRequest</Code></Error>", "application/xml", {}};
    if (request.method == "PUT") {
        m_objects[key] = request.body;
        return {200, "", "text/plain", {}};
    }
    if (request.method == "DELETE") {
        m_objects.erase(key);
        return {204, "", "text/plain", {}};
    }
    const auto found = m_objects.find(key);
    if (found == m_objects.end()) return {404, "<Error><Code>NoSuchKey</Code></Error>", "application/xml", {}};
    return {200, found->second, "application/octet-stream", {}};
}

} // namespace tovrin
