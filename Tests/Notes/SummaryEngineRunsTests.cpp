#include <gtest/gtest.h>

#include <thread>

#include "Notes/NotesEngineFixture.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Summary = SummaryEngine::Summary;
using Answer = SummaryEngine::Answer;

const std::string notes = "# Weekly sync\n## Overview <!-- summary -->\nWe agreed on the plan.";

class Summarize : public NotesEngineFixture {
protected:
    std::optional<Summary> summarize(std::vector<SummaryEngine> engines, std::optional<std::string> language = {},
                                     std::stop_token stop = {}) {
        SummaryEngine::SummarizeRequest request;
        request.input = "the transcript";
        request.engines = std::move(engines);
        request.prompt = "Write notes.";
        request.language = std::move(language);
        request.onError = [this](const IncludedAIError& error) { errors.push_back(error.code()); };
        return await<std::optional<Summary>>(
            [&](auto done) { SummaryEngine::summarize(services, std::move(request), std::move(stop), done); });
    }

    std::vector<std::string> errors;
};

TEST_F(Summarize, returnsNothingQuietlyWithoutEngines) {
    EXPECT_FALSE(summarize({}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Summarize, fallsBackToTheOtherAgent) {
    agent("claude", "echo never", false);
    agent("codex", "out=''; previous=''\nfor argument in \"$@\"; do [ \"$previous\" = -o ] && out=$argument; "
                   "previous=$argument; done\nprintf '%s' " +
                       shellQuoted(notes) + " > \"$out\"");
    const auto summary = summarize({SummaryEngine::claude, SummaryEngine::codex});
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->engine, SummaryEngine::codex);
    EXPECT_EQ(summary->title, "Weekly sync");
    EXPECT_EQ(summary->markdown, notes + "\n");
    EXPECT_TRUE(log.contains("summary: claude CLI is not signed in"));
    EXPECT_TRUE(log.contains("warning: summary: claude failed; trying the next engine"));
    EXPECT_TRUE(log.contains("summary: codex default model in 0 s"));
}

TEST_F(Summarize, endsAtAHostedAIFailure) {
    hostedReplies = {{.error = IncludedAIError("usage_limit", "Your included AI limit has been reached.")}};
    agent("claude", "echo never");
    EXPECT_FALSE(summarize({SummaryEngine::included, SummaryEngine::claude}));
    EXPECT_EQ(account.error(), "Your included AI limit has been reached.");
    EXPECT_EQ(errors, std::vector<std::string>{"usage_limit"});
    EXPECT_TRUE(log.contains("warning: summary: included AI unavailable (usage_limit); no automatic retry or "
                             "personal-account fallback"));
    EXPECT_TRUE(log.contains("warning: summary: included request failed; not retrying automatically"));
    EXPECT_FALSE(std::filesystem::exists(folder / "claude.args"));
}

TEST_F(Summarize, writesTheHostedAIsNotesWithTheOutputLanguage) {
    hostedReplies = {{.pieces = {"# We", "# Weekly"}, .text = notes}};
    const auto summary = summarize({SummaryEngine::included}, "ES-mx");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->model, "tovrin-model");
    ASSERT_EQ(hostedRequests.size(), 1u);
    EXPECT_EQ(hostedRequests[0].kind, "summary");
    EXPECT_EQ(hostedRequests[0].input, "the transcript");
    EXPECT_EQ(hostedRequests[0].prompt, "Write notes." + SummaryEngine::outputLanguageLine("Spanish"));
    EXPECT_TRUE(log.contains("summary: included tovrin-model in 0 s"));
    summarize({SummaryEngine::included}, "pt-BR");
    EXPECT_EQ(hostedRequests.back().prompt, "Write notes.");
}

TEST_F(Summarize, countsATooShortAnswerAsAFailedEngine) {
    hostedReplies = {{.text = "too short"}};
    EXPECT_FALSE(summarize({SummaryEngine::included}));
    EXPECT_TRUE(log.contains("warning: summary: included failed; trying the next engine"));
}

