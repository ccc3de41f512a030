#include "Support/StaticHTTPSServer.hpp"

#include <httplib.h>

#include <stdexcept>

#include "Support/TestCertificates.hpp"

namespace tovrin {

StaticHTTPSServer::StaticHTTPSServer(const std::filesystem::path& folder)
    : m_certificates(std::make_unique<TestCertificates>(folder))
    , m_server(std::make_unique<httplib::SSLServer>(m_certificates->serverCertificate(), m_certificates->serverKey())) {
    if (!m_server->is_valid()) throw std::runtime_error("the test HTTPS server could not start");
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request.path);
        const auto found = m_files.find(request.path);
        if (found == m_files.end()) {
            response.status = 404;
            return;
        }
        response.set_content(found->second.first, found->second.second);
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("the test HTTPS server could not bind");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::yield();
}

StaticHTTPSServer::~StaticHTTPSServer() {
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

void StaticHTTPSServer::put(const std::string& path, std::string body, std::string contentType) {
    std::lock_guard lock(m_mutex);
    m_files[path] = {std::move(body), std::move(contentType)};
}

std::string StaticHTTPSServer::baseURL() const {
    return "https://127.0.0.1:" + std::to_string(m_port);
}

std::filesystem::path StaticHTTPSServer::authorityFile() const {
    return m_certificates->authorityFile();
}

std::vector<std::string> StaticHTTPSServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

} // namespace tovrin
