#include "Support/ModelHubServer.hpp"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Transcription/FileDigest.hpp"

namespace tovrin {

std::string ModelHubServer::sha256Of(const std::string& contents) {
    Sha256 digest;
    digest.update(contents);
    return digest.hexDigest();
}

ModelHubServer::ModelHubServer(std::string repository, std::string commit)
    : m_repository(std::move(repository))
    , m_commit(std::move(commit))
    , m_server(std::make_unique<httplib::Server>()) {
    m_server->Get("/api/models/" + m_repository + "/revision/main", [this](const httplib::Request& request,
                                                                           httplib::Response& response) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back({request.path, request.get_header_value("Range")});
        if (request.get_param_value("blobs") != "true") {
            response.status = 400;
            return;
        }
        Json siblings = Json::array();
        for (const auto& [name, file] : m_files) {
            const auto size = static_cast<std::int64_t>(file.contents.size());
            siblings.push_back({{"rfilename", name},
                                {"size", size},
                                {"lfs", {{"sha256", file.listedSha256}, {"size", size}, {"pointerSize", 134}}}});
        }
        response.set_content(Json{{"sha", m_commit}, {"siblings", siblings}}.dump(), "application/json");
    });
    m_server->Get("/" + m_repository + "/resolve/([^/]+)/([^/]+)", [this](const httplib::Request& request,
                                                                          httplib::Response& response) {
        std::unique_lock lock(m_mutex);
        m_requests.push_back({request.path, request.get_header_value("Range")});
        const auto file = m_files.find(request.matches[2]);
        if (request.matches[1] != m_commit || file == m_files.end()) {
            response.status = 404;
            return;
        }
        const std::string contents = file->second.contents;
        const std::size_t cutAfter = std::exchange(m_cutAfter, 0);
        const bool stall = m_stall;
        const std::size_t stallAfter = m_stallAfter;
        lock.unlock();
        auto sent = std::make_shared<std::size_t>(0);
        response.set_content_provider(contents.size(), "application/octet-stream",
                                      [this, contents, cutAfter, stall, stallAfter,
                                       sent](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          std::size_t piece = std::min<std::size_t>(length, 4096);
                                          if (cutAfter > 0) {
                                              if (*sent >= cutAfter) return false;
                                              piece = std::min(piece, cutAfter - *sent);
                                          }
                                          if (stall && *sent >= stallAfter) {
                                              while (!m_stopping && m_stall)
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                              if (m_stopping) return false;
                                          }
                                          if (stall && m_stall && *sent < stallAfter)
                                              piece = std::min(piece, stallAfter - *sent);
                                          sink.write(contents.data() + offset, piece);
                                          *sent += piece;
                                          return true;
                                      });
    });
    // Short waits for idle connections, so that stopping the server never lingers.
    m_server->set_keep_alive_timeout(1);
    m_server->set_read_timeout(1, 0);
    m_server->set_write_timeout(1, 0);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("the model hub double cannot listen");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // A stop before the listening loop has started would be missed.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ModelHubServer::~ModelHubServer() {
    m_stopping = true;
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

void ModelHubServer::addFile(const std::string& name, std::string contents) {
    std::lock_guard lock(m_mutex);
    const std::string sha256 = sha256Of(contents);
    m_files[name] = {std::move(contents), sha256};
}

void ModelHubServer::listChecksum(const std::string& name, std::string sha256) {
    std::lock_guard lock(m_mutex);
    m_files.at(name).listedSha256 = std::move(sha256);
}

void ModelHubServer::cutNextTransferAfter(std::size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_cutAfter = bytes;
}

void ModelHubServer::stallTransfersAfter(std::size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_stall = true;
    m_stallAfter = bytes;
}

void ModelHubServer::releaseTransfers() {
    m_stall = false;
}

std::string ModelHubServer::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<ModelHubServer::Request> ModelHubServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int ModelHubServer::fileRequestCount() const {
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const Request& request : m_requests) {
        if (request.path.find("/resolve/") != std::string::npos) ++count;
    }
    return count;
}

} // namespace tovrin
