#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/Json.hpp"

namespace tovrin {

// Carries encoded JSON-RPC messages to one MCP server and brings back what it answered.
// Calls block (`send` until the reply or its deadline), so a connection's calls run one
// after another on that connection's serial queue, never on the main thread.
class MCPTransport {
public:
    // The most one message may take on the wire.
    static constexpr std::size_t messageByteLimit = 64 * 1024 * 1024;

    virtual ~MCPTransport() = default;
    // The JSON objects received in answer: empty, one, or several (a stream). A reply of more
    // than `replyByteLimit` bytes is left unparsed and ends the send with MCPError::tooLarge.
    // `waitLimit`, when given, is the longest the send waits for its reply, where that is
    // shorter than the transport's own deadline. Throws MCPError.
    virtual std::vector<Json> send(const std::string& message, bool expectsReply,
                                   std::size_t replyByteLimit = messageByteLimit,
                                   std::optional<std::chrono::milliseconds> waitLimit = std::nullopt) = 0;
    virtual void close() = 0;
};

// One tool of a server, with its arguments read from the input schema.
struct MCPTool {
    struct Input {
        std::string name;
        std::string type = "string";
        std::string description;
        std::vector<std::string> options;
        bool required = false;

        static Input parse(const std::string& name, const Json& property, const std::vector<std::string>& required);
        bool operator==(const Input&) const = default;
    };

    std::string name;
    std::string description;
    std::vector<Input> inputs; // required first, then the others; each group by code point

    static std::optional<MCPTool> parse(const Json& tool);
    static std::vector<MCPTool> parseList(const Json& result);
    // Whether the name reads like a tool that creates a task ("create_issue", "add_item").
    static bool looksLikeCreateTool(std::string_view name);
    bool operator==(const MCPTool&) const = default;
};

// The tools a server listed, each name once, and whether the listing ended before the server
// had sent them all (it took too long, or held more than a list of tools may).
struct MCPToolList {
    std::vector<MCPTool> tools;
    bool cutShort = false;
};

// What a tool call answered: its text content and its structured content.
struct MCPToolAnswer {
    std::string text;
    std::optional<Json> structured;
};

// JSON-RPC 2.0 with one MCP server, protocol version "2025-06-18". One caller at a time.
class MCPClient {
public:
    // The time one listing of the tools may take, all its pages together.
    static constexpr std::chrono::seconds listingTimeLimit{60};

    // `clock` (its uptime) times the listing; the machine's own when none is given.
    explicit MCPClient(std::unique_ptr<MCPTransport> transport, const Clock* clock = nullptr,
                       std::chrono::milliseconds listingTime = listingTimeLimit);
    ~MCPClient(); // closes the transport
    MCPClient(const MCPClient&) = delete;
    MCPClient& operator=(const MCPClient&) = delete;

    void initialize();
    // Follows the pages of the listing until the last, the tool or page limits, the limits'
    // bytes (an error) or the listing's time: what came by then is kept. A name that an earlier
    // page listed is left out.
    MCPToolList listTools();
    MCPToolAnswer callTool(const std::string& name, const Json& arguments);
    Json request(const std::string& method, Json params, std::size_t replyByteLimit = MCPTransport::messageByteLimit,
                 std::optional<std::chrono::milliseconds> waitLimit = std::nullopt);

    const std::optional<std::string>& serverName() const { return m_serverName; }
    MCPTransport& transport() { return *m_transport; }

    // One line of JSON, keys sorted, "/" escaped; empty when it cannot be written.
    static std::string encodeMessage(const Json& message);
    // One received message read as JSON (discarded when it is not JSON, or when it holds more
    // than `messageValueLimit` values), as Json::parse reads it. String values of `longString`
    // bytes or more (a tool's megabytes of text) are decoded here in runs rather than a byte at
    // a time by the general reader.
    static Json decodeMessage(std::string_view text, std::size_t longString = 64 * 1024);
    // A message of tools, a tool's answer or a notification: a quarter of the values any one
    // document may hold (a list of tools is a few thousand), so that one reply of "{}," cannot
    // take more than about a hundred megabytes parsed.
    static constexpr std::size_t messageValueLimit = 1'000'000;
    // A list of tools is names, descriptions and small schemas: tens of kilobytes, a few
    // hundred for the largest servers. Each page of the listing, and the texts of the tools
    // kept from all its pages together, stay within this.
    static constexpr std::size_t toolListByteLimit = 4 * 1024 * 1024;

private:
    std::unique_ptr<MCPTransport> m_transport;
    const Clock& m_clock;
    std::chrono::milliseconds m_listingTime;
    std::int64_t m_nextID = 1;
    std::optional<std::string> m_serverName;
};

// true when the text contains one of the words (case-sensitive; callers lower-case first).
bool containsAny(const std::vector<std::string_view>& words, std::string_view text);
// The answer as an object: the structured content, else the text read as a JSON object.
std::optional<Json> mcpAnswerObject(const std::string& text, const std::optional<Json>& structured);
// The first of `keys` that holds a non-empty text or a whole number, searched down `depth`
// levels of nested objects.
std::optional<std::string> mcpAnswerValue(const std::vector<std::string>& keys, const Json& object, int depth);
// The created task's link: a "url"-like value of the answer, else the first web link in its text.
std::optional<std::string> mcpAnswerLink(const std::string& text, const std::optional<Json>& structured);

} // namespace tovrin
