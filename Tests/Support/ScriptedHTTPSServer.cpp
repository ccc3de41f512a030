#include "Support/ScriptedHTTPSServer.hpp"

#include <httplib.h>

#include <cctype>
#include <stdexcept>

#include "Support/TestCertificates.hpp"

namespace tovrin {
namespace {

std::string lowercased(std::string text) {
    for (char& character : text) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return text;
}

} // namespace

std::string ScriptedHTTPSServer::Request::header(const std::string& name) const {
    const auto found = headers.find(lowercased(name));
    return found == headers.end() ? std::string() : found->second;
}

ScriptedHTTPSServer::ScriptedHTTPSServer(const std::filesystem::path& folder)
    : m_certificates(std::make_unique<TestCertificates>(folder))
    , m_server(std::make_unique<httplib::SSLServer>(m_certificates->serverCertificate(), m_certificates->serverKey())) {
    if (!m_server->is_valid()) throw std::runtime_error("the test HTTPS server could not start");
    const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
        Request kept;
        kept.method = request.method;
        kept.path = request.path;
        const auto question = request.target.find('?');
        if (question != std::string::npos) kept.query = request.target.substr(question + 1);
        for (const auto& [name, value] : request.headers) kept.headers.emplace(lowercased(name), value);
        kept.body = request.body;
        for (const auto& [name, file] : request.files) kept.parts[name] = {file.filename, file.content_type, file.content};
        Handler handler;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(kept);
            handler = m_handler;
        }
        const Answer answer = handler ? handler(kept) : Answer{404, "", "text/plain", {}};
        response.status = answer.status;
        for (const auto& [name, value] : answer.headers) response.set_header(name, value);
        if (!answer.body.empty()) response.set_content(answer.body, answer.contentType);
    };
    m_server->Get(".*", serve);
    m_server->Post(".*", serve);
    m_server->Put(".*", serve);
    m_server->Delete(".*", serve);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("the test HTTPS server could not bind");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::yield();
}

ScriptedHTTPSServer::~ScriptedHTTPSServer() {
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

void ScriptedHTTPSServer::setHandler(Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

std::string ScriptedHTTPSServer::baseURL() const {
    return "https://127.0.0.1:" + std::to_string(m_port);
}

std::filesystem::path ScriptedHTTPSServer::authorityFile() const {
    return m_certificates->authorityFile();
}

std::vector<ScriptedHTTPSServer::Request> ScriptedHTTPSServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

} // namespace tovrin