TEST_F(Summarize, tellsNothingOfACancellation) {
    std::stop_source stop;
    stop.request_stop();
    agent("claude", "echo never");
    EXPECT_FALSE(summarize({SummaryEngine::claude}, std::nullopt, stop.get_token()));
    EXPECT_FALSE(std::filesystem::exists(folder / "claude.args"));
}

class ReadinessCache : public NotesEngineFixture {
protected:
    std::optional<std::filesystem::path> ready(SummaryEngine engine) {
        return await<std::optional<std::filesystem::path>>([&](auto done) {
            readiness.ready(engine, [done](std::optional<std::filesystem::path> path) {
                done(Result<std::optional<std::filesystem::path>>::success(path));
            });
        });
    }
};

TEST_F(ReadinessCache, sharesOneProbeBetweenConcurrentCallers) {
    agent("codex", "");
    int answers = 0;
    for (int caller = 0; caller < 2; ++caller)
        readiness.ready(SummaryEngine::codex,
                        [&](std::optional<std::filesystem::path> path) { answers += path ? 1 : 0; });
    queue.runUntil([&] { return answers == 2; });
    EXPECT_EQ(probes, 1);
}

TEST_F(ReadinessCache, keepsAnAnswerForTenMinutes) {
    EXPECT_FALSE(ready(SummaryEngine::claude));
    EXPECT_EQ(probes, 1);
    queue.advanceBy(599s);
    EXPECT_FALSE(ready(SummaryEngine::claude));
    EXPECT_EQ(probes, 1);
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "summary: claude CLI not found"), 1);
    queue.advanceBy(1s);
    ready(SummaryEngine::claude);
    EXPECT_EQ(probes, 2);
}

TEST_F(ReadinessCache, countsAnUnknownSignInAsReadyOnlyForCodex) {
    agent("codex", "");
    agent("claude", "");
    accounts["codex"] = EngineStatus::Account::unknown;
    accounts["claude"] = EngineStatus::Account::unknown;
    EXPECT_EQ(ready(SummaryEngine::codex), installed["codex"]);
    EXPECT_FALSE(ready(SummaryEngine::claude));
    EXPECT_TRUE(log.contains("summary: claude CLI is not signed in"));
}

TEST_F(ReadinessCache, checksTheAgentsAgainEvenWithFreshAnswers) {
    agent("claude", "");
    ready(SummaryEngine::claude);
    bool checked = false;
    readiness.checkReadiness({SummaryEngine::included, SummaryEngine::claude}, [&] { checked = true; });
    queue.runUntil([&] { return checked; });
    EXPECT_EQ(probes, 2);
}

class FinalPass : public NotesEngineFixture {
protected:
    std::optional<Summary> finalPass(std::vector<SummaryEngine> engines, std::optional<std::string> language = {},
                                     std::vector<VideoVisualContext::Frame> frames = {}, std::stop_token stop = {}) {
        SummaryEngine::FinalPassRequest request;
        request.sourceText = source;
        request.frames = std::move(frames);
        request.engines = std::move(engines);
        request.prompt = "Notes [m:ss].";
        request.language = std::move(language);
        request.onStart = [this](int passes) {
            started.push_back(passes);
            if (startFails) throw std::runtime_error("the record could not be saved");
        };
        request.onError = [this](const IncludedAIError& error) { errors.push_back({error.code(), error.message()}); };
        request.onText = [this](const std::string& text) { texts.push_back(text); };
        return await<std::optional<Summary>>(
            [&](auto done) { SummaryEngine::finalPass(services, std::move(request), std::move(stop), done); });
    }

    std::string source =
        "RECORDED BY: Ana\n\n# Sync\n\n**[0:05]** **Ana:** We ship on Friday.\n\n**[1:10]** **Bo:** Fine.\n";
    std::vector<int> started;
    bool startFails = false;
    std::vector<std::pair<std::string, std::string>> errors;
    std::vector<std::string> texts;
};

