#include "OrvelCore/Engines/CLIProcess.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>

#include "Support/ManualMainQueue.hpp"
#include "Support/RetiringQueue.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/ToolScript.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

class CLIProcessTest : public ::testing::Test {
protected:
    ManualMainQueue queue;
    TemporaryFolder folder;

    CLIProcess::Request request(const std::filesystem::path& tool, std::vector<std::string> arguments = {}) {
        CLIProcess::Request made;
        made.executable = tool;
        made.arguments = std::move(arguments);
        made.directory = folder.path();
        made.timeout = 30s;
        made.environment = CLIProcess::Environment{{"PATH", "/usr/bin:/bin"}};
        return made;
    }

    // Starts the run; the result lands in `result` on the main queue.
    void start(CLIProcess::Request made, std::stop_token stop = {}) {
        CLIProcess::run(queue, std::move(made), std::move(stop), [this](CLIProcess::Result ended) { result = ended; });
    }

    CLIProcess::Result finish() {
        queue.runUntil([this] { return result.has_value(); });
        return *result;
    }

    CLIProcess::Result runToEnd(CLIProcess::Request made) {
        start(std::move(made));
        return finish();
    }

    // Output seen so far through the callback, gathered on the main queue so that `runUntil`
    // can wait for a given text.
    std::function<void(std::string_view)> watchOutput() {
        return [this](std::string_view chunk) { queue.post([this, text = std::string(chunk)] { seen += text; }); };
    }
    void waitForOutput(const std::string& text) {
        queue.runUntil([&] { return seen.find(text) != std::string::npos; });
    }

    std::optional<CLIProcess::Result> result;
    std::string seen;
};

TEST_F(CLIProcessTest, a_tool_that_exits_without_output_gives_status_zero_and_no_output) {
    const auto tool = writeToolScript(folder / "quiet", "exit 0");
    EXPECT_EQ(runToEnd(request(tool)), (CLIProcess::Result{0, ""}));
}

TEST_F(CLIProcessTest, a_missing_executable_gives_minus_one_at_once) {
    start(request(folder / "no-such-tool"));
    queue.runPending(); // no time passes and no child is waited for
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (CLIProcess::Result{-1, ""}));
    EXPECT_EQ(queue.timerCount(), 0u);
}

TEST_F(CLIProcessTest, a_file_that_is_not_executable_or_a_missing_folder_gives_minus_one) {
    const auto plain = folder / "plain";
    std::ofstream(plain) << "echo hi\n";
    EXPECT_EQ(runToEnd(request(plain)).exitCode, -1);
    result.reset();
    auto elsewhere = request(writeToolScript(folder / "tool", "echo hi"));
    elsewhere.directory = folder / "missing-folder";
    EXPECT_EQ(runToEnd(elsewhere).exitCode, -1);
}

TEST_F(CLIProcessTest, arguments_reach_the_tool_as_they_are_without_a_shell) {
    const auto tool = writeToolScript(folder / "args", R"(for a in "$@"; do printf '[%s]' "$a"; done)");
    const auto ended = runToEnd(request(tool, {"two words", "$HOME", "it's", "; rm -rf /", ""}));
    EXPECT_EQ(ended.output, "[two words][$HOME][it's][; rm -rf /][]");
}

TEST_F(CLIProcessTest, input_is_written_to_standard_input_and_then_closed) {
    const auto tool = writeToolScript(folder / "cat", "cat; echo; echo done");
    auto made = request(tool);
    made.input = "héllo\nwörld";
    EXPECT_EQ(runToEnd(made).output, "héllo\nwörld\ndone\n");
}

TEST_F(CLIProcessTest, empty_input_only_closes_standard_input) {
    const auto tool = writeToolScript(folder / "cat", "cat; echo eof");
    EXPECT_EQ(runToEnd(request(tool)).output, "eof\n");
}

TEST_F(CLIProcessTest, a_tool_that_never_reads_its_input_does_not_block_the_run) {
    const auto tool = writeToolScript(folder / "ignore", "echo ignored; exit 3");
    auto made = request(tool);
    made.input = std::string(4'000'000, 'x');
    EXPECT_EQ(runToEnd(made), (CLIProcess::Result{3, "ignored\n"}));
}

