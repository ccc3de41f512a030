#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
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
    static constexpr std::size_t lineLimit = 64 * 1024 * 1024;
    static constexpr std::size_t unclaimedLimit = 1000;

    // Throws MCPError::transport when the child cannot be started. A stop requested through
    // `stop` ends a waiting send at once with CancellationError.
    MCPStdioTransport(MainQueue& mainQueue, const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment,
                      std::chrono::milliseconds deadline = std::chrono::seconds(60), std::stop_token stop = {});
    ~MCPStdioTransport() override;

    std::vector<Json> send(const std::string& message, bool expectsReply) override;
    // Asks the child's group to terminate, and kills it 2 s later if it still runs.
    void close() override;

    // The child's whole environment.
    static std::map<std::string, std::string> childEnvironment(const std::filesystem::path& executable,
                                                               const std::map<std::string, std::string>& configured);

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
