#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/SettingsFile/MCPServerConfig.hpp"
#include "OrvelCore/Tasks/MCPClient.hpp"
#include "OrvelCore/Tasks/MCPTaskValues.hpp"
#include "OrvelCore/Tasks/TaskDraft.hpp"

namespace tovrin {

// Connecting to a configured MCP server and creating tasks through its tools. The blocking
// steps run on the connection's serial queue; `createTasks` and `connectAndList` below do
// that and complete on the main queue.
namespace MCPTaskCreation {

// Builds the server's transport and initialises a client over it. `executable` is the
// stdio command already found (an absolute path); `headerValues` replace the stored ones
// when given. Throws MCPError; a failed initialisation closes its transport first.
std::unique_ptr<MCPClient> connect(MainQueue& mainQueue, Keychain& keychain, const MCPServerConfig& config,
                                   const std::optional<std::filesystem::path>& executable,
                                   const std::optional<std::map<std::string, std::string>>& headerValues,
                                   const Paths::Environment& environment = Paths::processEnvironment,
                                   std::stop_token stop = {});

// Lists the tools once, then creates one task per values in order, reporting each through
// `onCreated` as it is made. A failed create call ends the run with its error; a stop
// ends it with CancellationError before the next call.
std::vector<CreatedTask> createOver(MCPClient& client, const MCPServerConfig& config, std::vector<MCPTaskValues> values,
                                    const std::function<void(std::size_t, const CreatedTask&)>& onCreated,
                                    std::stop_token stop = {});

// The link made from a pattern with "{id}" and "{identifier}"; none when a placeholder
// has no value or the result is no URL.
std::optional<std::string> linkFromPattern(const std::string& pattern, const std::optional<std::string>& id,
                                           const std::optional<std::string>& identifier);

// The whole flow: finds a stdio command that is not an absolute path with the engines'
// lookup, connects, creates every task and closes the connection. `onCreated` and
// `completion` run on the main queue; `completion` exactly once. A stop ends the run soon
// with CancellationError (a stdio server's reply is not waited for).
void createTasks(const EngineHost& host, Keychain& keychain, const MCPServerConfig& config,
                 std::vector<MCPTaskValues> values, std::function<void(std::size_t, CreatedTask)> onCreated,
                 Completion<std::vector<CreatedTask>> completion, std::stop_token stop = {});

// Connects with the given header values (or the stored ones), lists the tools and closes:
// what the server editor shows. Completes on the main queue.
void connectAndList(const EngineHost& host, Keychain& keychain, const MCPServerConfig& config,
                    std::optional<std::map<std::string, std::string>> headerValues,
                    Completion<std::pair<std::optional<std::string>, MCPToolList>> completion);

} // namespace MCPTaskCreation
} // namespace tovrin
