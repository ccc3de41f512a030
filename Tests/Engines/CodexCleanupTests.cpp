#include "OrvelCore/Engines/CodexCleanup.hpp"

#include <gtest/gtest.h>

#include "EngineTestHost.hpp"
#include "Support/RetiringQueue.hpp"
#include "OrvelCore/Engines/CodexCleanupProcessor.hpp"
#include "OrvelCore/Engines/CodexFeatureSwitches.hpp"
#include "Support/LogCapture.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using Cleaned = std::optional<std::string>;

const std::string unavailable = "warning: Codex cleanup unavailable: codex CLI not found; inserting original text";
const std::string couldNotStart = "warning: Codex cleanup could not start; inserting original text";
const std::string timedOut = "warning: Codex cleanup timed out; inserting original text";
const std::string unusable = "warning: Codex cleanup failed or returned unusable text; inserting original text";

TEST(CodexCleanupCommand, the_prompt_schema_and_arguments_are_fixed) {
    EXPECT_EQ(CodexCleanup::prompt().size(), 449u);
    EXPECT_TRUE(CodexCleanup::prompt().starts_with("Edit the transcribed speech provided on stdin."));
    EXPECT_TRUE(CodexCleanup::prompt().ends_with("keep the original wording."));
    EXPECT_EQ(CodexCleanup::responseSchema().size(), 106u);

    std::vector<std::string> expected{"exec",
                                      "--ephemeral",
                                      "--ignore-user-config",
                                      "--ignore-rules",
                                      "--sandbox",
                                      "read-only",
                                      "--skip-git-repo-check",
                                      "-C",
                                      "/run/x",
                                      "--output-schema",
                                      "/run/x/response.schema.json",
                                      "-m",
                                      "gpt-5.6-luna",
                                      "-c",
                                      "model_reasoning_effort=\"low\""};
    for (const char* feature : {"shell_tool", "unified_exec", "apps", "browser_use", "computer_use", "plugins",
                                "multi_agent", "memories", "image_generation"}) {
        expected.push_back("-c");
        expected.push_back(std::string("features.") + feature + "=false");
    }
    expected.push_back("-c");
    expected.push_back("web_search=\"disabled\"");
    expected.emplace_back(CodexCleanup::prompt());
    const auto made = CodexCleanup::arguments("/run/x", "/run/x/response.schema.json", "gpt-5.6-luna");
    EXPECT_EQ(made, expected);
    EXPECT_EQ(made.size(), 36u);
    EXPECT_EQ(codexFeatureSwitches().size(), 20u);
}

TEST(CodexCleanupCommand, the_time_out_grows_with_the_words_up_to_forty_seconds) {
    std::string hundred;
    for (int word = 0; word < 100; ++word)
        hundred += "word ";
    std::string many;
    for (int word = 0; word < 280; ++word)
        many += "w\n";
    const std::pair<std::string, double> cases[] = {
        {"one", 12.1}, {hundred, 22.0}, {many, 40.0}, {many + many, 40.0}, {"  two\t words \n", 12.2}, {"", 12.0},
    };
    for (const auto& [text, seconds] : cases) {
        SCOPED_TRACE(text.substr(0, 20));
        EXPECT_NEAR(CodexCleanup::timeoutFor(text).count(), seconds, 1e-9);
    }
}

TEST(CodexCleanupCommand, an_answer_is_usable_when_trimmed_and_not_too_long) {
    const std::string ten(10, 'd');
    std::string accented(150, 'a'); // 200 characters in 250 bytes
    for (int index = 0; index < 50; ++index)
        accented += "\u00E9";
    const std::string hundredFifty(150, 'd');
    const auto answer = [](const std::string& text) { return writeJson(Json{{"text", text}}, JsonFormat::compact()); };
    struct Case {
        const char* name;
        std::string output;
        std::string dictated;
        Cleaned expected;
    };
    const Case cases[] = {
        {"200 characters for 10 dictated", answer(std::string(200, 'a')), ten, std::string(200, 'a')},
        {"201 refused", answer(std::string(201, 'a')), ten, std::nullopt},
        {"300 for 150 dictated", answer(std::string(300, 'a')), hundredFifty, std::string(300, 'a')},
        {"301 refused", answer(std::string(301, 'a')), hundredFifty, std::nullopt},
        {"trimmed", answer("  \nHello, world.\n\t"), ten, "Hello, world."},
        {"white space only", answer(" \n\t "), ten, std::nullopt},
        {"other members are ignored", R"({"text":"Ok.","note":1})", ten, "Ok."},
        {"not JSON", "Sure! Here it is: Ok.", ten, std::nullopt},
        {"no text", R"({"answer":"Ok."})", ten, std::nullopt},
        {"text not a string", R"({"text":["Ok."]})", ten, std::nullopt},
        {"characters, not bytes", answer(accented), ten, accented},
        {"one character too many", answer(accented + "a"), ten, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CodexCleanup::usableAnswer(c.output, c.dictated), c.expected);
    }
}

