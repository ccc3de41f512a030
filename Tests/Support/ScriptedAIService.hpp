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

// A local stand-in for the hosted service, over HTTPS with a throwaway certificate authority
// (or plain HTTP on the loopback address).
//
// The AI endpoint "api/ai/summary" checks what the service checks (the bearer token, the
// headers, the shape of the body) and answers with the reply the test scripts: any status
// and content type, an event stream written in pieces with pauses, and an end that is
// complete, cut off or held open.
//
// The account endpoints keep a small account: the start page "api/auth/start/<provider>"
// redirects to "tovrin-auth://callback" with the state and a fresh code; "api/auth/exchange"
// hands out the accepted token only for a verifier whose S256 challenge started that code;
// "api/account/config", "api/account" and "api/account/logout" answer from the account, or
// with whatever `answer` scripts for their path.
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

    // The session token the service accepts (and hands out at the exchange); any other gets
    // a 401.
    void acceptToken(std::string token);

    // The account's records as JSON text: the configuration, the user and the usage, and
    // the session's expiry in seconds since 1970.
    struct Account {
        std::string configuration = R"({"enabled":true,"providers":{"google":true,"microsoft":true,"apple":false},"model":"tovrin-test-model"})";
        std::string user = R"({"id":"user-1","name":"Mira Okafor","email":"mira@example.com","provider":"google"})";
        std::string usage = R"({"available":true,"daily":{"used":1,"limit":60,"resetAt":"2026-11-05T00:00:00Z"},"monthly":{"usedNanoUSD":5,"limitNanoUSD":10000000000,"resetAt":"2026-12-01T00:00:00Z"}})";
        long long expiresAt = 4102444800; // 2100-01-01
    };
    void setAccount(Account account);
    // Every following request of `path` ("/api/account", ...) gets this status and body
    // instead of the account's answer; an empty path clears every scripted answer.
    void answer(const std::string& path, int status, std::string body);
    // Requests the start address as a browser would and returns where it redirects to.
    std::string follow(const std::string& startAddress) const;
    // The reply to every following accepted request.
    void play(Reply reply);
    std::vector<Received> received() const;
    // Ends a reply held open by `End::stall`.
    void release();

    // The event-stream text of one event: "data: " + JSON, then an empty line.
    static std::string event(const std::string& json);

private:
    void serve(const Received& request, void* response);
    void serveAccount(const Received& request, const std::map<std::string, std::string>& query, void* response);

    std::unique_ptr<TestCertificates> m_certificates;
    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme;
    int m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
    std::string m_token = "tovrin_session_test_token";
    Account m_account;
    std::map<std::string, std::pair<int, std::string>> m_answers;
    std::map<std::string, std::string> m_challenges; // by code
    int m_codes = 0;
    Reply m_reply;
    std::vector<Received> m_received;
};

} // namespace tovrin
