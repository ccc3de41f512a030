#include "OrvelCore/Notes/SummaryEngine.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Notes/SummaryStream.hpp"

namespace tovrin {
namespace {

using Engines = std::vector<SummaryEngine>;

TEST(SummaryEngine, readsRawValuesExactly) {
    EXPECT_EQ(SummaryEngine::fromRawValue("codex"), std::optional<SummaryEngine>(SummaryEngine::codex));
    EXPECT_FALSE(SummaryEngine::fromRawValue("Codex"));
    EXPECT_FALSE(SummaryEngine::fromRawValue(" claude"));
    EXPECT_EQ(SummaryEngine(SummaryEngine::included).rawValue(), "included");
}

TEST(SummaryEngine, ordersTheEnginesOfASetting) {
    EXPECT_EQ(SummaryEngine::order("off"), Engines{});
    EXPECT_EQ(SummaryEngine::order("Claude"), Engines{SummaryEngine::included});
    EXPECT_EQ(SummaryEngine::order("claude"), (Engines{SummaryEngine::claude, SummaryEngine::codex}));
    EXPECT_EQ(SummaryEngine::order("codex"), (Engines{SummaryEngine::codex, SummaryEngine::claude}));
    EXPECT_EQ(SummaryEngine::order(""), Engines{SummaryEngine::included});
}

TEST(SummaryEngine, plansModelsAndEffortFromTheSettings) {
    RecordingSettings settings;
    settings.summary = "off";
    settings.claudeModel = "";
    settings.codexEffort = "high";
    const auto automatic = SummaryEngine::plan(settings, true);
    EXPECT_EQ(automatic.engines, Engines{SummaryEngine::included});
    EXPECT_EQ(automatic.models.at(SummaryEngine::claude), "sonnet");
    EXPECT_FALSE(automatic.models.contains(SummaryEngine::codex));
    EXPECT_EQ(automatic.effort, "high");
    EXPECT_TRUE(SummaryEngine::plan(settings, false).engines.empty());

    settings.summary = "codex";
    settings.codexModel = "gpt-5";
    settings.claudeModel = "opus";
    const auto agents = SummaryEngine::plan(settings, false);
    EXPECT_EQ(agents.engines, (Engines{SummaryEngine::codex, SummaryEngine::claude}));
    EXPECT_EQ(agents.models.at(SummaryEngine::codex), "gpt-5");
    EXPECT_EQ(agents.models.at(SummaryEngine::claude), "opus");
    EXPECT_FALSE(agents.models.contains(SummaryEngine::included));
}

TEST(SummaryEngineSummary, buildsNotesFromAnEnginesOutput) {
    const auto fenced = SummaryEngine::summary("```markdown\n# Weekly sync\n## Tasks\n- Send it (N/A)\n```\n",
                                               SummaryEngine::claude, "sonnet", std::nullopt);
    ASSERT_TRUE(fenced);
    EXPECT_EQ(fenced->title, "Weekly sync");
    EXPECT_EQ(fenced->markdown, "# Weekly sync\n## Tasks\n- Send it \n");
    EXPECT_EQ(fenced->engine, SummaryEngine::claude);
    EXPECT_EQ(fenced->model, "sonnet");

    EXPECT_FALSE(SummaryEngine::summary("  1234567890123456789  ", SummaryEngine::codex, std::nullopt, std::nullopt));
    EXPECT_TRUE(SummaryEngine::summary("12345678901234567890", SummaryEngine::codex, std::nullopt, std::nullopt));

    const auto longTitle =
        SummaryEngine::summary("# " + std::string(100, 'T') + "\nbody", SummaryEngine::included, std::nullopt, "es");
    ASSERT_TRUE(longTitle);
    EXPECT_EQ(longTitle->title, std::string(80, 'T'));

    const auto spanish =
        SummaryEngine::summary("Notes without a title line\n## Tasks <!-- tasks -->\nNinguna. [1:00,2:00]",
                               SummaryEngine::included, std::nullopt, "es-ES");
    ASSERT_TRUE(spanish);
    EXPECT_EQ(spanish->title, "");
    EXPECT_EQ(spanish->markdown,
              "Notes without a title line\n## Próximos pasos <!-- tasks -->\nNinguna. [1:00], [2:00]\n");
}

TEST(SummaryStream, readsClaudeEvents) {
    SummaryStream stream{.engine = SummaryEngine::claude};
    EXPECT_FALSE(stream.feed("{\"type\":\"system\",\"model\":\"claude-sonnet\"}\n"));
    EXPECT_TRUE(stream.understood);
    EXPECT_EQ(stream.model, "claude-sonnet");
    const std::string delta = "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{"
                              "\"type\":\"text_delta\",\"text\":\"Hel\"}}}\n"
                              "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{"
                              "\"type\":\"text_delta\",\"text\":\"lo\"}}}\n";
    EXPECT_TRUE(stream.feed(delta.substr(0, 40)) || stream.feed(delta.substr(40)));
    EXPECT_EQ(stream.text, "Hello");
    EXPECT_FALSE(
        stream.feed("{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"tool_use\",\"name\":\"x\"}]}}\n"));
    EXPECT_EQ(stream.text, "Hello");
    EXPECT_TRUE(stream.feed("{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"A\"},"
                            "{\"type\":\"tool_use\"},{\"type\":\"text\",\"text\":\"B\"}]}}\n"));
    EXPECT_EQ(stream.text, "AB");
    stream.feed("{\"type\":\"result\",\"subtype\":\"success\"}");
    EXPECT_FALSE(stream.final);
    stream.finish();
    EXPECT_EQ(stream.final, "AB");
    EXPECT_FALSE(stream.failed);
}

TEST(SummaryStream, readsClaudeResults) {
    struct Case {
        const char* line;
        bool failed;
        std::optional<std::string> final;
    };
    const Case cases[] = {
        {R"({"type":"result","is_error":true,"subtype":"success","result":"x"})", true, std::nullopt},
        {R"({"type":"result","subtype":"error_max_turns","result":"x"})", true, std::nullopt},
        {R"({"type":"result","subtype":"success","result":"Final notes"})", false, "Final notes"},
        {R"({"type":"result"})", false, "so far"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SummaryStream stream{.engine = SummaryEngine::claude, .text = "so far"};
        stream.line(c.line);
        EXPECT_EQ(stream.failed, c.failed);
        EXPECT_EQ(stream.final, c.final);
        EXPECT_TRUE(stream.understood);
    }
}

TEST(SummaryStream, readsCodexEvents) {
    SummaryStream stream{.engine = SummaryEngine::codex};
    const std::string events = "{\"type\":\"thread.started\"}\n"
                               "{\"type\":\"item.completed\",\"item\":{\"type\":\"reasoning\",\"text\":\"thinking\"}}\n"
                               "{\"type\":\"item.updated\",\"item\":{\"type\":\"agent_message\",\"text\":\"Draft\"}}\n"
                               "{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"\"}}\n"
                               "{\"type\":\"turn.completed\"}\n";
    EXPECT_TRUE(stream.feed(events));
    EXPECT_EQ(stream.text, "Draft");
    EXPECT_EQ(stream.final, "Draft");
    EXPECT_TRUE(stream.understood);
    stream.feed("{\"type\":\"turn.failed\"}\n");
    EXPECT_TRUE(stream.failed);
}

TEST(SummaryStream, ignoresWhatIsNotAnEvent) {
    SummaryStream stream{.engine = SummaryEngine::claude};
    for (const char* line : {"plain text", "[1,2]", "{\"kind\":\"x\"}", "{\"type\":\"unknown\"}", "{\"type\":3}"})
        EXPECT_FALSE(stream.line(line)) << line;
    EXPECT_FALSE(stream.understood);
    SummaryStream included{.engine = SummaryEngine::included};
    included.line("{\"type\":\"system\",\"model\":\"m\"}");
    EXPECT_FALSE(included.understood);
}

TEST(SummaryStream, failsARunawayLineInsteadOfKeepingIt) {
    SummaryStream stream{.engine = SummaryEngine::codex};
    const std::string piece(1024 * 1024, 'x');
    for (std::size_t index = 0; index <= SummaryStream::pendingLimit / piece.size(); ++index)
        stream.feed(piece);
    EXPECT_TRUE(stream.failed);
    EXPECT_TRUE(stream.pending.empty());
    EXPECT_FALSE(stream.feed("\n{\"type\":\"turn.started\"}\n"));
    EXPECT_FALSE(stream.understood);
}

TEST(SummaryStreamCleanMarkdown, tidiesAnUnfinishedEnd) {
    struct Case {
        const char* name;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"blank lines and a half reference", "\n\n## Notes\n- Item [1", "## Notes\n- Item"},
        {"list number", "- a\n12.", "- a\n"},
        {"heading mark", "- a\n##", "- a\n"},
        {"lone bullet", "- a\n  •  ", "- a\n"},
        {"backticks", "- a\n``", "- a\n"},
        {"only a fence", "```", ""},
        {"fence with language", "```markdown\n# T\n- a\n```\ntrailing", "# T\n- a"},
        {"fence at the end", "```\n# T\n- a```", "# T\n- a"},
        {"ends with a line feed", "- a [1\n", "- a [1\n"},
        {"closed bracket", "- a [1:00] b", "- a [1:00] b"},
        {"plain", "Hello", "Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SummaryStream::cleanMarkdown(c.input), c.expected);
    }
}

} // namespace
} // namespace tovrin