class CodexCleanupTest : public EngineTestHost {
protected:
    std::filesystem::path calls = folder / "codex.calls";

    // A stand-in `codex exec`: records its arguments, input, surroundings and schema file,
    // then runs `reply`.
    std::filesystem::path installCodex(const std::string& reply, const std::filesystem::path& place = {}) {
        const auto log = shellQuoted(calls.string());
        return writeToolScript(place.empty() ? home / ".local/bin/codex" : place,
                               "printf '%s\\n' \"$@\" > " + log +
                                   ".args\n"
                                   "cat > " +
                                   log +
                                   ".input\n"
                                   "{ pwd; echo \"$HOME\"; echo \"$CODEX_HOME\"; cat \"${11}\"; echo; } > " +
                                   log + ".where\n" + reply);
    }

    Cleaned clean(const std::string& text, std::optional<std::chrono::duration<double>> timeout = std::nullopt) {
        return await<Cleaned>(
            [&](auto done) { CodexCleanup::clean(host, text, "gpt-5.6-luna", std::nullopt, timeout, done); });
    }
};

TEST_F(CodexCleanupTest, a_good_answer_replaces_the_dictated_text) {
    LogCapture log;
    installCodex(R"(echo '{"text":"  So, the plan is ready.\n"}')");
    EXPECT_EQ(clean("so um the the plan is ready"), "So, the plan is ready.");
    EXPECT_TRUE(log.lines().empty());

    const auto arguments = linesOf(folder / "codex.calls.args");
    ASSERT_GE(arguments.size(), 11u);
    const std::filesystem::path runFolder = arguments[8];
    EXPECT_EQ(runFolder.parent_path(), scratch);
    EXPECT_TRUE(runFolder.filename().string().starts_with("orvel-codex-"));
    EXPECT_EQ(arguments[10], (runFolder / "response.schema.json").string());
    EXPECT_EQ(arguments[12], "gpt-5.6-luna");
    EXPECT_EQ(linesOf(folder / "codex.calls.input"), std::vector<std::string>{"so um the the plan is ready"});
    EXPECT_EQ(linesOf(folder / "codex.calls.where"),
              (std::vector<std::string>{runFolder.string(), runFolder.string(), (home / ".codex").string(),
                                        std::string(CodexCleanup::responseSchema())}));
    EXPECT_FALSE(std::filesystem::exists(runFolder));
}

