#pragma once

#include <filesystem>
#include <functional>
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

// A local HTTPS server on 127.0.0.1 (with a throwaway authority for TOVRIN_TEST_CA) that
// keeps every request it receives and answers each with what the test's handler returns.
class ScriptedHTTPSServer {
public:
    struct Request {
        std::string method;
        std::string path;  // without the query
        std::string query; // as sent, without "?"
        std::multimap<std::string, std::string> headers; // names lower case
        std::string body; // empty for a multipart form, whose parts are in `parts`
        struct Part {
            std::string fileName;
            std::string contentType;
            std::string content;
        };
        std::map<std::string, Part> parts; // a multipart form's parts by name

        std::string header(const std::string& name) const;
    };
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        std::map<std::string, std::string> headers;
    };
    using Handler = std::function<Answer(const Request&)>;

    explicit ScriptedHTTPSServer(const std::filesystem::path& folder);
    ~ScriptedHTTPSServer();
    ScriptedHTTPSServer(const ScriptedHTTPSServer&) = delete;
    ScriptedHTTPSServer& operator=(const ScriptedHTTPSServer&) = delete;

    void setHandler(Handler handler);

    std::string baseURL() const; // "https://127.0.0.1:<port>"
    std::filesystem::path authorityFile() const;
    std::vector<Request> requests() const;

private:
    std::unique_ptr<TestCertificates> m_certificates;
    std::unique_ptr<httplib::SSLServer> m_server;
    int m_port = 0;
    mutable std::mutex m_mutex;
    Handler m_handler;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

} // namespace tovrin
