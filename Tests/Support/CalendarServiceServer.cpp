#include "Support/CalendarServiceServer.hpp"

#include <httplib.h>

#include <stdexcept>

#include "Support/TestCertificates.hpp"

namespace tovrin {

CalendarServiceServer::CalendarServiceServer(const std::filesystem::path& folder, std::string token)
    : m_certificates(std::make_unique<TestCertificates>(folder))
    , m_server(std::make_unique<httplib::SSLServer>(m_certificates->serverCertificate(), m_certificates->serverKey()))
    , m_token(std::move(token)) {
    if (!m_server->is_valid()) throw std::runtime_error("the test calendar service could not start");
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(m_mutex);
        Request seen;
        seen.target = request.target;
        for (const auto& [name, value] : request.headers)
            seen.headers[name] = value;
        m_requests.push_back(seen);
        if (request.get_header_value("Authorization") != "Bearer " + m_token) {
            response.status = 401;
            return;
        }
        const auto found = m_answers.find(request.target);
        if (found == m_answers.end()) {
            response.status = 404;
            return;
        }
        response.status = found->second.status;
        response.set_content(found->second.body, "application/json");
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("the test calendar service could not bind");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::yield();
}

CalendarServiceServer::~CalendarServiceServer() {
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

void CalendarServiceServer::answer(const std::string& target, Answer answer) {
    std::lock_guard lock(m_mutex);
    m_answers[target] = std::move(answer);
}

std::string CalendarServiceServer::baseURL() const {
    return "https://127.0.0.1:" + std::to_string(m_port);
}

std::filesystem::path CalendarServiceServer::authorityFile() const {
    return m_certificates->authorityFile();
}

std::vector<CalendarServiceServer::Request> CalendarServiceServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

} // namespace tovrin
