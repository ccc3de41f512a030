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

// A calendar service on 127.0.0.1 over TLS (its authority in `folder`, for TOVRIN_TEST_CA).
// As the real services do, it refuses with 401 a request whose "Authorization" is not
// "Bearer " and the expected token; otherwise it answers each path and query ("/x?a=1")
// with the status and body it was given, and 404 for anything else. It records what came.
class CalendarServiceServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
    };
    struct Request {
        std::string target; // path and query, as sent
        std::map<std::string, std::string> headers;
    };

    CalendarServiceServer(const std::filesystem::path& folder, std::string token);
    ~CalendarServiceServer();
    CalendarServiceServer(const CalendarServiceServer&) = delete;
    CalendarServiceServer& operator=(const CalendarServiceServer&) = delete;

    void answer(const std::string& target, Answer answer);
    std::string baseURL() const; // "https://127.0.0.1:<port>"
    std::filesystem::path authorityFile() const;
    std::vector<Request> requests() const;

private:
    std::unique_ptr<TestCertificates> m_certificates;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::string m_token;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

} // namespace tovrin
