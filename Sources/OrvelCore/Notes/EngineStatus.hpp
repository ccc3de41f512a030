#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Engines/CLIProcess.hpp"
#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Notes/SummaryEngine.hpp"

namespace tovrin {

class AccountStore;

// What is known of one notes engine's command-line tool: where it is, its version, whether
// the user is signed in to it, and whether the engine needs no local tool at all (the hosted
// engine). Also the lookup of the claude and codex tools, the environment they run in, their
// short probes and their sign-in scripts.
//
// Every asynchronous operation here calls its completion exactly once, on the host's main
// queue, and never fails: a tool that cannot be found or run gives an empty result or the
// sign-in state `unknown`.
struct EngineStatus {
    enum class Account { signedIn, signedOut, unknown };

    std::optional<std::filesystem::path> executable;
    std::optional<std::string> version;
    Account account = Account::unknown;
    bool managed = false;

    bool isAvailable() const { return executable.has_value() || managed; }
    bool operator==(const EngineStatus&) const = default;

    // The status of one engine. The hosted engine's follows the account's session token (read
    // on the main thread); an agent's tool is looked up (`refresh` asks the login shell again),
    // then asked for its version and its sign-in state, one after the other.
    static void load(const EngineHost& host, AccountStore& account, bool refresh, SummaryEngine engine,
                     std::function<void(EngineStatus)> completion);
    static void checkAccount(const EngineHost& host, AccountStore& account, const std::filesystem::path& executable,
                             SummaryEngine engine, std::function<void(Account)> completion);
    // The sign-in state of a command-line agent (claude or codex) from its own status command;
    // codex without its home folder (~/.codex) is signed out whatever else it says.
    static void checkAgent(const EngineHost& host, const std::filesystem::path& executable, SummaryEngine engine,
                           std::function<void(Account)> completion);

    // Whether the notes use an agent found in this sign-in state: signed in, or for codex an
    // answer that says neither. The settings, the notes and the doctor all judge by it.
    static bool isReady(SummaryEngine engine, Account account);

    // The first text of the form 1.2 or 1.2.3 (digits, then one or more groups of a full stop
    // and digits) anywhere in a tool's output.
    static std::optional<std::string> parseVersion(std::string_view text);
    // claude's `auth status` reply: {"loggedIn": Boolean}; anything else gives `unknown`.
    static Account parseClaudeStatus(std::string_view output);
    // codex's `login status` reply, judged by "not logged in", then the exit code, then "logged in".
    static Account parseCodexLogin(int exitCode, std::string_view text);

    // Writes the sign-in script of an agent (`signInScript`) into a new private folder and opens
    // it in the user's terminal. Failures are logged and otherwise ignored; nothing happens for
    // the hosted engine. On the main thread.
    static void openSignIn(const EngineHost& host, const std::filesystem::path& executable, SummaryEngine engine);
    static std::string signInScript(const std::filesystem::path& executable, SummaryEngine engine);
    static std::string signInScriptName(SummaryEngine engine); // "Tovrin Codex Sign In.command"

    // The agents' setup pages on their vendors' documentation sites.
    static const std::map<SummaryEngine, std::string>& setupPages();

    // Where a command-line tool is: first the fixed folders (never cached), then the user's
    // login shell, whose answer is remembered per name for the life of the process (also an
    // empty one) unless `refresh` asks again. A name outside [A-Za-z0-9._+-], or one that starts
    // with "-", is never looked up.
    static void findExecutable(const EngineHost& host, const std::string& name, bool refresh,
                               std::function<void(std::optional<std::filesystem::path>)> completion);
    static std::optional<std::filesystem::path> findInFolders(const EngineHost& host, std::string_view name);
    static void findThroughLoginShell(const EngineHost& host, const std::string& name,
                                      std::function<void(std::optional<std::filesystem::path>)> completion);
    static bool isAcceptableToolName(std::string_view name);
    // The folders searched first: HOME/.local/bin, HOME/.claude/local, npm's global bin folder
    // when configured elsewhere, and /usr/local/bin.
    static std::vector<std::filesystem::path> fixedFolders(const EngineHost& host);

    // The arguments for the login shell at `shellPath`: the name reaches the shell as a
    // positional argument, never inside the command text. The command prints the marker and
    // the shell's answer for the name on one line.
    static std::vector<std::string> loginShellArguments(std::string_view name, std::string_view shellPath);
    // The shell's answer on its last marker line, with alias forms, quotes and the home folder
    // resolved: the whole answer first when it holds a space, then its first word; absolute
    // paths only. Empty: nothing found.
    static std::vector<std::string> parseShellOutput(std::string_view output, std::string_view homePath);

    // The environment of an engine tool: `CLIProcess::environment` of the application's
    // environment with the tool's folder searched first; for codex also CODEX_HOME (the real
    // home's ".codex") and HOME = the working folder.
    static CLIProcess::Environment environment(const EngineHost& host, const std::filesystem::path& executable,
                                               const std::filesystem::path& workingFolder, SummaryEngine engine);

    // One short probe of an engine tool, in a new private working folder that is removed after
    // it, with empty input, a 15 s time-out and standard error merged for codex only.
    static void runTool(const EngineHost& host, const std::filesystem::path& executable,
                        std::vector<std::string> arguments, SummaryEngine engine,
                        std::function<void(CLIProcess::Result)> completion);

    static constexpr std::string_view pathMarker = "__TOVRIN_PATH__";
};

} // namespace tovrin
