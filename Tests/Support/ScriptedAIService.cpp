#include "Support/ScriptedAIService.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "OrvelCore/Foundation/Text.hpp"
#include "Support/TestCertificates.hpp"

namespace tovrin {
namespace {

std::string envelope(const std::string& code, const std::string& message) {
    return nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump();
}

// The reason the body is not a request of the hosted AI, if it is not.
std::optional<std::string> bodyProblem(const std::string& body) {
    const auto object = nlohmann::ordered_json::parse(body, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return "the body is not a JSON object";
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        if (!value.is_string()) return "\"" + key + "\" is not a string";
        keys.push_back(key);
    }
    if (keys != std::vector<std::string>{"requestId", "kind", "prompt", "input"}) return "unexpected keys";
    static const std::regex uuid("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    if (!std::regex_match(object["requestId"].get<std::string>(), uuid)) return "requestId is not an upper-case UUID";
    return std::nullopt;
}

// The S256 challenge of a verifier, as the service computes it: base64 of the SHA-256
// digest with the URL-safe letters and without padding.
std::string s256(const std::string& verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    unsigned char encoded[64] = {};
    const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
    std::string text(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

} // namespace

ScriptedAIService::ScriptedAIService(const std::filesystem::path& folder, Scheme scheme) {
    if (scheme == Scheme::https) {
        m_certificates = std::make_unique<TestCertificates>(folder);
        m_server =
            std::make_unique<httplib::SSLServer>(m_certificates->serverCertificate(), m_certificates->serverKey());
        m_scheme = "https";
    } else {
        m_server = std::make_unique<httplib::Server>();
        m_scheme = "http";
    }
    if (!m_server->is_valid()) throw std::runtime_error("the scripted AI service could not start");
    m_server->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Received received{request.method, request.path, {}, request.body};
        for (const auto& [name, value] : request.headers)
            received.headers[asciiLowercased(name)] = value;
        if (request.path.starts_with("/api/ai/")) return serve(received, &response);
        serveAccount(received, {}, &response);
    });
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Received received{request.method, request.path, {}, request.body};
        for (const auto& [name, value] : request.headers)
            received.headers[asciiLowercased(name)] = value;
        std::map<std::string, std::string> query;
        for (const auto& [name, value] : request.params)
            query[name] = value;
        serveAccount(received, query, &response);
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("the scripted AI service could not bind");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only reaches a server that is already listening.
    while (!m_server->is_running())
        std::this_thread::yield();
}

ScriptedAIService::~ScriptedAIService() {
    release();
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

std::string ScriptedAIService::baseURL() const {
    return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::filesystem::path ScriptedAIService::authorityFile() const {
    return m_certificates ? m_certificates->authorityFile() : std::filesystem::path();
}

void ScriptedAIService::acceptToken(std::string token) {
    std::lock_guard lock(m_mutex);
    m_token = std::move(token);
}

void ScriptedAIService::play(Reply reply) {
    std::lock_guard lock(m_mutex);
    m_reply = std::move(reply);
    m_release = false;
}

std::vector<ScriptedAIService::Received> ScriptedAIService::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void ScriptedAIService::release() {
    {
        std::lock_guard lock(m_mutex);
        m_release = true;
    }
    m_released.notify_all();
}

void ScriptedAIService::setAccount(Account account) {
    std::lock_guard lock(m_mutex);
    m_account = std::move(account);
}

void ScriptedAIService::answer(const std::string& path, int status, std::string body) {
    std::lock_guard lock(m_mutex);
    if (path.empty()) {
        m_answers.clear();
        return;
    }
    m_answers[path] = {status, std::move(body)};
}

std::string ScriptedAIService::follow(const std::string& startAddress) const {
    const std::string origin = baseURL().substr(0, baseURL().size() - 1);
    if (!startAddress.starts_with(origin)) throw std::runtime_error("the start address is not this service's");
    httplib::Client client(origin);
    if (m_certificates) client.set_ca_cert_path(m_certificates->authorityFile().string());
    client.set_follow_location(false);
    const auto response = client.Get(startAddress.substr(origin.size()));
    if (!response) throw std::runtime_error("the start page did not answer");
    return response->get_header_value("Location");
}

void ScriptedAIService::serveAccount(const Received& request, const std::map<std::string, std::string>& query,
                                     void* opaqueResponse) {
    auto& response = *static_cast<httplib::Response*>(opaqueResponse);
    Account account;
    std::string token;
    std::optional<std::pair<int, std::string>> scripted;
    {
        std::lock_guard lock(m_mutex);
        m_received.push_back(request);
        account = m_account;
        token = m_token;
        if (const auto it = m_answers.find(request.path); it != m_answers.end()) scripted = it->second;
    }
    const auto header = [&](const std::string& name) {
        const auto it = request.headers.find(name);
        return it == request.headers.end() ? std::string() : it->second;
    };
    const auto parameter = [&](const std::string& name) {
        const auto it = query.find(name);
        return it == query.end() ? std::string() : it->second;
    };
    if (scripted) {
        response.status = scripted->first;
        response.set_content(scripted->second, "application/json");
        return;
    }
    const bool bearerAccepted = header("authorization") == "Bearer " + token;
    const auto reply = [&](int status, const std::string& body) {
        response.status = status;
        response.set_content(body, "application/json");
    };

    if (request.method == "GET" && request.path.starts_with("/api/auth/start/")) {
        const std::string provider = request.path.substr(std::string("/api/auth/start/").size());
        if (provider != "google" && provider != "microsoft" && provider != "apple")
            return reply(404, envelope("unknown_provider", "No such provider."));
        if (parameter("code_challenge_method") != "S256" || parameter("state").empty() ||
            parameter("code_challenge").size() != 43) {
            return reply(400, envelope("bad_request", "The start address lacks its proof key."));
        }
        std::string code;
        {
            std::lock_guard lock(m_mutex);
            code = "code-" + std::to_string(++m_codes);
            m_challenges[code] = parameter("code_challenge");
        }
        response.set_redirect("tovrin-auth://callback?state=" + parameter("state") + "&code=" + code, 302);
        return;
    }
    if (request.method == "POST" && request.path == "/api/auth/exchange") {
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.contains("code") || !body["code"].is_string() || !body.contains("codeVerifier") ||
            !body["codeVerifier"].is_string() || header("authorization") != "") {
            return reply(400, envelope("bad_request", "The exchange body is not {code, codeVerifier}."));
        }
        std::optional<std::string> challenge;
        {
            std::lock_guard lock(m_mutex);
            if (const auto it = m_challenges.find(body["code"].get<std::string>()); it != m_challenges.end()) {
                challenge = it->second;
                m_challenges.erase(it); // a code is good once
            }
        }
        if (!challenge || s256(body["codeVerifier"].get<std::string>()) != *challenge)
            return reply(400, envelope("invalid_grant", "The code or its verifier is wrong."));
        return reply(200, "{\"token\":" + nlohmann::json(token).dump() + ",\"user\":" + account.user +
                              ",\"usage\":" + account.usage +
                              ",\"sessionExpiresAt\":" + std::to_string(account.expiresAt) + "}");
    }
    if (request.method == "GET" && request.path == "/api/account/config") return reply(200, account.configuration);
    if (request.method == "GET" && request.path == "/api/account") {
        if (!bearerAccepted) return reply(401, envelope("unauthorized", "Invalid session."));
        return reply(200, "{\"user\":" + account.user + ",\"usage\":" + account.usage +
                              ",\"model\":\"tovrin-test-model\",\"sessionExpiresAt\":" +
                              std::to_string(account.expiresAt) + "}");
    }
    if (request.method == "POST" && request.path == "/api/account/logout") {
        if (!bearerAccepted) return reply(401, envelope("unauthorized", "Invalid session."));
        if (request.body != "{}") return reply(400, envelope("bad_request", "The logout body is not {}."));
        return reply(200, R"({"ok":true})");
    }
    response.status = 404;
}

std::string ScriptedAIService::event(const std::string& json) {
    return "data: " + json + "\n\n";
}

void ScriptedAIService::serve(const Received& request, void* opaqueResponse) {
    auto& response = *static_cast<httplib::Response*>(opaqueResponse);
    Reply reply;
    std::string token;
    {
        std::lock_guard lock(m_mutex);
        m_received.push_back(request);
        reply = m_reply;
        token = m_token;
    }
    const auto header = [&](const std::string& name) {
        const auto it = request.headers.find(name);
        return it == request.headers.end() ? std::string() : it->second;
    };
    if (request.path != "/api/ai/summary") {
        response.status = 404;
        return;
    }
    if (header("authorization") != "Bearer " + token) {
        response.status = 401;
        response.set_content(envelope("unauthorized", "Invalid session."), "application/json");
        return;
    }
    std::optional<std::string> problem;
    if (header("content-type") != "application/json") problem = "Content-Type is not application/json";
    if (header("accept") != "text/event-stream") problem = "Accept is not text/event-stream";
    if (!problem) problem = bodyProblem(request.body);
    if (problem) {
        response.status = 400;
        response.set_content(envelope("bad_request", *problem), "application/json");
        return;
    }

    response.status = reply.status;
    if (reply.chunks.empty()) {
        response.set_content("", reply.contentType);
        return;
    }
    response.set_chunked_content_provider(reply.contentType, [this, reply](std::size_t, httplib::DataSink& sink) {
        for (std::size_t index = 0; index < reply.chunks.size(); ++index) {
            if (index > 0 && reply.pause.count() > 0) std::this_thread::sleep_for(reply.pause);
            if (!sink.is_writable()) return false;
            const std::string& chunk = reply.chunks[index];
            if (!sink.write(chunk.data(), chunk.size())) return false;
        }
        switch (reply.end) {
        case Reply::End::complete: sink.done(); return true;
        case Reply::End::cut: return false;
        case Reply::End::stall: {
            std::unique_lock lock(m_mutex);
            m_released.wait(lock, [this] { return m_release; });
            return false;
        }
        }
        return false;
    });
}

} // namespace tovrin
