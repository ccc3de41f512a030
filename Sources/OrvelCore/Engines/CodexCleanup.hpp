#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Engines/EngineHost.hpp"

namespace tovrin {

// The clean-up of one dictated text by one run of `codex exec`: read-only, in a private
// folder made for the run, the text on standard input, the answer as {"text": ...} on
// standard output. Every failure keeps the dictated text and logs one warning that ends
// "; inserting original text".
namespace CodexCleanup {

struct RunResult {
    std::int32_t exitCode = -1; // -1: the launch failed or the output passed the limit
    bool timedOut = false;
    std::string output;
    bool operator==(const RunResult&) const = default;
};

// The most standard output a run may write; a chunk that would pass it fails the run.
inline constexpr std::size_t outputLimit = 256'000;

// The fixed instructions, the last argument of every run (449 bytes, no final line feed).
std::string_view prompt();
// The response schema file's exact contents.
std::string_view responseSchema();
// The arguments after the executable, in order.
std::vector<std::string> arguments(const std::filesystem::path& directory, const std::filesystem::path& schema,
                                   const std::string& model);
// 12 s plus 0.1 s a word, at most 40 s.
std::chrono::duration<double> timeoutFor(std::string_view text);
// The answer's text when it is usable for `dictated`: trimmed, not empty, and at most
// max(200, 2 × the dictated text's length) characters.
std::optional<std::string> usableAnswer(std::string_view output, std::string_view dictated);

// The codex tool in the clean-up's own places: HOME/.local/bin, npm's global bin folder when
// configured elsewhere, /usr/local/bin.
std::optional<std::filesystem::path> findCodex(const EngineHost& host);

// Cleans the text; the completion gets the cleaned text, or none to keep the dictated text.
// `executable` and `timeout` default to `findCodex` and `timeoutFor`. The completion runs on
// the main queue.
void clean(const EngineHost& host, std::string text, std::string model, std::optional<std::filesystem::path> executable,
           std::optional<std::chrono::duration<double>> timeout,
           std::function<void(std::optional<std::string>)> completion);

// One `codex exec` run in `directory` with the schema file, the text as input and the model.
void run(const EngineHost& host, const std::filesystem::path& executable, const std::filesystem::path& directory,
         const std::filesystem::path& schema, std::string input, std::string model,
         std::chrono::duration<double> timeout, std::function<void(RunResult)> completion);

} // namespace CodexCleanup
} // namespace tovrin
