#include "OrvelCore/Notes/EngineStatus.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Engines/EngineTestHost.hpp"
#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/ToolScript.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using Account = EngineStatus::Account;

TEST(EngineStatusParsing, finds_the_first_dotted_version) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"tool 1.2.3-beta", "1.2.3"}, {"v2.0.14 (Claude Code)", "2.0.14"},
        {"build 4 of 10.0", "10.0"},  {"release 7", std::nullopt},
        {"", std::nullopt},           {"codex-cli 0.46.0\n", "0.46.0"},
        {"1.2 then 3.4.5", "1.2"},    {"ver.1.", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(EngineStatus::parseVersion(text), expected);
    }
}

TEST(EngineStatusParsing, reads_the_claude_sign_in_reply) {
    const std::pair<const char*, Account> cases[] = {
        {R"({"loggedIn": true, "authMethod": "claude.ai"})", Account::signedIn},
        {"{\"loggedIn\":false}\n", Account::signedOut},
        {R"({"loggedIn": "true"})", Account::unknown},
        {R"({"account": "x"})", Account::unknown},
        {"Logged in as ana", Account::unknown},
        {"[true]", Account::unknown},
        {"", Account::unknown},
    };
    for (const auto& [reply, expected] : cases) {
        SCOPED_TRACE(reply);
        EXPECT_EQ(EngineStatus::parseClaudeStatus(reply), expected);
    }
}

