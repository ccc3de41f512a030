#include <gtest/gtest.h>

#include <algorithm>

#include "Notes/NotesEngineFixture.hpp"
#include "OrvelCore/Engines/CodexFeatureSwitches.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using CLIResult = SummaryEngine::CLIResult;

// A codex that writes `notes` to the file named after "-o" and `stdout` to standard output.
std::string codexBody(const std::string& notes, const std::string& stdoutText = "") {
    return "out=''; previous=''\nfor argument in \"$@\"; do\n  [ \"$previous\" = -o ] && out=$argument\n"
           "  previous=$argument\ndone\ncat > /dev/null\nprintf '%s' " +
           shellQuoted(notes) + " > \"$out\"\nprintf '%s' " + shellQuoted(stdoutText) + "\n";
}

class AgentRuns : public NotesEngineFixture {
protected:
    CLIResult runOnce(SummaryEngine engine, std::map<SummaryEngine, std::string> models = {},
                      std::string effort = "medium", std::string prompt = "Write the notes.") {
        const auto executable = installed.at(std::string(engine.rawValue()));
        return await<CLIResult>([&](auto done) {
            SummaryEngine::runCLIOnce(services, {engine, executable, "the transcript", models, effort, prompt}, nullptr,
                                      {}, done);
        });
    }

    CLIResult runStreamed(SummaryEngine engine, std::map<SummaryEngine, std::string> models = {}) {
        const auto executable = installed.at(std::string(engine.rawValue()));
        return await<CLIResult>([&](auto done) {
            SummaryEngine::runCLI(
                services, {engine, executable, "the transcript", models, "medium", "Write."},
                [this](const std::string& text) {
                    std::lock_guard lock(textsMutex);
                    texts.push_back(text);
                },
                {}, done);
        });
    }

    std::mutex textsMutex;
    std::vector<std::string> texts;
};

TEST_F(AgentRuns, runsCodexWithItsFixedArguments) {
    agent("codex", codexBody("# Notes\n- codex wrote these"));
    const auto result = runOnce(SummaryEngine::codex);
    EXPECT_EQ(result, (CLIResult{"# Notes\n- codex wrote these", std::nullopt, false}));
    auto arguments = argumentsOf("codex");
    ASSERT_GE(arguments.size(), 14u);
    const std::vector<std::string> head(arguments.begin(), arguments.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::string>{"exec", "--ephemeral", "--ignore-user-config", "--ignore-rules",
                                              "--skip-git-repo-check", "--sandbox", "read-only"}));
    EXPECT_EQ(arguments[7], "-C");
    EXPECT_TRUE(arguments[8].starts_with((scratch / "orvel-summary-").string()));
    EXPECT_EQ(arguments[9], "-o");
    EXPECT_EQ(arguments[10], arguments[8] + "/summary.md");
    EXPECT_EQ(arguments[11], "-c");
    EXPECT_EQ(arguments[12], "model_reasoning_effort=\"medium\"");
    const std::vector<std::string> switches(arguments.begin() + 13, arguments.end() - 1);
    EXPECT_EQ(switches, codexFeatureSwitches());
    EXPECT_EQ(arguments.back(), "Write the notes.");
    EXPECT_TRUE(scratchIsEmpty());
}

TEST_F(AgentRuns, passesTheCodexModelAfterTheSwitches) {
    agent("codex", codexBody("# Notes\n- with a model"));
    const auto result = runOnce(SummaryEngine::codex, {{SummaryEngine::codex, "gpt-5"}});
    EXPECT_EQ(result.model, "gpt-5");
    const auto arguments = argumentsOf("codex");
    ASSERT_GE(arguments.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(arguments.end() - 3, arguments.end()),
              (std::vector<std::string>{"-m", "gpt-5", "Write the notes."}));
}

TEST_F(AgentRuns, neverLetsAModelOrEffortBecomeAnOption) {
    agent("codex", codexBody("# Notes\n- guarded"));
    runOnce(SummaryEngine::codex, {{SummaryEngine::codex, "--dangerously-bypass-approvals-and-sandbox"}},
            "high\"\nsandbox_mode=\"danger-full-access");
    const auto arguments = argumentsOf("codex");
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--model=--dangerously-bypass-approvals-and-sandbox"),
              arguments.end());
    EXPECT_EQ(std::find(arguments.begin(), arguments.end(), "-m"), arguments.end());
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "model_reasoning_effort=\"medium\""), arguments.end());
    EXPECT_TRUE(log.contains("is not one of none, minimal, low, medium, high or xhigh; using medium"));
}

