#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Result.hpp"

namespace tovrin {

// Transfers that share a lane run at most `limit` at once. The rest wait where the transfers
// run, in the order sent, and the next starts there as soon as one ends: a caller that keeps
// its next requests sent ahead never leaves a connection idle while its main thread is busy
// or asleep, and the bound holds even where one connection carries many transfers (HTTP/2).
struct HttpLane {
    int limit = 1;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                          // sent when `bodyFile` is not set and the method sends one
    std::optional<std::filesystem::path> bodyFile; // streamed from disk, never read whole
    // How long the transfer may go without moving a byte before it fails.
    std::chrono::seconds idleTimeout{60};
    // How long the whole transfer may take, however steadily it moves.
    std::chrono::seconds deadline{60};
    // The longest reply body taken; a longer one fails the transfer while it arrives.
    std::size_t maxBodyBytes = defaultMaxBodyBytes;
    // None: the transfer starts as soon as the session takes it up. Its timeouts count from
    // when it starts, not while it waits in its lane.
    std::shared_ptr<const HttpLane> lane;

    static constexpr std::size_t defaultMaxBodyBytes = std::size_t{64} << 20;
    // The deadline of a transfer of `bytes`: a minute, plus the time the bytes take at 64 KiB/s.
    static std::chrono::seconds deadlineFor(std::uintmax_t bytes);
    // The deadline of sending `file` (an unreadable one gets a minute, and fails on its own).
    static std::chrono::seconds deadlineFor(const std::filesystem::path& file);
};

struct HttpReply {
    long status = 0;
    std::string body;
};

// A transfer that failed before any HTTP reply: no connection, a TLS failure, a stall.
class HttpTransferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A reply whose body is longer than the request allows; the transfer stopped when it passed
// the limit.
class HttpBodyTooLargeError final : public HttpTransferError {
public:
    explicit HttpBodyTooLargeError(std::size_t limit);
};

// The process's HTTP transfers: one libcurl multi handle driven by one worker thread, so
// many transfers go on at once without a thread each. Every handle is set up by
// `Endpoints::configureTransfer` (TLS checks, the test CA, no redirects). `send` may be called
// from any thread; its completion runs once, on the main queue. Destruction fails nothing:
// completions of transfers still running are dropped, so the owner outlives its users.
class HttpSession {
public:
    explicit HttpSession(MainQueue& mainQueue);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    void send(HttpRequest request, std::function<void(Result<HttpReply>)> completion);

    // The queue completions run on, for callers that fail before they send.
    MainQueue& queue() const { return m_mainQueue; }

    // Connections open to one host at a time; further transfers queue for one.
    static constexpr int maxHostConnections = 8;
    // Idle connections kept open for reuse, across all hosts: a full set for a few of them.
    static constexpr int keptConnections = 4 * maxHostConnections;

    // What the session has done since it was made, counted as each transfer ends: the
    // transfers, the connections they had to open (a reused one counts once, where it was
    // opened), and the bytes on the wire either way, headers included.
    struct Counts {
        std::uint64_t transfers = 0;
        std::uint64_t connections = 0;
        std::uint64_t bytesSent = 0;
        std::uint64_t bytesReceived = 0;
        // How long the session had each number of transfers running, from none up to
        // `maxHostConnections` (the last slot: more, some of them waiting for a connection).
        // A transfer runs from when the worker takes it up until its answer is posted, so the
        // times show how often the callers left a connection waiting for its next request.
        std::array<std::chrono::nanoseconds, maxHostConnections + 2> inFlight{};
    };
    Counts counts() const;

private:
    struct Transfer;
    void run(std::stop_token stop);
    void setRunning(std::size_t running);

    MainQueue& m_mainQueue;
    std::mutex m_mutex;
    std::deque<std::unique_ptr<Transfer>> m_incoming;
    void* m_multi = nullptr;
    std::atomic<std::uint64_t> m_transfers = 0;
    std::atomic<std::uint64_t> m_connections = 0;
    std::atomic<std::uint64_t> m_bytesSent = 0;
    std::atomic<std::uint64_t> m_bytesReceived = 0;
    // The times of `Counts::inFlight`, up to `m_inFlightSince`, when `m_inFlightNow` began.
    mutable std::mutex m_inFlightMutex;
    std::array<std::chrono::nanoseconds, maxHostConnections + 2> m_inFlight{};
    std::chrono::steady_clock::time_point m_inFlightSince = std::chrono::steady_clock::now();
    std::size_t m_inFlightNow = 0;
    std::jthread m_worker; // last: stops and joins before the rest goes
};

} // namespace tovrin