TEST(EngineStatusParsing, reads_the_codex_sign_in_reply) {
    const std::tuple<int, const char*, Account> cases[] = {
        {1, "Not logged in", Account::signedOut},
        {0, "Not logged in", Account::signedOut},
        {0, "Logged in using ChatGPT", Account::signedIn},
        {1, "Logged in using ChatGPT", Account::unknown},
        {0, "Hello", Account::unknown},
        {-1, "", Account::unknown},
        {15, "NOT LOGGED IN yet", Account::signedOut},
    };
    for (const auto& [code, text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(EngineStatus::parseCodexLogin(code, text), expected);
    }
}

TEST(EngineStatusNames, engines_are_shown_by_title_and_model_label) {
    const std::tuple<SummaryEngine, std::optional<std::string>, std::string> cases[] = {
        {SummaryEngine::claude, " sonnet\t", "Claude Code \u00B7 Sonnet"},
        {SummaryEngine::claude, "Sonnet", "Claude Code \u00B7 Sonnet"},
        {SummaryEngine::claude, "sonnet-large", "Claude Code \u00B7 sonnet-large"},
        {SummaryEngine::claude, "   ", "Claude Code"},
        {SummaryEngine::claude, std::nullopt, "Claude Code"},
        {SummaryEngine::codex, "opus", "Codex \u00B7 Opus"},
        {SummaryEngine::codex, "gpt-5.6-luna", "Codex \u00B7 gpt-5.6-luna"},
        {SummaryEngine::included, "haiku", "Tovrin AI \u00B7 Haiku"},
        {SummaryEngine::included, std::nullopt, "Tovrin AI"},
    };
    for (const auto& [engine, model, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(displayName(engine, model), expected);
    }
}

TEST(EngineStatusSignIn, the_script_quotes_every_path) {
    EXPECT_EQ(EngineStatus::signInScript("/usr/local/bin/codex", SummaryEngine::codex),
              "#!/bin/sh\nexport PATH='/usr/local/bin':\"$PATH\"\nclear\n'/usr/local/bin/codex' login");
    EXPECT_EQ(
        EngineStatus::signInScript("/home/o'neil/bin/claude", SummaryEngine::claude),
        "#!/bin/sh\nexport PATH='/home/o'\\''neil/bin':\"$PATH\"\nclear\n'/home/o'\\''neil/bin/claude' auth login");
    EXPECT_EQ(EngineStatus::signInScriptName(SummaryEngine::claude), "Tovrin Claude Code Sign In.command");
    EXPECT_EQ(EngineStatus::signInScriptName(SummaryEngine::codex), "Tovrin Codex Sign In.command");
}

TEST(EngineStatusSignIn, setup_pages_exist_for_the_agents_only) {
    const auto& pages = EngineStatus::setupPages();
    EXPECT_TRUE(pages.at(SummaryEngine::claude).ends_with("/en/docs/claude-code/setup"));
    EXPECT_TRUE(pages.at(SummaryEngine::codex).ends_with("/codex/cli"));
    EXPECT_FALSE(pages.contains(SummaryEngine::included));
}

class EngineStatusTest : public EngineTestHost {
protected:
    AccountStore account{{.preview = true, .serviceBase = ""}};

    EngineStatus load(SummaryEngine engine, bool refresh = true) {
        return await<EngineStatus>([&](auto done) { EngineStatus::load(host, account, refresh, engine, done); });
    }

    // A stand-in agent in the home folder's .local/bin that answers the probes and records
    // each call's arguments.
    std::filesystem::path installAgent(const std::string& name, const std::string& versionReply,
                                       const std::string& statusReply, int statusExit = 0) {
        return writeToolScript(home / ".local/bin" / name,
                               "echo \"$*\" >> " + shellQuoted((folder / (name + ".calls")).string()) +
                                   "\ncase \"$*\" in\n"
                                   "  --version) printf '%s' " +
                                   shellQuoted(versionReply) +
                                   " ;;\n"
                                   "  'auth status'|'login status') printf '%s' " +
                                   shellQuoted(statusReply) + "; exit " + std::to_string(statusExit) +
                                   " ;;\n"
                                   "esac");
    }
};

TEST_F(EngineStatusTest, the_hosted_engine_follows_the_session_token) {
    EXPECT_EQ(load(SummaryEngine::included), (EngineStatus{std::nullopt, std::nullopt, Account::signedOut, true}));
    account.setSessionToken("tovrin_session_123456789");
    const auto status = load(SummaryEngine::included);
    EXPECT_EQ(status, (EngineStatus{std::nullopt, std::nullopt, Account::signedIn, true}));
    EXPECT_TRUE(status.isAvailable());
}

TEST_F(EngineStatusTest, claude_is_probed_for_its_version_then_its_sign_in) {
    const auto tool = installAgent("claude", "2.0.14 (Claude Code)\n", R"({"loggedIn":true})");
    EXPECT_EQ(load(SummaryEngine::claude), (EngineStatus{tool, "2.0.14", Account::signedIn, false}));
    EXPECT_EQ(linesOf(folder / "claude.calls"), (std::vector<std::string>{"--version", "auth status"}));
}

TEST_F(EngineStatusTest, codex_reports_signed_out_from_its_reply) {
    const auto tool = installAgent("codex", "codex-cli 0.46.0", "Not logged in\n", 1);
    EXPECT_EQ(load(SummaryEngine::codex), (EngineStatus{tool, "0.46.0", Account::signedOut, false}));
    EXPECT_EQ(linesOf(folder / "codex.calls"), (std::vector<std::string>{"--version", "login status"}));
}

TEST_F(EngineStatusTest, a_tool_that_is_not_found_is_unknown_and_unavailable) {
    if (std::filesystem::exists("/usr/local/bin/claude"))
        GTEST_SKIP() << "a real claude is installed in /usr/local/bin";
    answerFromShell("__TOVRIN_PATH__\n");
    const auto status = load(SummaryEngine::claude);
    EXPECT_EQ(status, EngineStatus{});
    EXPECT_FALSE(status.isAvailable());
}

TEST_F(EngineStatusTest, a_tool_that_answers_nothing_has_no_version_and_an_unknown_sign_in) {
    const auto tool = writeToolScript(home / ".local/bin" / "claude", "exit 1");
    EXPECT_EQ(load(SummaryEngine::claude), (EngineStatus{tool, std::nullopt, Account::unknown, false}));
}

TEST_F(EngineStatusTest, a_probe_past_its_time_out_is_judged_on_what_it_printed) {
    const Rendezvous hanging(folder / "hanging.fifo");
    writeToolScript(home / ".local/bin" / "codex", "case \"$*\" in --version) echo 'codex 1.4.0' ;;\n"
                                                   "*) echo 'Not logged in'; echo > " +
                                                       hanging.shellPath() + "; exec sleep 100 ;; esac");
    std::optional<EngineStatus> got;
    EngineStatus::load(host, account, true, SummaryEngine::codex, [&](EngineStatus status) { got = status; });
    // The version probe ends by itself; the sign-in probe says when it starts to hang.
    ASSERT_TRUE(hanging.reached(queue));
    queue.advanceBy(14999ms);
    queue.runPending();
    EXPECT_FALSE(got.has_value());
    queue.advanceBy(1ms);
    queue.runUntil([&] { return got.has_value(); });
    EXPECT_EQ(got->version, "1.4.0");
    EXPECT_EQ(got->account, Account::signedOut);
}

TEST_F(EngineStatusTest, opening_a_sign_in_writes_a_private_script_and_hands_it_to_the_terminal) {
    const auto tool = installAgent("codex", "", "");
    EngineStatus::openSignIn(host, tool, SummaryEngine::codex);
    ASSERT_EQ(opened.size(), 1u);
    const auto script = opened[0];
    EXPECT_EQ(script.filename(), "Tovrin Codex Sign In.command");
    EXPECT_EQ(script.parent_path().parent_path(), scratch);
    struct stat status {};
    ASSERT_EQ(::stat(script.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(script.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    std::ifstream text(script);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(text), {}),
              EngineStatus::signInScript(tool, SummaryEngine::codex));

    EngineStatus::openSignIn(host, tool, SummaryEngine::codex);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[1].parent_path(), opened[0].parent_path()); // never a name another user could guess
}

TEST_F(EngineStatusTest, the_hosted_engine_has_no_sign_in_script) {
    EngineStatus::openSignIn(host, "/usr/bin/true", SummaryEngine::included);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

TEST_F(EngineStatusTest, a_sign_in_script_that_cannot_be_written_is_only_logged) {
    LogCapture log;
    host.scratchParent = folder / "missing";
    EngineStatus::openSignIn(host, "/usr/bin/claude", SummaryEngine::claude);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("warning: couldn't open the claude sign-in: ", 0), 0u);
}

TEST_F(EngineStatusTest, the_terminal_gets_the_script_as_an_argument) {
    const auto fifo = folder / "terminal.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto terminal =
        writeToolScript(folder / "bin" / "my-terminal", "printf '%s|' \"$@\" > " + shellQuoted(fifo.string()));
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    openInTerminal("/run/user/1/tovrin-sign-in-x/Tovrin Codex Sign In.command",
                   {{"PATH", "/usr/bin:/bin"}, {"TERMINAL", terminal.string()}, {"SHELL", "/bin/bash"}});
    pollfd ready{reader, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "the terminal did not start";
    std::string received(256, '\0');
    const auto count = ::read(reader, received.data(), received.size());
    ::close(reader);
    ASSERT_GT(count, 0);
    received.resize(static_cast<std::size_t>(count));
    EXPECT_EQ(received, "-e|/bin/bash|-l|-c|exec /bin/sh \"$0\"|/run/user/1/tovrin-sign-in-x/Tovrin Codex Sign In.command|");
}

// The script is run by /bin/sh from inside the user's login shell, so it gets the environment
// the login brings (the search path of a version manager, say), whichever shell that is.
TEST(EngineStatusSignIn, theLoginShellRunsTheScriptWithSh) {
    const struct {
        const char* shell;
        std::vector<std::string> words;
    } cases[] = {
        {"/bin/bash", {"/bin/bash", "-l", "-c", "exec /bin/sh \"$0\"", "/tmp/a b"}},
        {"/usr/bin/zsh", {"/usr/bin/zsh", "-l", "-c", "exec /bin/sh \"$0\"", "/tmp/a b"}},
        {"/usr/bin/fish", {"/usr/bin/fish", "-l", "-c", "exec /bin/sh $argv[1]", "/tmp/a b"}},
        {"/bin/tcsh", {"/bin/tcsh", "-c", "exec /bin/sh $argv[1]:q", "/tmp/a b"}},
    };
    for (const auto& testCase : cases) EXPECT_EQ(loginShellRun(testCase.shell, "/tmp/a b"), testCase.words) << testCase.shell;

    // Run for real by the shells that are here, on a script in a folder with a space.
    TemporaryFolder folder;
    const auto script = folder / "the script";
    const auto out = folder / "out";
    writeFileAtomically(script, "#!/bin/sh\nprintf '%s' \"$MARK\" > " + shellQuoted(out.string()) + "\n", 0700);
    for (const char* shell : {"/bin/bash", "/bin/dash", "/usr/bin/fish"}) {
        if (!std::filesystem::exists(shell)) continue;
        SCOPED_TRACE(shell);
        std::filesystem::remove(out);
        std::vector<std::string> words = loginShellRun(shell, script);
        // The login reads and writes the home folder: the test's own.
        std::string command = "HOME=" + shellQuoted(folder.path().string()) + " XDG_CONFIG_HOME= XDG_DATA_HOME= MARK=here";
        for (const auto& word : words) command += " " + shellQuoted(word);
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(readFile(out).value_or(""), "here");
    }
}

TEST(EngineStatusSignIn, a_missing_terminal_is_an_error) {
    EXPECT_THROW(openInTerminal("/tmp/x", {{"TERMINAL", "/nonexistent/terminal"}}), std::system_error);
}

} // namespace
} // namespace tovrin
