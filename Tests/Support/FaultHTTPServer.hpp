#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tovrin {

// A plain HTTP server on 127.0.0.1 that answers every request with what the test scripts:
// `answer` gets the method, the path with its query and the request number (from 0) and
// gives the status and body. It serves the faults a real service shows now and then:
// error codes with long bodies, bodies that are not XML or break off, and stalls.
class FaultHTTPServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        int stallMilliseconds = 0; // waits this long before it answers
        // When set, sent after `body` over and over, one every `chunkMilliseconds`, with no end:
        // a body that never finishes, however long the client waits.
        std::string endlessChunk;
        int chunkMilliseconds = 0;
    };
    using Answer = std::function<Reply(const std::string& method, const std::string& target, int index)>;

    explicit FaultHTTPServer(Answer answer);
    ~FaultHTTPServer();
    FaultHTTPServer(const FaultHTTPServer&) = delete;
    FaultHTTPServer& operator=(const FaultHTTPServer&) = delete;

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // The method and target of every request so far.
    std::vector<std::string> requests() const;

private:
    Answer m_answer;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

} // namespace tovrin
