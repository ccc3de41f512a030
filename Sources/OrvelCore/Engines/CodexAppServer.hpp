#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Engines/CLIProcess.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

// One conversation with the Codex agent in its app-server mode: one child process, one
// thread, one turn, the growing answer streamed to a callback and a single outcome. The child
// is always stopped at the end (terminated, and killed 2 s later if it still runs).
namespace CodexAppServer {

struct Outcome {
    enum class Kind { done, failed };
    Kind kind = Kind::failed;
    std::string text;      // done: the final answer, never empty; failed: a one-line reason
    bool streamed = false; // failed: answer text had already reached the callback

    static Outcome done(std::string answer) { return {Kind::done, std::move(answer), false}; }
    static Outcome failed(std::string reason, bool streamed) { return {Kind::failed, std::move(reason), streamed}; }
    bool operator==(const Outcome&) const = default;
};

struct Request {
    std::filesystem::path executable;
    std::vector<std::string> arguments;         // passed as they are ("app-server", the --disable pairs)
    std::filesystem::path directory;            // the child's current directory, sent as "cwd"
    CLIProcess::Environment environment;        // the child's whole environment
    std::chrono::duration<double> timeout{180}; // from a successful launch
    std::string prompt;
    std::string input;
    std::optional<std::string> model;
    std::string effort;
    std::optional<CLIProcess::Owner::Claim> owner; // once it has gone, the run is stopped and answers nothing
};

// The longest line the server may write: a longer one, still unterminated, fails the run
// rather than growing the buffer without bound.
inline constexpr std::size_t lineLimit = 8 * 1024 * 1024;

// Runs the conversation. `onText` receives the whole answer so far each time it grows, in
// order, on a background thread; `completion` is called exactly once, on the main queue.
void run(MainQueue& queue, Request request, std::function<void(std::string_view answerSoFar)> onText,
         std::function<void(Outcome)> completion);

} // namespace CodexAppServer
} // namespace tovrin