TEST_F(FinalPass, writesCitedNotesThroughTheHostedAI) {
    hostedReplies = {{.pieces = {"# Sync\n- We ship [src_0001", "# Sync\n- We ship [src_0001] <!-- owner: Ana"},
                      .text = "# Sync\n## Notes <!-- notes -->\n- We ship on Friday [src_0001]"}};
    const auto summary = finalPass({SummaryEngine::included}, "es-ES");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->markdown, "# Sync\n## Notas <!-- notes -->\n- We ship on Friday [0:05]\n");
    EXPECT_EQ(started, std::vector<int>{0});
    EXPECT_EQ(texts, (std::vector<std::string>{"# Sync\n- We ship ", "# Sync\n- We ship [0:05] ", summary->markdown}));
    ASSERT_EQ(hostedRequests.size(), 1u);
    EXPECT_EQ(hostedRequests[0].kind, "final-summary");
    EXPECT_TRUE(hostedRequests[0].prompt.starts_with("Notes [src_0001]." + std::string(SummaryEngine::finalPassBlock) +
                                                     SummaryEngine::finalOutputLanguageLine("Spanish") +
                                                     "\n\nCITATION PROTOCOL:"));
    EXPECT_NE(hostedRequests[0].input.find("**[src_0001]** **Ana:** We ship on Friday."), std::string::npos);
    EXPECT_TRUE(log.contains("final review: 0 evidence passes, one synthesis; " + std::to_string(source.size()) +
                             " source bytes"));
}

TEST_F(FinalPass, appendsTheLanguageLineAndTheScreenText) {
    hostedReplies = {{.text = "# Sync\n- The plan was on screen [src_0003]"}};
    ASSERT_TRUE(finalPass({SummaryEngine::included}, "en-GB", {{30, {"Quarterly plan"}}}));
    EXPECT_NE(hostedRequests[0].prompt.find(SummaryEngine::finalOutputLanguageLine("English")), std::string::npos);
    EXPECT_NE(hostedRequests[0].input.find("[src_0003] SCREEN TEXT (not speech):\nQuarterly plan"), std::string::npos);
    hostedReplies = {{.text = "# Sync\n- fine [src_0001]"}};
    finalPass({SummaryEngine::included}, "fr");
    EXPECT_EQ(hostedRequests[1].prompt.find("OUTPUT LANGUAGE"), std::string::npos);
}

TEST_F(FinalPass, doesNothingWithoutAnEngine) {
    EXPECT_FALSE(finalPass({}));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(started.empty());
}

TEST_F(FinalPass, stopsAtTheDailyLimitBeforeSendingAnything) {
    IncludedAIUsage usage;
    usage.daily = {10, 10, iso8601String(queue.now() + std::chrono::hours(2))};
    account.setUsage(usage);
    EXPECT_FALSE(finalPass({SummaryEngine::included}));
    EXPECT_TRUE(hostedRequests.empty());
    EXPECT_EQ(errors, (std::vector<std::pair<std::string, std::string>>{
                          {"usage_limit",
                           "Your included AI limit has been reached. Recording and transcription still work."}}));
    EXPECT_TRUE(log.contains("warning: final review: usage_limit; saved/provisional notes retained"));
}

TEST_F(FinalPass, passesOnTheHostedAIsOwnErrorOnce) {
    hostedReplies = {{.error = IncludedAIError("unavailable", "Tovrin AI is unavailable. Try again later.")}};
    EXPECT_FALSE(finalPass({SummaryEngine::included}));
    EXPECT_EQ(errors, (std::vector<std::pair<std::string, std::string>>{
                          {"unavailable", "Tovrin AI is unavailable. Try again later."}}));
    EXPECT_EQ(account.error(), "Tovrin AI is unavailable. Try again later.");
    EXPECT_TRUE(log.contains("warning: summary: included AI unavailable (unavailable); no automatic retry or "
                             "personal-account fallback"));
    EXPECT_TRUE(log.contains("warning: final review: final_request_failed; saved/provisional notes retained"));
}

