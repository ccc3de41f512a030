#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvelCore/Engines/CodexAppServer.hpp"
#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Engines/IncludedAIClient.hpp"
#include "OrvelCore/Notes/EngineStatus.hpp"
#include "OrvelCore/Notes/SummaryEngine.hpp"
#include "OrvelCore/Notes/SummaryStream.hpp"

namespace tovrin {

class AccountStore;

// Whether each command-line agent is installed and signed in, and where its executable is.
// Probing takes a while (a search of the usual folders or the login shell, then the agent's
// own status command), so each answer is kept for 600 s and concurrent callers share one
// probe. Main thread only; completions run on the main queue.
class SummaryEngine::ReadinessCache {
public:
    // How an agent is found and asked for its sign-in state.
    struct Probes {
        std::function<void(const std::string& name, std::function<void(std::optional<std::filesystem::path>)>)>
            findExecutable;
        std::function<void(const std::filesystem::path& executable, SummaryEngine engine,
                           std::function<void(EngineStatus::Account)>)>
            accountState;

        // The engine tools' lookup (remembered per name) and their status commands.
        static Probes live(const EngineHost& host, AccountStore& account);
    };

    static constexpr std::chrono::seconds freshFor{600};

    ReadinessCache(MainQueue& queue, const Clock& clock, Probes probes);
    ReadinessCache(const ReadinessCache&) = delete;
    ReadinessCache& operator=(const ReadinessCache&) = delete;

    // Why an agent was not ready at its last check.
    enum class Problem { notFound, signedOut };

    // The agent's executable when it is ready, else none. Never fails.
    void ready(SummaryEngine engine, std::function<void(std::optional<std::filesystem::path>)> completion);
    // What the last check of an agent found wrong; none when it was ready or is not yet checked.
    std::optional<Problem> problem(SummaryEngine engine) const;
    // Probes every command-line engine of the list again, in order, and keeps the answers.
    void checkReadiness(std::vector<SummaryEngine> engines, std::function<void()> completion);

private:
    using Waiter = std::function<void(std::optional<std::filesystem::path>)>;
    struct Answer {
        std::optional<std::filesystem::path> executable;
        Clock::Uptime at{};
    };

    // Starts a probe of `engine` whose answer is stored, and tells `waiter`.
    void startCheck(SummaryEngine engine, Waiter waiter);
    void probe(SummaryEngine engine, Waiter done);

    MainQueue& m_queue;
    const Clock& m_clock;
    Probes m_probes;
    std::map<SummaryEngine, Answer> m_answers;
    std::map<SummaryEngine, Problem> m_problems;
    std::map<SummaryEngine, std::vector<Waiter>> m_checks; // in-flight probes and who waits for them
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The state shared by the output threads of one streamed agent run and its caller: the
// event parser, behind a lock, and the caller's text callback, called outside the lock with
// the whole text so far after every change.
class SummaryEngine::StreamBox {
public:
    StreamBox(SummaryEngine engine, TextCallback onText);

    // One chunk of the agent's standard output; any thread.
    void feed(std::string_view chunk);
    // Finishes the stream (its unfinished last line read) and returns a copy.
    SummaryStream finished();
    bool understood() const;

private:
    mutable std::mutex m_lock;
    SummaryStream m_stream;
    TextCallback m_onText;
};

// What the notes engines use of the program. The composition root makes one with `make`;
// tests replace the hosted AI and the app-server with their own.
struct SummaryEngine::Services {
    using HostedAIStream =
        std::function<void(std::string prompt, std::string input, std::string kind, TextCallback onText,
                           std::stop_token stop, Completion<IncludedAIClient::Reply> completion)>;
    using AppServerRun = std::function<void(CodexAppServer::Request request, TextCallback onText,
                                            std::function<void(CodexAppServer::Outcome)> completion)>;

    MainQueue& queue;
    const Clock& clock;
    const EngineHost& host; // the agents' environment and the parent of their private run folders
    AccountStore& account;  // its error text and usage, on the main thread
    ReadinessCache& readiness;
    HostedAIStream streamHostedAI; // a request whose answer streams, text by text
    HostedAIStream sendHostedAI;   // a request read whole (its text callback is never called)
    AppServerRun runAppServer;

    // The hosted AI through IncludedAIClient and the app-server through CodexAppServer.
    static Services make(MainQueue& queue, const Clock& clock, const EngineHost& host, AccountStore& account,
                         ReadinessCache& readiness);

    static constexpr std::chrono::seconds runTimeout{180};
    // Linux takes no single argument of 128 KiB or more.
    static constexpr std::size_t argumentLimit = 131072;
};

} // namespace tovrin