TEST_F(CLIProcessTest, the_tool_runs_in_the_working_folder_with_the_given_environment_only) {
    const auto tool =
        writeToolScript(folder / "where", "pwd; env | /usr/bin/sort | /usr/bin/grep -v '^_=\\|^PWD=\\|^SHLVL='");
    auto made = request(tool);
    made.environment = CLIProcess::Environment{{"PATH", "/usr/bin:/bin"}, {"ONLY", "this"}};
    const auto ended = runToEnd(made);
    EXPECT_EQ(ended.output, folder.path().string() + "\nONLY=this\nPATH=/usr/bin:/bin\n");
}

TEST_F(CLIProcessTest, without_an_environment_the_tool_gets_the_cleaned_application_environment) {
    const auto tool = writeToolScript(folder / "path", "printf '%s|%s' \"$PATH\" \"${TOVRIN_SHOULD_NOT_PASS-unset}\"");
    ::setenv("TOVRIN_SHOULD_NOT_PASS", "x", 1);
    auto made = request(tool);
    made.environment.reset();
    const auto ended = runToEnd(made);
    ::unsetenv("TOVRIN_SHOULD_NOT_PASS");
    const auto expected = CLIProcess::environment(CLIProcess::processEnvironment()).at("PATH");
    EXPECT_EQ(ended.output, expected + "|unset");
}

TEST_F(CLIProcessTest, standard_error_is_discarded_unless_merged) {
    const auto tool = writeToolScript(folder / "both", "echo out; echo err >&2; echo out2");
    EXPECT_EQ(runToEnd(request(tool)).output, "out\nout2\n");
    result.reset();
    auto merged = request(tool);
    merged.mergeStderr = true;
    EXPECT_EQ(runToEnd(merged).output, "out\nerr\nout2\n");
}

TEST_F(CLIProcessTest, output_written_just_before_the_exit_still_arrives) {
    const auto tool = writeToolScript(folder / "burst", "head -c 300000 /dev/zero | tr '\\0' a; exit 7");
    const auto ended = runToEnd(request(tool));
    EXPECT_EQ(ended.exitCode, 7);
    EXPECT_EQ(ended.output, std::string(300000, 'a'));
}

TEST_F(CLIProcessTest, output_stops_growing_at_the_limit_while_the_callback_sees_every_byte) {
    const auto tool = writeToolScript(folder / "flood", "for i in $(seq 46); do head -c 65536 /dev/zero; done");
    std::atomic<std::size_t> total = 0;
    auto made = request(tool);
    made.onOutput = [&](std::string_view chunk) { total += chunk.size(); };
    const auto ended = runToEnd(made);
    EXPECT_EQ(total.load(), 46u * 65536u);
    EXPECT_GE(ended.output.size(), CLIProcess::outputLimit);
    EXPECT_LE(ended.output.size(), CLIProcess::outputLimit + 65536u);
}

TEST_F(CLIProcessTest, the_time_out_terminates_the_tool_and_reports_its_status) {
    const auto tool = writeToolScript(folder / "sleeper", "echo started; exec sleep 100");
    auto made = request(tool);
    made.timeout = 5s;
    made.onOutput = watchOutput();
    start(made);
    waitForOutput("started");
    queue.advanceBy(4999ms);
    EXPECT_FALSE(result.has_value());
    queue.advanceBy(1ms);
    const auto ended = finish();
    EXPECT_EQ(ended.exitCode, SIGTERM);
    EXPECT_EQ(ended.output, "started\n");
}

TEST_F(CLIProcessTest, a_tool_that_ignores_termination_is_killed_two_seconds_later) {
    const auto tool = writeToolScript(folder / "stubborn",
                                      "trap 'echo term' TERM; echo ready; while :; do read -t 0.05 || true; done");
    auto made = request(tool);
    made.timeout = 1s;
    made.onOutput = watchOutput();
    start(made);
    waitForOutput("ready");
    queue.advanceBy(1s);
    waitForOutput("term"); // it was asked, and chose to go on
    queue.advanceBy(1999ms);
    queue.runPending();
    EXPECT_FALSE(result.has_value());
    queue.advanceBy(1ms);
    EXPECT_EQ(finish().exitCode, SIGKILL);
}

