#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace tovrin {

class TestCertificates;

// A local HTTPS server on 127.0.0.1 with a throwaway certificate authority (written into
// `folder` for TOVRIN_TEST_CA) that answers GET requests for the paths it was given, and 404
// for every other path.
class StaticHTTPSServer {
public:
    explicit StaticHTTPSServer(const std::filesystem::path& folder);
    ~StaticHTTPSServer();
    StaticHTTPSServer(const StaticHTTPSServer&) = delete;
    StaticHTTPSServer& operator=(const StaticHTTPSServer&) = delete;

    // Serves `body` at `path` ("/feed.json") from now on.
    void put(const std::string& path, std::string body, std::string contentType = "application/octet-stream");

    std::string baseURL() const; // "https://127.0.0.1:<port>"
    std::filesystem::path authorityFile() const;
    // The paths requested so far, in order.
    std::vector<std::string> requests() const;

private:
    std::unique_ptr<TestCertificates> m_certificates;
    std::unique_ptr<httplib::SSLServer> m_server;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, std::pair<std::string, std::string>> m_files;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

} // namespace tovrin
