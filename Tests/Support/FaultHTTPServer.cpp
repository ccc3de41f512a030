#include "Support/FaultHTTPServer.hpp"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

namespace tovrin {

FaultHTTPServer::FaultHTTPServer(Answer answer)
    : m_answer(std::move(answer))
    , m_server(std::make_unique<httplib::Server>()) {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        std::string target = request.path;
        std::string query;
        for (const auto& [name, value] : request.params)
            query += (query.empty() ? "?" : "&") + name + "=" + value;
        target += query;
        int index = 0;
        {
            std::lock_guard lock(m_mutex);
            index = static_cast<int>(m_requests.size());
            m_requests.push_back(request.method + " " + target);
        }
        const Reply reply = m_answer(request.method, target, index);
        if (reply.stallMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.stallMilliseconds));
        response.status = reply.status;
        if (reply.endlessChunk.empty()) return response.set_content(reply.body, "application/xml");
        response.set_chunked_content_provider(
            "application/xml", [this, reply](std::size_t offset, httplib::DataSink& sink) {
                if (offset == 0 && !reply.body.empty()) return sink.write(reply.body.data(), reply.body.size());
                if (reply.chunkMilliseconds > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(reply.chunkMilliseconds));
                // False ends the connection: the client went, or the server stops.
                return !m_stopping && sink.write(reply.endlessChunk.data(), reply.endlessChunk.size());
            });
    };
    m_server->Get(".*", handler);
    m_server->Put(".*", [handler](const httplib::Request& request, httplib::Response& response) {
        handler(request, response);
    });
    m_server->Delete(".*", handler);
    // One request per connection, so that stopping never waits for an idle keep-alive.
    m_server->set_keep_alive_max_count(1);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("the fault server cannot listen");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FaultHTTPServer::~FaultHTTPServer() {
    m_stopping = true;
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

std::vector<std::string> FaultHTTPServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

} // namespace tovrin