TEST_F(CLIProcessTest, the_time_out_reaches_what_the_tool_started) {
    const auto tool = writeToolScript(folder / "parent", "sleep 100 & echo \"child $!\"; wait");
    auto made = request(tool);
    made.timeout = 1s;
    made.onOutput = watchOutput();
    start(made);
    waitForOutput("\n");
    const pid_t grandchild = std::stoi(seen.substr(seen.find(' ') + 1));
    const int watch = static_cast<int>(::syscall(SYS_pidfd_open, grandchild, 0));
    ASSERT_GE(watch, 0);
    queue.advanceBy(1s);
    finish();
    pollfd ended{watch, POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 10000), 1) << "the tool's own child outlived the time-out";
    ::close(watch);
}

TEST_F(CLIProcessTest, a_stop_before_the_launch_never_starts_the_tool) {
    const auto marker = folder / "ran";
    const auto tool = writeToolScript(folder / "marker", "touch " + shellQuoted(marker.string()));
    std::stop_source stop;
    stop.request_stop();
    start(request(tool), stop.get_token());
    queue.runPending();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (CLIProcess::Result{-1, ""}));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(CLIProcessTest, a_stop_while_the_tool_runs_terminates_it_at_once) {
    const auto tool = writeToolScript(folder / "sleeper", "echo started; exec sleep 100");
    auto made = request(tool);
    made.onOutput = watchOutput();
    std::stop_source stop;
    start(made, stop.get_token());
    waitForOutput("started");
    stop.request_stop();
    const auto ended = finish();
    EXPECT_EQ(ended.exitCode, SIGTERM);
    EXPECT_EQ(ended.output, "started\n");
}

