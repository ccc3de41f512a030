#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tovrin {

// A local stand-in for the model hub on 127.0.0.1: it answers the file listing of one
// repository at "main" with a commit id and each file's size and SHA-256, and serves the
// files of that commit with byte ranges, as the real hub does. Tests can cut a transfer
// after a number of bytes, stall it, or list a wrong checksum.
class ModelHubServer {
public:
    ModelHubServer(std::string repository, std::string commit);
    ~ModelHubServer();
    ModelHubServer(const ModelHubServer&) = delete;
    ModelHubServer& operator=(const ModelHubServer&) = delete;

    void addFile(const std::string& name, std::string contents);
    // The listing gives this checksum for the file instead of its own.
    void listChecksum(const std::string& name, std::string sha256);
    // The next file transfer sends this many bytes of its body and then drops the connection.
    void cutNextTransferAfter(std::size_t bytes);
    // Every file transfer sends this many bytes and then sends nothing more until the server stops
    // or releases them.
    void stallTransfersAfter(std::size_t bytes);
    // Lets stalled transfers go on to their end.
    void releaseTransfers();

    std::string baseURL() const; // "http://127.0.0.1:<port>"

    struct Request {
        std::string path;
        std::string range; // the Range header, empty when none
    };
    std::vector<Request> requests() const;
    int fileRequestCount() const;

    static std::string sha256Of(const std::string& contents);

private:
    struct File {
        std::string contents;
        std::string listedSha256;
    };

    std::string m_repository;
    std::string m_commit;
    mutable std::mutex m_mutex;
    std::map<std::string, File> m_files;
    std::vector<Request> m_requests;
    std::size_t m_cutAfter = 0; // 0: no cut
    std::size_t m_stallAfter = 0;
    std::atomic<bool> m_stall{false};
    std::atomic<bool> m_stopping{false};
    int m_port = 0;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
};

} // namespace tovrin