TEST_F(AgentRuns, runsClaudeWithSonnetByDefault) {
    agent("claude", "cat > /dev/null\nprintf '# Notes\\n- claude wrote these'");
    const auto result = runOnce(SummaryEngine::claude);
    EXPECT_EQ(result, (CLIResult{"# Notes\n- claude wrote these", "sonnet", false}));
    EXPECT_EQ(argumentsOf("claude"),
              (std::vector<std::string>{"-p", "Write the notes.", "--model", "sonnet", "--tools", "",
                                        "--setting-sources", "project", "--strict-mcp-config",
                                        "--no-session-persistence", "--output-format", "text"}));
    EXPECT_TRUE(scratchIsEmpty());
}

TEST_F(AgentRuns, givesNoTextForFailedOrUnreadableRuns) {
    agent("codex", "cat > /dev/null\necho 'answer on standard output only'");
    EXPECT_EQ(runOnce(SummaryEngine::codex).text, std::nullopt);
    agent("claude", "cat > /dev/null\nprintf '\\xff\\xfe not text'");
    EXPECT_EQ(runOnce(SummaryEngine::claude).text, std::nullopt);
    agent("claude", "cat > /dev/null\necho partial\nexit 3");
    EXPECT_EQ(runOnce(SummaryEngine::claude).text, std::nullopt);
    EXPECT_TRUE(log.contains("warning: summary: claude exited with 3"));
    installed["claude"] = folder / "bin" / "missing";
    EXPECT_EQ(runOnce(SummaryEngine::claude).text, std::nullopt);
    EXPECT_TRUE(log.contains("warning: summary: claude exited with -1"));
    EXPECT_TRUE(scratchIsEmpty());
}

TEST_F(AgentRuns, refusesAPromptTooLongForOneArgument) {
    agent("claude", "echo ran > " + shellQuoted((folder / "ran").string()));
    EXPECT_EQ(runOnce(SummaryEngine::claude, {}, "medium", std::string(131072, 'p')).text, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder / "ran"));
    EXPECT_TRUE(log.contains("prompt of 131072 bytes is too long for one command-line argument"));
    EXPECT_TRUE(scratchIsEmpty());
}

TEST_F(AgentRuns, stopsAnAgentAtTheTimeOut) {
    agent("claude", "exec sleep 1000");
    std::optional<CLIResult> result;
    SummaryEngine::runCLIOnce(services, {SummaryEngine::claude, installed.at("claude"), "", {}, "", "P"}, nullptr, {},
                              [&](Result<CLIResult> done) { result = done.value(); });
    queue.runPending();
    queue.advanceBy(179s);
    queue.runPending();
    EXPECT_FALSE(result);
    queue.advanceBy(1s);
    queue.runUntil([&] { return result.has_value(); });
    EXPECT_EQ(result->text, std::nullopt);
    EXPECT_TRUE(log.contains("warning: summary: claude exited with 15"));
}

TEST_F(AgentRuns, takesTheAppServersAnswerWithoutRunningCodexExec) {
    agent("codex", codexBody("# from exec"));
    appServerOutcome = CodexAppServer::Outcome::done("# App-server notes\n- streamed");
    appServerPieces = {"# App", "# App-server notes"};
    const auto result = runStreamed(SummaryEngine::codex, {{SummaryEngine::codex, "gpt-5"}});
    EXPECT_EQ(result, (CLIResult{"# App-server notes\n- streamed", "gpt-5", false}));
    EXPECT_FALSE(std::filesystem::exists(folder / "codex.args"));
    ASSERT_EQ(appServerRequests.size(), 1u);
    const auto& request = appServerRequests[0];
    EXPECT_EQ(request.arguments.front(), "app-server");
    EXPECT_EQ(request.arguments.size(), 21u);
    EXPECT_EQ(request.arguments[1], "--disable");
    EXPECT_EQ(request.arguments[2], "hooks");
    EXPECT_EQ(request.arguments.back(), "skill_search");
    EXPECT_EQ(request.timeout, 180s);
    EXPECT_EQ(request.model, "gpt-5");
    EXPECT_EQ(request.environment.at("HOME"), request.directory.string());
    EXPECT_EQ(texts, (std::vector<std::string>{"# App", "# App-server notes"}));
    EXPECT_TRUE(scratchIsEmpty());
}

