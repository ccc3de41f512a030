#include "OrvelCore/Notes/EngineStatus.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>

#include "Engines/EngineTestHost.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using Location = std::optional<std::filesystem::path>;

// Each lookup test uses names of its own: the login shell's answers are remembered for the
// life of the process.
std::string uniqueName(const std::string& stem) {
    static std::atomic<int> counter = 0;
    return stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

class EngineToolLookupTest : public EngineTestHost {
protected:
    Location find(const std::string& name, bool refresh = false) {
        return await<Location>([&](auto done) { EngineStatus::findExecutable(host, name, refresh, done); });
    }
    std::filesystem::path installTool(const std::filesystem::path& path) { return writeToolScript(path, "exit 0"); }
};

TEST(EngineToolNames, only_plain_names_are_looked_up) {
    for (const char* name : {"claude", "codex", "node", "my_tool-2.1", "g++", "a"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(EngineStatus::isAcceptableToolName(name));
    }
    for (const char* name : {"", "-v", "--help", "../bin/tool", "/usr/bin/claude", "two words", "$(touch x)", "a;b",
                             "`id`", "x\ny", "it's", "*", ".", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(EngineStatus::isAcceptableToolName(name));
    }
}

TEST(EngineLoginShell, the_name_is_an_argument_of_its_own_for_every_kind_of_shell) {
    const std::string marker = "__TOVRIN_PATH__";
    struct Case {
        const char* shell;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"/bin/zsh", {"-ilc", "printf '" + marker + "%s\\n' \"$(command -v -- \"$1\")\"", "sh", "claude"}},
        {"/usr/bin/bash", {"-ilc", "printf '" + marker + "%s\\n' \"$(command -v -- \"$1\")\"", "sh", "claude"}},
        {"/bin/sh", {"-ilc", "printf '" + marker + "%s\\n' \"$(command -v -- \"$1\")\"", "sh", "claude"}},
        {"/usr/local/bin/fish", {"-lc", "printf '" + marker + "%s\\n' (command -v $argv[1])", "claude"}},
        {"/bin/tcsh", {"-c", "printf '" + marker + "%s\\n' \"`which $argv[1]`\"", "claude"}},
        {"/bin/csh", {"-c", "printf '" + marker + "%s\\n' \"`which $argv[1]`\"", "claude"}},
        {"/opt/fishy", {"-ilc", "printf '" + marker + "%s\\n' \"$(command -v -- \"$1\")\"", "sh", "claude"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shell);
        EXPECT_EQ(EngineStatus::loginShellArguments("claude", c.shell), c.expected);
    }
}

TEST(EngineLoginShell, reads_the_answer_on_the_last_marker_line) {
    const std::string home = "/home/ana";
    struct Case {
        const char* name;
        std::string output;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"banner, marker line, final line feed",
         "Welcome!\n__TOVRIN_PATH__/usr/local/bin/claude\n",
         {"/usr/local/bin/claude"}},
        {"alias with a home path",
         "__TOVRIN_PATH__alias claude='~/.claude/local/claude'",
         {"/home/ana/.claude/local/claude"}},
        {"zsh alias text with a flag",
         "__TOVRIN_PATH__claude: aliased to /usr/local/bin/claude --verbose",
         {"/usr/local/bin/claude --verbose", "/usr/local/bin/claude"}},
        {"alias without an equals sign", "__TOVRIN_PATH__alias claude", {}},
        {"$HOME path", "__TOVRIN_PATH__$HOME/bin/codex", {"/home/ana/bin/codex"}},
        {"bare name", "__TOVRIN_PATH__claude\n", {}},
        {"empty answer", "__TOVRIN_PATH__\n", {}},
        {"the last marker line decides", "__TOVRIN_PATH__/usr/bin/claude\n__TOVRIN_PATH__\n", {}},
        {"no marker", "/usr/bin/claude\n", {}},
        {"spaces and tabs around the answer", "__TOVRIN_PATH__ \t/opt/c/claude\t \n", {"/opt/c/claude"}},
        {"a folder with a space is tried whole first",
         "__TOVRIN_PATH__/opt/My Tools/claude",
         {"/opt/My Tools/claude", "/opt/My"}},
        {"quoted alias to a folder with a space",
         "__TOVRIN_PATH__alias codex=\"/opt/My Tools/codex\"",
         {"/opt/My Tools/codex", "/opt/My"}},
        {"text after the marker on its line only", "noise __TOVRIN_PATH__/usr/bin/codex", {"/usr/bin/codex"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EngineStatus::parseShellOutput(c.output, home), c.expected);
    }
}

TEST_F(EngineToolLookupTest, the_fixed_folders_come_first_in_their_order) {
    const std::string name = uniqueName("tool");
    installTool(home / ".claude/local" / name);
    const auto first = installTool(home / ".local/bin" / name);
    EXPECT_EQ(EngineStatus::findInFolders(host, name), first);
    EXPECT_EQ(find(name), first);
    EXPECT_EQ(shellRuns(), 0);
}

TEST_F(EngineToolLookupTest, a_file_that_is_not_executable_is_skipped) {
    const std::string name = uniqueName("tool");
    std::filesystem::create_directories(home / ".local/bin");
    std::ofstream(home / ".local/bin" / name) << "data";
    std::filesystem::create_directories(home / ".local/bin" / (name + "-folder"));
    const auto second = installTool(home / ".claude/local" / name);
    EXPECT_EQ(EngineStatus::findInFolders(host, name), second);
    EXPECT_EQ(EngineStatus::findInFolders(host, name + "-folder"), std::nullopt);
}

TEST_F(EngineToolLookupTest, npm_global_folder_is_searched_when_configured) {
    const std::string name = uniqueName("tool");
    host.environment["NPM_CONFIG_PREFIX"] = (folder / "npm").string();
    const auto tool = installTool(folder / "npm/bin" / name);
    EXPECT_EQ(EngineStatus::findInFolders(host, name), tool);
}

TEST_F(EngineToolLookupTest, the_login_shell_gets_the_name_as_a_positional_argument) {
    const std::string name = uniqueName("tool");
    const auto tool = installTool(folder / "elsewhere" / name);
    answerFromShell("Last login: today\n__TOVRIN_PATH__" + tool.string() + "\n");
    EXPECT_EQ(find(name), tool);
    const auto script = EngineStatus::loginShellArguments(name, "/bin/zsh")[1];
    EXPECT_EQ(shellLogText(), "-ilc\n" + script + "\nsh\n" + name + "\n---\n");
}

TEST_F(EngineToolLookupTest, a_refused_name_reaches_neither_the_folders_nor_the_shell) {
    answerFromShell("__TOVRIN_PATH__/bin/sh\n");
    EXPECT_EQ(find("$(touch pwned)"), std::nullopt);
    EXPECT_EQ(find("-v"), std::nullopt);
    EXPECT_EQ(shellRuns(), 0);
}

TEST_F(EngineToolLookupTest, the_shell_answer_is_remembered_even_when_empty_until_a_refresh) {
    const std::string name = uniqueName("tool");
    answerFromShell("__TOVRIN_PATH__\n");
    EXPECT_EQ(find(name), std::nullopt);
    EXPECT_EQ(find(name), std::nullopt);
    EXPECT_EQ(shellRuns(), 1);

    const auto tool = installTool(folder / "later" / name);
    answerFromShell("__TOVRIN_PATH__" + tool.string() + "\n");
    EXPECT_EQ(find(name), std::nullopt); // still the remembered answer
    EXPECT_EQ(find(name, true), tool);
    EXPECT_EQ(shellRuns(), 2);
    EXPECT_EQ(find(name), tool);
    EXPECT_EQ(shellRuns(), 2);
}

TEST_F(EngineToolLookupTest, a_fixed_folder_hit_leaves_the_cache_alone) {
    const std::string name = uniqueName("tool");
    const auto fixed = installTool(home / ".local/bin" / name);
    EXPECT_EQ(find(name), fixed);
    std::filesystem::remove(fixed);
    const auto other = installTool(folder / "other" / name);
    answerFromShell("__TOVRIN_PATH__" + other.string() + "\n");
    EXPECT_EQ(find(name), other);
    EXPECT_EQ(shellRuns(), 1);
}

TEST_F(EngineToolLookupTest, an_answer_that_is_no_executable_counts_as_nothing) {
    const std::string name = uniqueName("tool");
    std::ofstream(folder / name) << "not a program";
    answerFromShell("__TOVRIN_PATH__" + (folder / name).string() + "\n");
    EXPECT_EQ(find(name), std::nullopt);
}

TEST_F(EngineToolLookupTest, an_unset_or_relative_shell_falls_back_to_bin_sh) {
    // /bin/sh really runs: it must find a tool that a login profile puts on the search path.
    const std::string name = uniqueName("tool");
    const auto tool = installTool(folder / "profile-bin" / name);
    std::ofstream(home / ".profile") << "PATH=" << shellQuoted((folder / "profile-bin").string()) << ":$PATH\n";
    host.environment["SHELL"] = "zsh";
    EXPECT_EQ(find(name), tool);
    EXPECT_EQ(shellRuns(), 0);
}

TEST_F(EngineToolLookupTest, a_real_bash_login_shell_finds_a_tool_on_its_profile_path) {
    const std::string name = uniqueName("tool");
    const auto tool = installTool(folder / "profile-bin" / name);
    std::ofstream(home / ".bash_profile")
        << "export PATH=" << shellQuoted((folder / "profile-bin").string()) << ":$PATH\necho 'profile banner'\n";
    host.environment["SHELL"] = "/bin/bash";
    EXPECT_EQ(find(name), tool);
}

TEST_F(EngineToolLookupTest, a_shell_that_hangs_is_ended_after_six_seconds) {
    const std::string name = uniqueName("tool");
    const auto tool = installTool(folder / "slow" / name);
    const Rendezvous printed(folder / "printed.fifo");
    host.environment["SHELL"] =
        writeToolScript(folder / "shells" / "bash", "printf '__TOVRIN_PATH__%s\\n' " + shellQuoted(tool.string()) +
                                                        "; echo > " + printed.shellPath() + "; exec sleep 100")
            .string();
    std::optional<Location> got;
    EngineStatus::findExecutable(host, name, false, [&](Location found) { got = found; });
    ASSERT_TRUE(printed.reached(queue));
    queue.advanceBy(5999ms);
    queue.runPending();
    EXPECT_FALSE(got.has_value());
    queue.advanceBy(1ms);
    queue.runUntil([&] { return got.has_value(); });
    EXPECT_EQ(*got, tool); // what it printed before the time-out still counts
}

TEST_F(EngineToolLookupTest, environment_of_codex_moves_home_to_the_working_folder) {
    host.environment["LANG"] = "C.UTF-8";
    host.environment["SECRET_TOKEN"] = "x";
    const auto codex = EngineStatus::environment(host, "/opt/tools/codex", "/run/probe", SummaryEngine::codex);
    EXPECT_EQ(codex.at("HOME"), "/run/probe");
    EXPECT_EQ(codex.at("CODEX_HOME"), (home / ".codex").string());
    EXPECT_EQ(codex.at("PATH").rfind("/opt/tools:" + home.string() + "/.local/bin:", 0), 0u);
    EXPECT_EQ(codex.at("LANG"), "C.UTF-8");
    EXPECT_FALSE(codex.contains("SECRET_TOKEN"));

    const auto claude = EngineStatus::environment(host, "/opt/tools/claude", "/run/probe", SummaryEngine::claude);
    EXPECT_EQ(claude.at("HOME"), home.string());
    EXPECT_FALSE(claude.contains("CODEX_HOME"));
    EXPECT_EQ(claude, CLIProcess::environment(host.environment, "/opt/tools"));
}

TEST_F(EngineToolLookupTest, a_probe_runs_in_a_private_folder_that_is_removed_after_it) {
    const auto log = folder / "probe.log";
    const auto tool =
        writeToolScript(folder / "bin" / "codex", "{ pwd; echo \"$HOME\"; echo \"$CODEX_HOME\"; stat -c %a .; } > " +
                                                      shellQuoted(log.string()) + "\necho out; echo err >&2");
    const auto result = await<CLIProcess::Result>(
        [&](auto done) { EngineStatus::runTool(host, tool, {"--version"}, SummaryEngine::codex, done); });
    EXPECT_EQ(result, (CLIProcess::Result{0, "out\nerr\n"}));
    const auto lines = linesOf(log);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(std::filesystem::path(lines[0]).parent_path(), scratch);
    EXPECT_EQ(std::filesystem::path(lines[0]).filename().string().rfind("tovrin-probe-", 0), 0u);
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(lines[2], (home / ".codex").string());
    EXPECT_EQ(lines[3], "700");
    EXPECT_FALSE(std::filesystem::exists(lines[0]));
}

TEST_F(EngineToolLookupTest, claude_probes_discard_standard_error) {
    const auto tool = writeToolScript(folder / "bin" / "claude", "echo out; echo err >&2; exit 2");
    const auto result = await<CLIProcess::Result>(
        [&](auto done) { EngineStatus::runTool(host, tool, {"--version"}, SummaryEngine::claude, done); });
    EXPECT_EQ(result, (CLIProcess::Result{2, "out\n"}));
}

TEST_F(EngineToolLookupTest, a_probe_that_cannot_start_gives_minus_one) {
    const auto result = await<CLIProcess::Result>([&](auto done) {
        EngineStatus::runTool(host, folder / "missing", {"--version"}, SummaryEngine::claude, done);
    });
    EXPECT_EQ(result, (CLIProcess::Result{-1, ""}));
}

} // namespace
} // namespace tovrin