// The agent's own reason reaches the notes, not the review's limits.
TEST_F(FinalPass, reportsWhyAnAgentIsNotReady) {
    struct Case {
        const char* name;
        SummaryEngine engine;
        bool installedSignedOut;
        std::pair<std::string, std::string> error;
    };
    const Case cases[] = {
        {"codex missing", SummaryEngine::codex, false,
         {"engine_not_found", "Codex isn’t installed on this computer. Install it, or choose another engine for the "
                              "summary in Settings › Recording, then choose Regenerate Notes."}},
        {"claude signed out", SummaryEngine::claude, true,
         {"engine_signed_out",
          "Claude Code is signed out. Sign in to it in Settings › Recording, then choose Regenerate Notes."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        if (c.installedSignedOut) agent(std::string(c.engine.rawValue()), "exit 0\n", false);
        EXPECT_FALSE(finalPass({c.engine}));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.error);
        EXPECT_TRUE(log.contains("warning: final review: " + c.error.first + "; saved/provisional notes retained"));
    }
}

TEST_F(FinalPass, refusesAnAnswerTooShortForNotes) {
    hostedReplies = {{.text = "# T [src_0001]"}};
    EXPECT_FALSE(finalPass({SummaryEngine::included}));
    EXPECT_EQ(errors.at(0).first, "invalid_final_summary");
}

TEST_F(FinalPass, endsWhenTheStartCallbackFails) {
    startFails = true;
    EXPECT_FALSE(finalPass({SummaryEngine::included}));
    EXPECT_EQ(errors.at(0).first, "final_review_failed");
    EXPECT_TRUE(hostedRequests.empty());
}

TEST_F(FinalPass, endsQuietlyWhenCancelled) {
    hostedReplies = {{.hangs = true}};
    std::stop_source stop;
    std::optional<Result<std::optional<Summary>>> outcome;
    SummaryEngine::FinalPassRequest request;
    request.sourceText = source;
    request.engines = {SummaryEngine::claude};
    agent("claude", "exec sleep 1000");
    request.onError = [this](const IncludedAIError& error) { errors.push_back({error.code(), error.message()}); };
    SummaryEngine::finalPass(services, std::move(request), stop.get_token(),
                             [&](auto result) { outcome = std::move(result); });
    for (int turn = 0; turn < 1000 && !std::filesystem::exists(folder / "claude.args"); ++turn) {
        queue.runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the agent runs in real time
    }
    ASSERT_TRUE(std::filesystem::exists(folder / "claude.args"));
    stop.request_stop();
    queue.runUntil([&] { return outcome.has_value(); });
    EXPECT_FALSE(outcome->value());
    // The agent noticed the stop first: its failure is logged like any other, reported to onError.
    EXPECT_TRUE(log.contains("warning: final review: final_request_failed; saved/provisional notes retained"));
}

class AskAndReview : public NotesEngineFixture {
protected:
    std::optional<Answer> ask(std::vector<SummaryEngine> engines, std::stop_token stop = {}) {
        return await<std::optional<Answer>>([&](auto done) {
            SummaryEngine::ask(services, "What ships?", "[R1] Sync · Monday\n...", std::move(engines), {}, "medium",
                               std::move(stop), done);
        });
    }
};

TEST_F(AskAndReview, asksTheNextAgentWhenOneIsMissingOrBlank) {
    agent("codex", "out=''; previous=''\nfor argument in \"$@\"; do [ \"$previous\" = -o ] && out=$argument; "
                   "previous=$argument; done\ncat > " +
                       shellQuoted((folder / "stdin").string()) +
                       "\nprintf '  It ships Friday [R1 0:05].\\n' > \"$out\"");
    const auto answer = ask({SummaryEngine::claude, SummaryEngine::codex});
    EXPECT_EQ(answer, (Answer{"It ships Friday [R1 0:05].", SummaryEngine::codex, std::nullopt}));
    std::ifstream input(folder / "stdin");
    std::stringstream sent;
    sent << input.rdbuf();
    EXPECT_EQ(sent.str(), "[R1] Sync · Monday\n...\n\nQUESTION: What ships?\n");
    EXPECT_EQ(argumentsOf("codex").back(), SummaryEngine::askPrompt);

    agent("claude", "cat > /dev/null\nprintf ' \\n\\n '");
    EXPECT_EQ(ask({SummaryEngine::claude, SummaryEngine::codex})->engine, SummaryEngine::codex);
}

// An answer past the notes' bound ends the turns as too long, from the agent's output, the
// file codex writes or the hosted AI alike; one at the bound is an answer.
TEST_F(AskAndReview, anAnswerPastTheNotesBoundIsTooLongWhicheverEngineWroteIt) {
    const std::string bound = std::to_string(RecordingLibrary::largestNotes);
    const std::string past = std::to_string(RecordingLibrary::largestNotes + 1);
    const std::string codexWrites = "out=''; previous=''\nfor argument in \"$@\"; do [ \"$previous\" = -o ] && "
                                    "out=$argument; previous=$argument; done\ncat > /dev/null\n"
                                    "head -c " + past + " /dev/zero | tr '\\0' a > \"$out\"";
    struct Case {
        const char* name;
        SummaryEngine engine;
        std::string script;
        bool tooLong;
    };
    const Case cases[] = {
        {"claude at the bound", SummaryEngine::claude, "cat > /dev/null\nhead -c " + bound + " /dev/zero | tr '\\0' a", false},
        {"claude past the bound", SummaryEngine::claude, "cat > /dev/null\nyes 'It ships Friday.' | head -c 62914560", true},
        {"codex's file past the bound", SummaryEngine::codex, codexWrites, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agent(std::string(c.engine.rawValue()), c.script);
        const auto answer = ask({c.engine});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->tooLong, c.tooLong);
        EXPECT_EQ(answer->engine, c.engine);
        if (c.tooLong) EXPECT_TRUE(answer->text.empty());
        else EXPECT_EQ(answer->text.size(), RecordingLibrary::largestNotes);
    }
    hostedReplies = {{.text = std::string(RecordingLibrary::largestNotes + 1, 'a')}};
    EXPECT_TRUE(ask({SummaryEngine::included})->tooLong) << "the hosted AI's answer";
}

TEST_F(AskAndReview, movesOnAfterAHostedAIFailure) {
    hostedReplies = {{.error = IncludedAIError("usage_limit", "Your included AI limit has been reached.")}};
    EXPECT_FALSE(ask({SummaryEngine::included}));
    EXPECT_EQ(account.error(), "Your included AI limit has been reached.");
    EXPECT_TRUE(log.contains("warning: summary: included AI unavailable (usage_limit); no automatic retry or "
                             "personal-account fallback"));
    EXPECT_EQ(hostedRequests.at(0).kind, "ask");
}

TEST_F(AskAndReview, staysQuietWhenCancelledDuringTheHostedRequest) {
    hostedReplies = {{.hangs = true}};
    std::stop_source stop;
    std::optional<std::optional<Answer>> answer;
    SummaryEngine::review(services, "input", "prompt", {SummaryEngine::included}, {}, "", stop.get_token(),
                          [&](Result<std::optional<Answer>> result) { answer = result.value(); });
    queue.runPending();
    stop.request_stop();
    ASSERT_TRUE(pendingHosted);
    pendingHosted(Result<IncludedAIClient::Reply>::failure(std::make_exception_ptr(CancellationError())));
    queue.runUntil([&] { return answer.has_value(); });
    EXPECT_FALSE(*answer);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(hostedRequests.at(0).kind, "review");
}

} // namespace
} // namespace tovrin
