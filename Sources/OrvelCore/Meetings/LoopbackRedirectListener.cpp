#include "OrvelCore/Meetings/LoopbackRedirectListener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "OrvelCore/Foundation/URLComponents.hpp"

namespace tovrin {
namespace {

constexpr std::size_t largestRequest = 8 * 1024;
constexpr auto requestTime = std::chrono::seconds(5);
constexpr std::size_t largestPending = 64;
constexpr int bindAttempts = 16;

FileDescriptor boundSocket(int family, int port, int& error) {
    FileDescriptor socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid()) {
        error = errno;
        return socket;
    }
    int result = -1;
    if (family == AF_INET) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        result = ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        const int only = 1;
        ::setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(static_cast<std::uint16_t>(port));
        address.sin6_addr = in6addr_loopback;
        result = ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    if (result != 0 || ::listen(socket.get(), 8) != 0) {
        error = errno;
        return FileDescriptor();
    }
    return socket;
}

int portOf(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
}

void sendAll(int connection, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t count = ::send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) return;
        sent += static_cast<std::size_t>(count);
    }
}

void respond(int connection, int status, const std::string& body) {
    const std::string reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
    sendAll(connection, "HTTP/1.1 " + std::to_string(status) + " " + reason +
                            "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" +
                            body);
}

const std::string completePage = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tovrin</title></head>"
                                 "<body><p>Authorization complete.</p><p>Return to the app.</p></body></html>";

} // namespace

LoopbackRedirectListener::LoopbackRedirectListener() {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead = FileDescriptor(pipe[0]);
        m_wakeWrite = FileDescriptor(pipe[1]);
    }
}

LoopbackRedirectListener::~LoopbackRedirectListener() {
    cancel();
    if (m_thread.joinable()) m_thread.join();
}

std::string LoopbackRedirectListener::start() {
    if (!m_wakeRead.valid()) throw std::runtime_error("the sign-in listener could not make its wake pipe");
    for (int attempt = 0; attempt < bindAttempts; ++attempt) {
        int error = 0;
        m_ipv4 = boundSocket(AF_INET, 0, error);
        if (!m_ipv4.valid()) break; // no IPv4 loopback: try IPv6 alone below
        m_port = portOf(m_ipv4.get());
        m_ipv6 = boundSocket(AF_INET6, m_port, error);
        if (m_ipv6.valid() || error != EADDRINUSE) return "http://127.0.0.1:" + std::to_string(m_port) + "/";
        // ::1 holds that port for someone else: the browser might reach them, so move on.
        m_ipv4 = FileDescriptor();
    }
    int error = 0;
    m_ipv6 = boundSocket(AF_INET6, 0, error);
    if (!m_ipv6.valid()) throw std::runtime_error(std::string("the sign-in listener could not bind: ") + std::strerror(error));
    m_port = portOf(m_ipv6.get());
    return "http://[::1]:" + std::to_string(m_port) + "/";
}

void LoopbackRedirectListener::accept(std::string state, Completion completion) {
    {
        std::lock_guard lock(m_mutex);
        m_state = std::move(state);
        m_completion = std::move(completion);
    }
    if (m_cancelled || (!m_ipv4.valid() && !m_ipv6.valid())) {
        finish(Result<std::string>::failure(std::make_exception_ptr(CancellationError())));
        return;
    }
    m_thread = std::thread([this] { serve(); });
}

void LoopbackRedirectListener::cancel() {
    if (m_cancelled.exchange(true)) return;
    if (m_wakeWrite.valid()) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeWrite.get(), &byte, 1);
    }
    if (!m_thread.joinable()) finish(Result<std::string>::failure(std::make_exception_ptr(CancellationError())));
}

void LoopbackRedirectListener::finish(Result<std::string> result) {
    Completion completion;
    {
        std::lock_guard lock(m_mutex);
        completion = std::exchange(m_completion, nullptr);
    }
    if (completion) completion(std::move(result));
}