// The owner goes, then its queue: a tool still running is stopped and its end reaches
// neither; a run started for an owner already gone never launches.
TEST_F(CLIProcessTest, nothing_of_a_run_outlives_its_owner) {
    const auto marker = folder / "ran";
    const auto sleeper = writeToolScript(folder / "sleeper", "echo started; exec sleep 100");
    const auto late = writeToolScript(folder / "late", "touch " + shellQuoted(marker.string()));
    RetiringQueue gone(queue);
    WorkerRelease worker;
    bool answered = false;
    auto owner = std::make_unique<CLIProcess::Owner>();
    auto made = request(sleeper);
    made.onOutput = watchOutput();
    made.owner = owner->claim();
    CLIProcess::run(gone, made, {}, [&answered, token = worker.token()](CLIProcess::Result) { answered = true; });
    waitForOutput("started");

    const auto claim = owner->claim();
    owner.reset();
    gone.retire();
    ASSERT_TRUE(worker.waitForRelease()) << "the tool was stopped and its run let go";
    auto afterwards = request(late);
    afterwards.owner = claim;
    CLIProcess::run(gone, afterwards, {}, [&answered](CLIProcess::Result) { answered = true; });
    queue.runPending();
    EXPECT_FALSE(answered);
    EXPECT_EQ(gone.postsAfterRetiring(), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(CLIProcessTest, a_finished_run_leaves_no_timer_behind) {
    const auto tool = writeToolScript(folder / "quick", "exit 0");
    runToEnd(request(tool));
    EXPECT_EQ(queue.timerCount(), 0u);
}

struct EnvironmentCase {
    const char* name;
    CLIProcess::Environment base;
    std::optional<std::string> folder;
    CLIProcess::Environment expected;
};

TEST(CLIProcessEnvironment, keeps_only_the_listed_variables_and_builds_the_search_path) {
    const std::string standard = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
    const EnvironmentCase cases[] = {
        {"drops PATH and other variables",
         {{"HOME", "/home/ana"}, {"PATH", "/evil"}, {"DYLD_INSERT", "x"}, {"LANG", "es_ES.UTF-8"}},
         std::nullopt,
         {{"HOME", "/home/ana"}, {"LANG", "es_ES.UTF-8"}, {"PATH", "/home/ana/.local/bin:" + standard}}},
        {"keeps the variables of the user's session",
         {{"HOME", "/h"},
          {"USER", "u"},
          {"LOGNAME", "l"},
          {"SHELL", "/bin/sh"},
          {"TMPDIR", "/t"},
          {"LANG", "C"},
          {"LC_ALL", "C"},
          {"SSH_AUTH_SOCK", "/s"},
          {"XDG_CONFIG_HOME", "/h/conf"},
          {"XDG_DATA_HOME", "/h/data"},
          {"XDG_CACHE_HOME", "/h/cache"},
          {"XDG_STATE_HOME", "/h/state"},
          {"XDG_RUNTIME_DIR", "/run/user/1000"},
          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
          {"__CF_USER_TEXT_ENCODING", "0x0"}},
         std::nullopt,
         {{"HOME", "/h"},
          {"USER", "u"},
          {"LOGNAME", "l"},
          {"SHELL", "/bin/sh"},
          {"TMPDIR", "/t"},
          {"LANG", "C"},
          {"LC_ALL", "C"},
          {"SSH_AUTH_SOCK", "/s"},
          {"XDG_CONFIG_HOME", "/h/conf"},
          {"XDG_DATA_HOME", "/h/data"},
          {"XDG_CACHE_HOME", "/h/cache"},
          {"XDG_STATE_HOME", "/h/state"},
          {"XDG_RUNTIME_DIR", "/run/user/1000"},
          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
          {"PATH", "/h/.local/bin:" + standard}}},
        {"a listed folder is not added again",
         {{"HOME", "/h"}},
         "/usr/bin",
         {{"HOME", "/h"}, {"PATH", "/h/.local/bin:" + standard}}},
        {"another folder comes first",
         {{"HOME", "/h"}},
         "/opt/tools/bin",
         {{"HOME", "/h"}, {"PATH", "/opt/tools/bin:/h/.local/bin:" + standard}}},
        {"npm's configured prefix is searched after the user's own folder",
         {{"HOME", "/h"}, {"NPM_CONFIG_PREFIX", "/h/.npm-global/"}},
         std::nullopt,
         {{"HOME", "/h"}, {"PATH", "/h/.local/bin:/h/.npm-global/bin:" + standard}}},
        {"npm's default prefix is already listed",
         {{"HOME", "/h"}, {"npm_config_prefix", "/usr/local"}},
         std::nullopt,
         {{"HOME", "/h"}, {"PATH", "/h/.local/bin:" + standard}}},
    };
    for (const EnvironmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CLIProcess::environment(c.base, c.folder), c.expected);
    }
}

TEST(CLIProcessEnvironment, without_HOME_takes_the_account_home_folder) {
    const auto made = CLIProcess::environment({{"USER", "u"}});
    const std::string home = CLIProcess::accountHomeFolder();
    EXPECT_EQ(made.at("HOME"), home);
    EXPECT_EQ(made.at("PATH").rfind(home + "/.local/bin:", 0), 0u);
}

TEST(CLIProcessEnvironment, reads_npm_prefix_from_the_user_npmrc) {
    TemporaryFolder home;
    std::ofstream(home / ".npmrc") << "registry=https://registry.npmjs.org/\nprefix = ~/.npm-packages\n";
    EXPECT_EQ(CLIProcess::npmGlobalBin({}, home.path().string()), home.path().string() + "/.npm-packages/bin");
    std::ofstream(home / ".npmrc") << "prefix=relative/folder\n";
    EXPECT_EQ(CLIProcess::npmGlobalBin({}, home.path().string()), std::nullopt);
    // Far larger than any such file (sparse, so it costs no disk): not read at all.
    std::ofstream(home / ".npmrc") << "prefix = ~/.npm-packages\n";
    std::filesystem::resize_file(home / ".npmrc", (64u << 10) + 1);
    EXPECT_EQ(CLIProcess::npmGlobalBin({}, home.path().string()), std::nullopt);
}

} // namespace
} // namespace tovrin
