#include "Support/ScriptedAIService.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <stdexcept>

#include <nlohmann/json.hpp>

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
        serve(received, &response);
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
