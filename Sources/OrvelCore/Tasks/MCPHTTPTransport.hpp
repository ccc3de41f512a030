#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

#include "OrvelCore/Tasks/MCPClient.hpp"

namespace tovrin {

// MCP over streamable HTTP: each message is one POST to `url`; the answer is JSON or an
// event stream read whole. Keeps the server's "Mcp-Session-Id" and, once initialised, sends
// "MCP-Protocol-Version". Only https, or http to this computer, is used: header values are
// often tokens. A stop requested through `stop` ends a request in flight with
// CancellationError.
class MCPHTTPTransport final : public MCPTransport {
public:
    // The longest one request waits for its answer.
    static constexpr std::chrono::seconds requestTimeLimit{60};

    MCPHTTPTransport(std::string url, std::map<std::string, std::string> headers, std::stop_token stop = {});

    std::vector<Json> send(const std::string& message, bool expectsReply, std::size_t replyByteLimit = messageByteLimit,
                           std::optional<std::chrono::milliseconds> waitLimit = std::nullopt) override;
    void close() override {}

    // The JSON objects of the events of a whole event-stream body, in order.
    static std::vector<Json> parseEventStream(std::string_view text);

    const std::string url;
    const std::map<std::string, std::string> headers;
    std::optional<std::string> session;
    std::optional<std::string> protocolVersion;

private:
    std::stop_token m_stop;
};

} // namespace tovrin