void LoopbackRedirectListener::serve() {
    // Connections are read side by side, each with its own deadline, so an idle one (or many)
    // never holds back the browser's redirect.
    struct Pending {
        FileDescriptor connection;
        std::string request;
        std::chrono::steady_clock::time_point deadline;
    };
    std::vector<Pending> pending;
    std::vector<pollfd> watched;
    while (!m_cancelled) {
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(pending, [&](const Pending& each) { return each.deadline <= now; });
        watched = {{m_wakeRead.get(), POLLIN, 0}, {m_ipv4.get(), POLLIN, 0}, {m_ipv6.get(), POLLIN, 0}};
        auto timeout = std::chrono::milliseconds(-1);
        for (const Pending& each : pending) {
            watched.push_back({each.connection.get(), POLLIN, 0});
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(each.deadline - now);
            if (timeout.count() < 0 || left < timeout) timeout = left;
        }
        if (::poll(watched.data(), watched.size(), static_cast<int>(timeout.count())) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (watched[0].revents != 0 || m_cancelled) break;
        // Each readable connection takes what it has; one whose request is whole is answered and goes.
        for (std::size_t index = pending.size(); index-- > 0;) {
            if (watched[3 + index].revents == 0) continue;
            Pending& each = pending[index];
            char buffer[2048];
            const ssize_t count = ::recv(each.connection.get(), buffer, sizeof buffer, 0);
            if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            bool done = count <= 0;
            if (!done) {
                each.request.append(buffer, static_cast<std::size_t>(count));
                if (each.request.size() > largestRequest) {
                    respond(each.connection.get(), 400, {});
                    done = true;
                } else if (each.request.find("\r\n\r\n") != std::string::npos) {
                    if (answer(each.connection.get(), each.request)) {
                        m_ipv4 = FileDescriptor();
                        m_ipv6 = FileDescriptor();
                        return;
                    }
                    done = true;
                }
            }
            if (done) pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
        }
        for (int index = 1; index < 3; ++index) {
            if ((watched[index].revents & POLLIN) == 0) continue;
            FileDescriptor connection(::accept4(watched[index].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!connection.valid()) continue;
            // A process that keeps connecting gives up its oldest connections, not the browser's.
            if (pending.size() >= largestPending) pending.erase(pending.begin());
            pending.push_back({std::move(connection), {}, std::chrono::steady_clock::now() + requestTime});
        }
    }
    m_ipv4 = FileDescriptor();
    m_ipv6 = FileDescriptor();
    finish(Result<std::string>::failure(std::make_exception_ptr(CancellationError())));
}

bool LoopbackRedirectListener::answer(int connection, const std::string& request) {
    // "GET /?code=...&state=... HTTP/1.1"
    const std::string line = request.substr(0, request.find("\r\n"));
    const auto firstSpace = line.find(' ');
    const auto secondSpace = line.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos || line.substr(0, firstSpace) != "GET") {
        respond(connection, 404, {});
        return false;
    }
    const std::string target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const auto url = target.starts_with('/') ? URLComponents::parse("http://localhost" + target) : std::nullopt;
    std::string expected;
    {
        std::lock_guard lock(m_mutex);
        expected = m_state;
    }
    const auto* state = url ? url->firstItem("state") : nullptr;
    if (!url || url->path != "/" || !state || state->value != expected || expected.empty()) {
        respond(connection, 404, {});
        return false;
    }
    respond(connection, 200, completePage);
    const auto* code = url->firstItem("code");
    if (code && code->value && !code->value->empty()) {
        finish(Result<std::string>::success(*code->value));
    } else {
        const auto* error = url->firstItem("error");
        finish(Result<std::string>::failure(std::make_exception_ptr(
            AuthorizationRefused(error && error->value ? *error->value : std::string("no code")))));
    }
    return true;
}

} // namespace tovrin