TEST_F(AgentRuns, fallsBackToCodexExecWithEventsWhenTheAppServerCannotStart) {
    agent("codex", "out=''; previous=''\nfor argument in \"$@\"; do [ \"$previous\" = -o ] && out=$argument; "
                   "previous=$argument; done\n"
                   ": > \"$out\"\n"
                   "echo '{\"type\":\"thread.started\"}'\n"
                   "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"# Streamed "
                   "notes here\"}}'\n"
                   "echo '{\"type\":\"turn.completed\"}'\n");
    const auto result = runStreamed(SummaryEngine::codex);
    EXPECT_EQ(result.text, "# Streamed notes here");
    EXPECT_TRUE(
        log.contains("summary: codex app-server: could not start app-server: no such file; running codex exec"));
    const auto arguments = argumentsOf("codex");
    ASSERT_GE(arguments.size(), 2u);
    EXPECT_EQ(arguments[arguments.size() - 2], "--json");
    EXPECT_EQ(texts, std::vector<std::string>{"# Streamed notes here"});
}

TEST_F(AgentRuns, stopsWhenTheAppServerFailsAfterShowingText) {
    agent("codex", codexBody("# from exec"));
    appServerOutcome = CodexAppServer::Outcome::failed("timed out", true);
    const auto result = runStreamed(SummaryEngine::codex);
    EXPECT_EQ(result, (CLIResult{"", std::nullopt, true}));
    EXPECT_TRUE(log.contains("summary: codex app-server: timed out"));
    EXPECT_FALSE(log.contains("running codex exec"));
    EXPECT_FALSE(std::filesystem::exists(folder / "codex.args"));
}

TEST_F(AgentRuns, runsClaudeAgainWithoutStreamingWhenItPrintsNoEvents) {
    agent("claude", "cat > /dev/null\necho '# Plain notes from claude'");
    const auto result = runStreamed(SummaryEngine::claude);
    EXPECT_EQ(result.text, "# Plain notes from claude\n");
    EXPECT_TRUE(log.contains("summary: claude gave no stream; running it without one"));
    EXPECT_EQ(argumentsOf("claude").back(), "text");
}

TEST_F(AgentRuns, streamsClaudesEventsAndCallsBackOncePerChange) {
    agent("claude", "cat > /dev/null\n"
                    "echo '{\"type\":\"system\",\"model\":\"claude-sonnet-5\"}'\n"
                    "printf '%s' "
                    "'{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":"
                    "\"text_delta\",\"text\":\"# Hel\"}}}'\n"
                    "sleep 0.05\nprintf '\\n'\nsleep 0.05\n"
                    "echo "
                    "'{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":"
                    "\"text_delta\",\"text\":\"lo\"}}}'\n"
                    "echo '{\"type\":\"result\",\"subtype\":\"success\",\"result\":\"# Hello, the final notes\"}'\n");
    const auto result = runStreamed(SummaryEngine::claude);
    EXPECT_EQ(result, (CLIResult{"# Hello, the final notes", "claude-sonnet-5", false}));
    EXPECT_EQ(texts, (std::vector<std::string>{"# Hel", "# Hello"}));
    const auto arguments = argumentsOf("claude");
    EXPECT_EQ(std::vector<std::string>(arguments.end() - 4, arguments.end()),
              (std::vector<std::string>{"--output-format", "stream-json", "--verbose", "--include-partial-messages"}));
}

TEST_F(AgentRuns, prefersTheNotesFileAndGivesNothingForAReportedFailure) {
    agent("codex", codexBody("# Written notes file", "{\"type\":\"turn.started\"}\n"));
    EXPECT_EQ(runStreamed(SummaryEngine::codex).text, "# Written notes file");
    agent("claude", "cat > /dev/null\necho '{\"type\":\"result\",\"is_error\":true}'");
    EXPECT_EQ(runStreamed(SummaryEngine::claude).text, std::nullopt);
    EXPECT_TRUE(log.contains("warning: summary: claude reported a failure"));
}

} // namespace
} // namespace tovrin
