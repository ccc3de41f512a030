#include "OrvelCore/Notes/EngineStatus.hpp"

#include <algorithm>
#include <cctype>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Regex.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

EngineStatus::Account sessionState(const AccountStore& account) {
    return account.sessionToken() ? EngineStatus::Account::signedIn : EngineStatus::Account::signedOut;
}

} // namespace

void EngineStatus::load(const EngineHost& host, AccountStore& account, bool refresh, SummaryEngine engine,
                        std::function<void(EngineStatus)> completion) {
    if (engine == SummaryEngine::included) {
        host.queue.post([&account, completion = std::move(completion)] {
            completion(EngineStatus{std::nullopt, std::nullopt, sessionState(account), true});
        });
        return;
    }
    const std::string name(rawValue(engine));
    findExecutable(
        host, name, refresh,
        [host, &account, engine, completion = std::move(completion)](std::optional<std::filesystem::path> found) {
            if (!found) return completion(EngineStatus{});
            runTool(host, *found, {"--version"}, engine,
                    [host, &account, engine, found, completion](CLIProcess::Result probed) {
                        auto version = parseVersion(Unicode::decodedOrEmpty(probed.output));
                        checkAccount(host, account, *found, engine, [found, version, completion](Account state) {
                            completion(EngineStatus{found, version, state, false});
                        });
                    });
        });
}

void EngineStatus::checkAccount(const EngineHost& host, AccountStore& account, const std::filesystem::path& executable,
                                SummaryEngine engine, std::function<void(Account)> completion) {
    if (engine == SummaryEngine::included) {
        host.queue.post([&account, completion = std::move(completion)] { completion(sessionState(account)); });
        return;
    }
    checkAgent(host, executable, engine, std::move(completion));
}

bool EngineStatus::isReady(SummaryEngine engine, Account account) {
    return account == Account::signedIn || (account == Account::unknown && engine == SummaryEngine::codex);
}

void EngineStatus::checkAgent(const EngineHost& host, const std::filesystem::path& executable, SummaryEngine engine,
                              std::function<void(Account)> completion) {
    switch (engine) {
    case SummaryEngine::included: host.queue.post([completion = std::move(completion)] { completion(Account::unknown); }); return;
    case SummaryEngine::claude:
        runTool(host, executable, {"auth", "status"}, engine,
                [completion = std::move(completion)](CLIProcess::Result probed) {
                    completion(parseClaudeStatus(probed.output));
                });
        return;
    case SummaryEngine::codex:
        runTool(host, executable, {"login", "status"}, engine,
                [codexHome = host.home / ".codex", completion = std::move(completion)](CLIProcess::Result probed) {
                    const Account state = parseCodexLogin(probed.exitCode, Unicode::decodedOrEmpty(probed.output));
                    // codex keeps its sign-in in its home folder, which a run is given: with no such
                    // folder it has never been signed in here, and its status command only says that
                    // it cannot load its configuration.
                    std::error_code error;
                    if (state == Account::unknown && !std::filesystem::is_directory(codexHome, error))
                        return completion(Account::signedOut);
                    completion(state);
                });
        return;
    }
}

std::optional<std::string> EngineStatus::parseVersion(std::string_view text) {
    static const Regex version(R"(\d+(\.\d+)+)");
    const auto match = version.firstMatch(text);
    if (!match || match->groups.empty() || !match->groups[0]) return std::nullopt;
    return match->groups[0];
}

EngineStatus::Account EngineStatus::parseClaudeStatus(std::string_view output) {
    try {
        const Json reply = json::parse(output);
        if (!reply.is_object()) return Account::unknown;
        const auto loggedIn = reply.find("loggedIn");
        if (loggedIn == reply.end() || !loggedIn->is_boolean()) return Account::unknown;
        return loggedIn->get<bool>() ? Account::signedIn : Account::signedOut;
    } catch (const DecodingError&) {
        return Account::unknown;
    }
}

EngineStatus::Account EngineStatus::parseCodexLogin(int exitCode, std::string_view text) {
    const std::string lowered = asciiLowercased(text);
    // "not logged in" also holds "logged in": it is looked at first.
    if (lowered.find("not logged in") != std::string::npos) return Account::signedOut;
    if (exitCode != 0) return Account::unknown;
    if (lowered.find("logged in") != std::string::npos) return Account::signedIn;
    return Account::unknown;
}

std::string EngineStatus::signInScriptName(SummaryEngine engine) {
    return "Tovrin " + title(engine) + " Sign In.command";
}

std::string EngineStatus::signInScript(const std::filesystem::path& executable, SummaryEngine engine) {
    const std::string command = engine == SummaryEngine::claude ? "auth login" : "login";
    return "#!/bin/sh\nexport PATH=" + shellQuoted(executable.parent_path().string()) + ":\"$PATH\"\nclear\n" +
           shellQuoted(executable.string()) + " " + command;
}

void EngineStatus::openSignIn(const EngineHost& host, const std::filesystem::path& executable, SummaryEngine engine) {
    if (engine == SummaryEngine::included) return;
    const auto warn = [engine](const std::string& reason) {
        Log::warning("couldn't open the " + std::string(rawValue(engine)) + " sign-in: " + reason);
    };
    std::filesystem::path script;
    try {
        // A new private folder each time: the terminal reads the script after we return, so
        // the folder stays (the runtime folder is emptied when the user logs out).
        ScratchFolder folder(host.scratchParent, "tovrin-sign-in-");
        script = folder.writeFile(signInScriptName(engine), signInScript(executable, engine), 0700);
        folder.keep();
    } catch (const std::exception& error) {
        return warn(error.what());
    }
    try {
        if (host.openInTerminal) host.openInTerminal(script);
    } catch (const std::exception& error) {
        warn(error.what());
    }
}

const std::map<SummaryEngine, std::string>& EngineStatus::setupPages() {
    static const std::map<SummaryEngine, std::string> pages{
        {SummaryEngine::claude, "https://docs.anthropic.com/en/docs/claude-code/setup"},
        {SummaryEngine::codex, "https://developers.openai.com/codex/cli"},
    };
    return pages;
}

} // namespace tovrin
