#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <stop_token>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Tasks/MCPClient.hpp"

namespace tovrin {

class PipedProcess;

// MCP over a child process's standard input and output, one JSON message per line. The
// child runs with no shell, in its own process group, with the tool environment
// (`CLIProcess::environment` of ours) and the configured variables laid over it. Its output
// is split into messages on its I/O thread; `send` waits on a condition for its reply until
// the deadline (counted from the send), the child's exit or an over-long line. Writes never
// block: they are queued for the child.
class MCPStdioTransport final : public MCPTransport {
public:
    static constexpr std::size_t lineLimit = messageByteLimit;
    // Messages no send claimed (notifications, replies to nobody) are kept up to these limits,
    // the oldest dropped first; the reply a send waits for and the newest message always stay.
    // A message counts its line's bytes, or `bytesPerValue` for each value it holds when more.
    static constexpr std::size_t unclaimedLimit = 1000;
    static constexpr std::size_t unclaimedByteLimit = 16 * 1024 * 1024;
    static constexpr std::size_t bytesPerValue = 64;

    // Throws MCPError::transport when the child cannot be started. A stop requested through
    // `stop` ends a waiting send at once with CancellationError.
    MCPStdioTransport(MainQueue& mainQueue, const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment,
                      std::chrono::milliseconds deadline = std::chrono::seconds(60), std::stop_token stop = {});
    ~MCPStdioTransport() override;

    std::vector<Json> send(const std::string& message, bool expectsReply, std::size_t replyByteLimit = messageByteLimit,
                           std::optional<std::chrono::milliseconds> waitLimit = std::nullopt) override;
    // Asks the child's group to terminate, and kills it 2 s later if it still runs.
    void close() override;

    // The child's whole environment.
    static std::map<std::string, std::string> childEnvironment(const std::filesystem::path& executable,
                                                               const std::map<std::string, std::string>& configured);

    // The child's output read line by line into messages, held until a send claims its reply.
    // Not thread-safe: the transport guards it with its lock.
    class Inbox {
    public:
        struct Limits {
            std::size_t line = lineLimit;
            std::size_t count = unclaimedLimit;
            std::size_t bytes = unclaimedByteLimit;
        };
        Inbox(); // the transport's own limits
        explicit Inbox(Limits limits) : m_limits(limits) {}

        // Takes the next chunk of output; a line that is no JSON object is left out. Returns how
        // many messages it completed.
        std::size_t receive(std::string_view chunk);
        // The reply to `id`, taken out of the inbox. One longer than the awaited reply's limit
        // is taken out too, but none is returned and `takeOversized` says so.
        std::optional<Json> claim(std::int64_t id);
        // The id whose reply is never dropped while it waits; none for no send waiting. A line
        // over `replyBytes` whose top-level id is this one is never parsed.
        void await(std::optional<std::int64_t> id, std::size_t replyBytes = lineLimit) {
            m_awaited = id;
            m_awaitedBytes = replyBytes;
        }
        // True once after the awaited reply was longer than its limit.
        bool takeOversized() { return std::exchange(m_oversized, false); }
        bool hasOversized() const { return m_oversized; }
        // True once after a line longer than the limit was thrown away unread.
        bool takeOverflow() { return std::exchange(m_overflowed, false); }
        bool hasOverflowed() const { return m_overflowed; }

        std::size_t heldMessages() const { return m_messages.size(); }
        std::size_t heldBytes() const { return m_heldBytes; }

    private:
        struct Message {
            Json value;
            // What it holds in memory, as the held limit counts it: the length of its line, or
            // more for one of many small values, each far larger parsed than as text.
            std::size_t bytes = 0;
            std::size_t lineBytes = 0;
        };
        void dropUnclaimed();

        Limits m_limits;
        std::string m_buffer;
        std::size_t m_scanned = 0; // bytes of `m_buffer` known to hold no line feed
        std::deque<Message> m_messages;
        std::size_t m_heldBytes = 0;
        std::optional<std::int64_t> m_awaited;
        std::size_t m_awaitedBytes = lineLimit;
        bool m_oversized = false;
        bool m_dropReported = false;
        bool m_overflowed = false;
    };

    struct State;

private:
    MainQueue& m_mainQueue;
    std::chrono::milliseconds m_deadline;
    std::stop_token m_stop;
    std::shared_ptr<State> m_state;
    std::shared_ptr<PipedProcess> m_process;
    bool m_closed = false;
};

} // namespace tovrin
