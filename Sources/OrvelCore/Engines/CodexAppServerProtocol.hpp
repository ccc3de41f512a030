#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The state of one question-and-answer conversation with Codex's app-server, without any
// input or output of its own: `start` gives the first message, `handle` takes one line the
// server wrote and says what to do next. Every message is one JSON object on a line; the
// client's messages are compact, with sorted keys, integer ids and escaped slashes.
struct CodexAppServerProtocol {
    // What handling one line asks for.
    struct Event {
        enum class Kind { send, text, done, failed };
        Kind kind;
        std::vector<std::string> messages; // send: encoded messages, without line ends
        std::string text;                  // text: the answer so far; done: the answer; failed: the reason

        static Event send(std::vector<std::string> messages) { return {Kind::send, std::move(messages), {}}; }
        static Event answerSoFar(std::string text) { return {Kind::text, {}, std::move(text)}; }
        static Event done(std::string answer) { return {Kind::done, {}, std::move(answer)}; }
        static Event failed(std::string reason) { return {Kind::failed, {}, std::move(reason)}; }
        bool operator==(const Event&) const = default;
    };

    std::string prompt;                   // the thread's developer instructions
    std::string input;                    // the single user turn
    std::optional<std::string> model;     // left out of the thread's parameters when none
    std::string effort;                   // the turn's reasoning effort
    std::string directory;                // the thread's working directory
    std::string text;                     // the answer gathered from deltas
    bool streamed = false;                // a non-empty delta has arrived
    std::optional<std::string> finalText; // the last completed agent message

    // The initialize request.
    std::vector<std::string> start() const;

    // One line of the server's output (without its line feed).
    std::vector<Event> handle(std::string_view line);
};

} // namespace tovrin
