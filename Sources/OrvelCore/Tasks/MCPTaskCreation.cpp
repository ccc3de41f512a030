#include "OrvelCore/Tasks/MCPTaskCreation.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Notes/EngineStatus.hpp"
#include "OrvelCore/Tasks/MCPError.hpp"
#include "OrvelCore/Tasks/MCPHTTPTransport.hpp"
#include "OrvelCore/Tasks/MCPSecrets.hpp"
#include "OrvelCore/Tasks/MCPStdioTransport.hpp"
#include "OrvelCore/Tasks/TaskHTTP.hpp"

namespace tovrin::MCPTaskCreation {
namespace {

const std::vector<std::string> createdIDKeys = {"id", "task_id", "taskId", "issue_id", "issueId"};
const std::vector<std::string> identifierKeys = {"identifier", "key", "ref", "number", "short_id", "shortId"};

bool startsWithHTTPScheme(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string scheme = Unicode::lowercased(url.substr(0, colon));
    return scheme.rfind("http", 0) == 0 && url.find_first_of(" \t\r\n") == std::string_view::npos;
}

std::string pathEncoded(std::string_view text) {
    return TaskHTTP::percentEncoded(text, "-._~!$&'()*+,;=:@/");
}

// Keeps the connection's queue alive until its last task has posted back; the queue is
// released on the main queue, never from its own worker.
struct Connection {
    SerialQueue queue{"tovrin.mcp.connection"};
};

} // namespace

std::unique_ptr<MCPClient> connect(MainQueue& mainQueue, Keychain& keychain, const MCPServerConfig& config,
                                   const std::optional<std::filesystem::path>& executable,
                                   const std::optional<std::map<std::string, std::string>>& headerValues,
                                   const Paths::Environment& environment, std::stop_token stop) {
    std::unique_ptr<MCPTransport> transport;
    switch (config.transport) {
    case MCPServerConfig::Transport::stdio: {
        std::filesystem::path program;
        if (!config.command.empty() && config.command.front() == '/') {
            program = config.command;
        } else if (executable) {
            program = *executable;
        } else {
            throw MCPError::transport(localizedFormat("%@ not found", {config.command}));
        }
        const MCPServerConfig filled = MCPSecrets::withSecretEnvironment(keychain, config);
        std::map<std::string, std::string> extra;
        for (const auto& [name, value] : filled.environment) {
            if (!value.empty() && name != MCPSecrets::bearerVariableEntry) extra.emplace(name, value);
        }
        transport = std::make_unique<MCPStdioTransport>(mainQueue, program, filled.arguments, extra, std::chrono::seconds(60),
                                                        std::move(stop));
        break;
    }
    case MCPServerConfig::Transport::http: {
        if (!startsWithHTTPScheme(config.url)) throw MCPError::transport(localized("Not a URL"));
        std::map<std::string, std::string> headers = headerValues ? *headerValues : MCPSecrets::headerValues(keychain, config);
        const auto authorization = headers.find("Authorization");
        if (authorization == headers.end() || authorization->second.empty()) {
            if (const auto entry = config.environment.find(std::string(MCPSecrets::bearerVariableEntry));
                entry != config.environment.end() && !entry->second.empty()) {
                if (const auto token = environment(entry->second); token && !token->empty()) {
                    headers["Authorization"] = "Bearer " + *token;
                }
            }
        }
        transport = std::make_unique<MCPHTTPTransport>(config.url, std::move(headers), std::move(stop));
        break;
    }
    }
    MCPTransport* raw = transport.get();
    auto client = std::make_unique<MCPClient>(std::move(transport));
    try {
        client->initialize();
    } catch (...) {
        raw->close();
        throw;
    }
    return client;
}

std::optional<std::string> linkFromPattern(const std::string& pattern, const std::optional<std::string>& id,
                                           const std::optional<std::string>& identifier) {
    std::string link = pattern;
    if (link.find("{id}") != std::string::npos) {
        if (!id) return std::nullopt;
        link = Unicode::replacingAll(link, "{id}", pathEncoded(*id));
    }
    if (link.find("{identifier}") != std::string::npos) {
        if (!identifier) return std::nullopt;
        link = Unicode::replacingAll(link, "{identifier}", pathEncoded(*identifier));
    }
    const auto colon = link.find(':');
    if (colon == std::string::npos || colon == 0 || link.find_first_of(" \t\r\n\"<>") != std::string::npos) {
        return std::nullopt;
    }
    return link;
}

std::vector<CreatedTask> createOver(MCPClient& client, const MCPServerConfig& config, std::vector<MCPTaskValues> values,
                                    const std::function<void(std::size_t, const CreatedTask&)>& onCreated,
                                    std::stop_token stop) {
    std::vector<MCPTool> tools;
    try {
        tools = client.listTools().tools;
    } catch (const MCPError&) {
        // Without the listing every argument goes as text.
    }
    const auto listed = [&](const std::string& name) -> std::optional<MCPTool> {
        for (const MCPTool& tool : tools) {
            if (tool.name == name) return tool;
        }
        return std::nullopt;
    };
    const auto createTool = listed(config.createTool);
    const auto attachTool = listed(config.attachTool);
    std::vector<CreatedTask> created;
    for (std::size_t index = 0; index < values.size(); ++index) {
        throwIfStopRequested(stop);
        MCPTaskValues& task = values[index];
        const MCPToolAnswer answer = client.callTool(config.createTool, task.arguments(config.createFields, createTool));
        const auto object = mcpAnswerObject(answer.text, answer.structured);
        task.createdID = object ? mcpAnswerValue(createdIDKeys, *object, 2) : std::nullopt;
        if (!config.attachTool.empty() && (task.evidencePNG || task.evidence) && task.createdID) {
            try {
                client.callTool(config.attachTool, task.arguments(config.attachFields, attachTool));
            } catch (const MCPError&) {
                // The task is made; a card that did not attach does not undo it.
            }
        }
        const auto identifier = object ? mcpAnswerValue(identifierKeys, *object, 2) : std::nullopt;
        CreatedTask result;
        if (identifier) {
            result.title = *identifier;
        } else if (task.createdID && Unicode::characterCount(*task.createdID) <= 16) {
            result.title = *task.createdID;
        } else {
            result.title = task.title;
        }
        result.url = mcpAnswerLink(answer.text, answer.structured);
        if (!result.url && !config.linkPattern.empty()) {
            result.url = linkFromPattern(config.linkPattern, task.createdID, identifier);
        }
        if (onCreated) onCreated(index, result);
        created.push_back(std::move(result));
    }
    return created;
}

namespace {

// Finds a stdio command that is not an absolute path, then runs `work` with it on a
// connection queue of its own; `done` receives the result on the main queue.
template <class T>
void onConnectionQueue(const EngineHost& host, const MCPServerConfig& config,
                       std::function<T(const std::optional<std::filesystem::path>&)> work, Completion<T> done) {
    MainQueue& mainQueue = host.queue;
    auto run = [&mainQueue, work = std::move(work), done = std::move(done)](std::optional<std::filesystem::path> executable) {
        auto connection = std::make_shared<Connection>();
        connection->queue.post([&mainQueue, connection, work, done, executable]() mutable {
            auto result = Result<T>::capture([&] { return work(executable); });
            mainQueue.post([connection = std::move(connection), done, result = std::move(result)]() mutable {
                done(std::move(result));
                // The last reference to the connection goes here, on the main queue.
            });
        });
    };
    if (config.transport == MCPServerConfig::Transport::stdio && !config.command.empty() && config.command.front() != '/') {
        EngineStatus::findExecutable(host, config.command, false, std::move(run));
    } else {
        run(std::nullopt);
    }
}

} // namespace

void createTasks(const EngineHost& host, Keychain& keychain, const MCPServerConfig& config, std::vector<MCPTaskValues> values,
                 std::function<void(std::size_t, CreatedTask)> onCreated, Completion<std::vector<CreatedTask>> completion,
                 std::stop_token stop) {
    MainQueue& mainQueue = host.queue;
    std::function<std::vector<CreatedTask>(const std::optional<std::filesystem::path>&)> work =
        [&mainQueue, &keychain, config, values = std::move(values), onCreated, stop](const std::optional<std::filesystem::path>& executable) {
            throwIfStopRequested(stop);
            auto client = connect(mainQueue, keychain, config, executable, std::nullopt, Paths::processEnvironment, stop);
            return createOver(
                *client, config, values,
                [&](std::size_t index, const CreatedTask& task) {
                    if (onCreated) mainQueue.post([onCreated, index, task] { onCreated(index, task); });
                },
                stop);
        };
    onConnectionQueue<std::vector<CreatedTask>>(host, config, std::move(work), std::move(completion));
}

void connectAndList(const EngineHost& host, Keychain& keychain, const MCPServerConfig& config,
                    std::optional<std::map<std::string, std::string>> headerValues,
                    Completion<std::pair<std::optional<std::string>, MCPToolList>> completion) {
    MainQueue& mainQueue = host.queue;
    using Listing = std::pair<std::optional<std::string>, MCPToolList>;
    std::function<Listing(const std::optional<std::filesystem::path>&)> work =
        [&mainQueue, &keychain, config, headerValues](const std::optional<std::filesystem::path>& executable) {
            auto client = connect(mainQueue, keychain, config, executable, headerValues);
            return Listing{client->serverName(), client->listTools()};
        };
    onConnectionQueue<Listing>(host, config, std::move(work), std::move(completion));
}

} // namespace tovrin::MCPTaskCreation