TEST_F(CodexCleanupTest, blank_dictations_start_nothing) {
    LogCapture log;
    installCodex(R"(echo '{"text":"x"}')");
    EXPECT_EQ(clean(" \n\t \n"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder / "codex.calls.args"));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(CodexCleanupTest, without_codex_the_text_is_kept_with_a_warning) {
    if (std::filesystem::exists("/usr/local/bin/codex")) GTEST_SKIP() << "a real codex is installed in /usr/local/bin";
    LogCapture log;
    EXPECT_EQ(clean("hello there"), std::nullopt);
    EXPECT_EQ(log.lines(), std::vector<std::string>{unavailable});
}

TEST_F(CodexCleanupTest, a_folder_that_cannot_be_made_keeps_the_text) {
    LogCapture log;
    installCodex(R"(echo '{"text":"x"}')");
    host.scratchParent = folder / "missing";
    EXPECT_EQ(clean("hello there"), std::nullopt);
    EXPECT_EQ(log.lines(), std::vector<std::string>{couldNotStart});
}

TEST_F(CodexCleanupTest, refused_runs_keep_the_text) {
    struct Case {
        const char* name;
        std::string reply;
    };
    const Case cases[] = {
        {"a good answer with a failing status", R"(echo '{"text":"Hello there."}'; exit 1)"},
        {"more output than the limit", R"(head -c 300000 /dev/zero | tr '\0' ' '; echo '{"text":"Hello there."}')"},
        {"text around the object", R"(echo 'Here you go:'; echo '{"text":"Hello there."}')"},
        {"an empty answer", R"(echo '{"text":"   "}')"},
        {"an answer far longer than the dictation", R"(printf '{"text":"%0300d"}' 0)"},
        {"nothing at all", "exit 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        installCodex(c.reply);
        EXPECT_EQ(clean("hello there"), std::nullopt);
        EXPECT_EQ(log.lines(), std::vector<std::string>{unusable});
        EXPECT_TRUE(std::filesystem::is_empty(scratch));
    }
}

TEST_F(CodexCleanupTest, an_executable_that_cannot_start_keeps_the_text) {
    LogCapture log;
    std::ofstream(folder / "not-a-program") << "data";
    const auto cleaned = await<Cleaned>([&](auto done) {
        CodexCleanup::clean(host, "hello there", "m", folder / "not-a-program", std::nullopt, done);
    });
    EXPECT_EQ(cleaned, std::nullopt);
    EXPECT_EQ(log.lines(), std::vector<std::string>{unusable});
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

TEST_F(CodexCleanupTest, a_run_past_its_time_out_counts_as_timed_out_even_if_it_then_answers) {
    LogCapture log;
    const Rendezvous waiting(folder / "waiting.fifo");
    installCodex("trap 'echo \"{\\\"text\\\":\\\"Late answer.\\\"}\"; exit 0' TERM\necho > " + waiting.shellPath() +
                 "\nwhile :; do read -t 0.05 < /dev/zero || true; done");
    std::optional<Cleaned> got;
    CodexCleanup::clean(host, "hello there", "m", std::nullopt, std::nullopt, [&](Cleaned cleaned) { got = cleaned; });
    ASSERT_TRUE(waiting.reached(queue));
    queue.advanceBy(12199ms); // two words: 12.2 s
    queue.runPending();
    EXPECT_FALSE(got.has_value());
    queue.advanceBy(1ms);
    queue.runUntil([&] { return got.has_value(); });
    EXPECT_EQ(*got, std::nullopt);
    EXPECT_EQ(log.lines(), std::vector<std::string>{timedOut});
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

TEST_F(CodexCleanupTest, a_run_that_ignores_termination_is_killed_two_seconds_later) {
    LogCapture log;
    const Rendezvous waiting(folder / "waiting.fifo");
    installCodex("trap '' TERM\necho > " + waiting.shellPath() + "\nexec sleep 100");
    std::optional<Cleaned> got;
    CodexCleanup::clean(host, "hello", "m", std::nullopt, 5s, [&](Cleaned cleaned) { got = cleaned; });
    ASSERT_TRUE(waiting.reached(queue));
    queue.advanceBy(5s);
    queue.advanceBy(1999ms);
    queue.runPending();
    EXPECT_FALSE(got.has_value());
    queue.advanceBy(1ms);
    queue.runUntil([&] { return got.has_value(); });
    EXPECT_EQ(*got, std::nullopt);
    EXPECT_EQ(log.lines(), std::vector<std::string>{timedOut});
}

class CodexCleanupProcessorTest : public CodexCleanupTest {
protected:
    void SetUp() override {
        CodexCleanupTest::SetUp();
        store = std::make_unique<SettingsStore>(folder / "settings.json", [](const std::string&) {});
    }
    void setMode(CleanupSettings::Mode mode, std::string model = "gpt-5.6-luna") {
        Settings settings = store->current();
        settings.cleanup = {mode, std::move(model)};
        store->save(settings);
    }
    std::string process(const std::string& text) {
        CodexCleanupProcessor processor(*store, host);
        return await<std::string>([&](auto done) { processor.processText(text, done); });
    }
    std::unique_ptr<SettingsStore> store;
};

// The dictation service goes while a clean-up runs, then its queue: the tool is stopped and
// its end reaches neither.
TEST_F(CodexCleanupProcessorTest, a_clean_up_still_running_when_the_processor_goes_is_stopped_and_posts_nothing) {
    setMode(CleanupSettings::Mode::codex);
    const Rendezvous waiting(folder / "waiting.fifo");
    installCodex("echo > " + waiting.shellPath() + "\nexec sleep 100");
    RetiringQueue gone(queue);
    const EngineHost goneHost{gone, host.environment, host.home, host.scratchParent, nullptr};
    auto processor = std::make_unique<CodexCleanupProcessor>(*store, goneHost);
    WorkerRelease worker;
    processor->processText("hello there", [token = worker.token()](std::string) {});
    ASSERT_TRUE(waiting.reached(queue));

    processor.reset();
    gone.retire();
    ASSERT_TRUE(worker.waitForRelease()) << "the tool was stopped and its run let go";
    EXPECT_EQ(gone.postsAfterRetiring(), 0);
}

TEST_F(CodexCleanupProcessorTest, literal_mode_passes_the_text_through_without_codex) {
    installCodex(R"(echo '{"text":"Changed."}')");
    EXPECT_EQ(process("um hello"), "um hello");
    EXPECT_FALSE(std::filesystem::exists(folder / "codex.calls.args"));
}

TEST_F(CodexCleanupProcessorTest, codex_mode_cleans_with_the_model_of_the_settings_read_each_time) {
    installCodex(R"(echo '{"text":"Hello."}')");
    setMode(CleanupSettings::Mode::codex, "gpt-mini");
    EXPECT_EQ(process("um hello"), "Hello.");
    EXPECT_EQ(linesOf(folder / "codex.calls.args").at(12), "gpt-mini");
    setMode(CleanupSettings::Mode::literal);
    EXPECT_EQ(process("um hello"), "um hello");
}

// The latency log reads the transcriber's timings after the processors, cleaned or not.
TEST_F(CodexCleanupProcessorTest, a_processed_transcript_keeps_its_timings) {
    installCodex(R"(echo '{"text":"Hello."}')");
    CodexCleanupProcessor processor(*store, host);
    const Transcript dictated{.text = "um hello", .timings = TranscriberTimings{.audioSeconds = 5, .encoder = 0.2}};
    for (const auto mode : {CleanupSettings::Mode::codex, CleanupSettings::Mode::literal}) {
        setMode(mode);
        const auto processed = await<Result<Transcript>>([&](auto done) { processor.process(dictated, done); }).value();
        EXPECT_EQ(processed.text, mode == CleanupSettings::Mode::codex ? "Hello." : "um hello");
        EXPECT_EQ(processed.timings, dictated.timings);
    }
}

TEST_F(CodexCleanupProcessorTest, any_failure_delivers_the_text_as_dictated) {
    LogCapture log;
    installCodex("echo 'I cannot help with that.'; exit 1");
    setMode(CleanupSettings::Mode::codex);
    EXPECT_EQ(process("call Ana at nine"), "call Ana at nine");
    EXPECT_EQ(log.lines(), std::vector<std::string>{unusable});
}

TEST(CleanupSettingsSection, decodes_with_its_defaults_and_refuses_bad_values) {
    const std::pair<const char*, CleanupSettings> good[] = {
        {R"({})", {CleanupSettings::Mode::literal, "gpt-5.6-luna"}},
        {R"({"cleanup":{"mode":"codex"}})", {CleanupSettings::Mode::codex, "gpt-5.6-luna"}},
        {R"({"cleanup":{"model":"my-model"}})", {CleanupSettings::Mode::literal, "my-model"}},
        {R"({"cleanup":{"model":""}})", {CleanupSettings::Mode::literal, ""}},
        {R"({"cleanup":{"mode":null,"model":null}})", {CleanupSettings::Mode::literal, "gpt-5.6-luna"}},
        {R"({"cleanup":{"mode":"literal","extra":1}})", {CleanupSettings::Mode::literal, "gpt-5.6-luna"}},
    };
    for (const auto& [document, expected] : good) {
        SCOPED_TRACE(document);
        EXPECT_EQ(Settings::decode(document).cleanup, expected);
    }
    for (const char* document : {R"({"cleanup":{"mode":"Codex"}})", R"({"cleanup":{"mode":"fancy"}})",
                                 R"({"cleanup":{"mode":1}})", R"({"cleanup":{"model":5}})"}) {
        SCOPED_TRACE(document);
        EXPECT_THROW(Settings::decode(document), DecodingError);
    }
    EXPECT_EQ(CleanupSettings{}.toJson(), (Json{{"mode", "literal"}, {"model", "gpt-5.6-luna"}}));
}

} // namespace
} // namespace tovrin
