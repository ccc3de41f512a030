#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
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

class TestCertificates;

// A local stand-in for the hosted AI endpoint "api/ai/summary", over HTTPS with a throwaway
// certificate authority (or plain HTTP on the loopback address). It checks what the service
// checks (the bearer token, the headers, the shape of the body) and answers with the reply
// the test scripts: any status and content type, an event stream written in pieces with
// pauses, and an end that is complete, cut off or held open.
class ScriptedAIService {
public:
    struct Reply {
        enum class End { complete, cut, stall };
        int status = 200;
        std::string contentType = "text/event-stream";
        std::vector<std::string> chunks; // none: an answer without a body
        std::chrono::milliseconds pause{0};
        End end = End::complete;
    };

    struct Received {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;
    };

    enum class Scheme { https, http };

    explicit ScriptedAIService(const std::filesystem::path& folder, Scheme scheme = Scheme::https);
    ~ScriptedAIService();
    ScriptedAIService(const ScriptedAIService&) = delete;
    ScriptedAIService& operator=(const ScriptedAIService&) = delete;

    std::string baseURL() const; // "https://127.0.0.1:<port>/"
    std::filesystem::path authorityFile() const;

    // The session token the service accepts; any other gets a 401.
    void acceptToken(std::string token);
    // The reply to every following accepted request.
    void play(Reply reply);
    std::vector<Received> received() const;
    // Ends a reply held open by `End::stall`.
    void release();

    // The event-stream text of one event: "data: " + JSON, then an empty line.
    static std::string event(const std::string& json);

private:
    void serve(const Received& request, void* response);

    std::unique_ptr<TestCertificates> m_certificates;
    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme;
    int m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
    std::string m_token = "tovrin_session_test_token";
    Reply m_reply;
    std::vector<Received> m_received;
};

} // namespace tovrin
