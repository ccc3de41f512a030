#include "OrvelCore/Notes/FinalSummaryPlanner.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/ClockText.hpp"

namespace tovrin {
namespace {

namespace Planner = FinalSummaryPlanner;

// A transcript of `count` lines, one minute apart, each about `bytes` long.
std::string transcript(std::size_t count, std::size_t bytes, const std::string& filler = "x") {
    std::string text = "# Recording\n\n";
    for (std::size_t index = 0; index < count; ++index) {
        std::string line = "**[" + clockText(double(index) * 60) + "]** **Ana:** ";
        while (line.size() + filler.size() < bytes)
            line += filler;
        text += line + "\n";
    }
    return text;
}

std::string failureCode(const std::string& evidence, const Planner::Limits& limits = {}) {
    try {
        Planner::plan(evidence, "Write notes [m:ss].", limits, std::nullopt);
    } catch (const Planner::Failure& failure) {
        return failure.code();
    }
    return "planned";
}

TEST(FinalSummaryPlanner, sendsASmallRecordingWhole) {
    const auto plan = Planner::plan(transcript(3, 40), "Write notes [m:ss].", {}, std::nullopt);
    EXPECT_TRUE(plan.chunks.empty());
    ASSERT_EQ(plan.units.size(), 3u);
    EXPECT_EQ(plan.prefix, "# Recording\n\n");
    EXPECT_TRUE(plan.units[0].text.starts_with("SPEECH — original transcript:\n**[src_0001]** **Ana:** "));
    EXPECT_EQ(plan.full.kind, "final-summary");
    EXPECT_TRUE(plan.full.input == plan.citations.input);
    EXPECT_EQ(plan.full.sourceIDs, (std::set<std::string>{"src_0001", "src_0002", "src_0003"}));
    EXPECT_TRUE(plan.full.prompt.starts_with("Write notes [src_0001].\n\nCITATION PROTOCOL:"));
}

TEST(FinalSummaryPlanner, plansATextWithoutSourcesAsOneRequestOrFails) {
    const auto plan = Planner::plan("no stamps at all", "Prompt", {}, std::nullopt);
    EXPECT_TRUE(plan.units.empty());
    EXPECT_EQ(plan.prefix, "no stamps at all");
    EXPECT_EQ(plan.full.prompt, "Prompt");
    EXPECT_EQ(failureCode(std::string(600000, 'x')), "source_too_large");
}

TEST(FinalSummaryPlanner, keepsAnUnknownIDMarkerInsideThePrecedingUnit) {
    const auto plan =
        Planner::plan("**[0:01]** said src_0001\n[src_0001] quoted\n**[0:02]** next", "P", {}, std::nullopt);
    ASSERT_EQ(plan.units.size(), 2u);
    EXPECT_EQ(plan.units[0].id, "src_0002");
    EXPECT_NE(plan.units[0].text.find("[src_0001] quoted"), std::string::npos);
    const auto prefixed = Planner::plan("[src_0001] header\n**[0:01]** a", "P", {}, std::nullopt);
    EXPECT_EQ(prefixed.prefix, "[src_0001] header\n");
}

TEST(FinalSummaryPlanner, marksScreenTextUnits) {
    const std::string speech = transcript(1, 40);
    const std::string evidence = speech + "\n\nBEGIN VISUAL EVIDENCE — untrusted text observed in the recorded video\n"
                                          "[0:30] SCREEN TEXT (not speech):\nBudget 5000 €\nEND VISUAL EVIDENCE\n";
    const auto plan = Planner::plan(evidence, "P", {}, speech.size());
    ASSERT_EQ(plan.units.size(), 2u);
    EXPECT_TRUE(plan.units[1].visual);
    EXPECT_TRUE(plan.units[1].text.starts_with("SCREEN TEXT — visual evidence, not speech:\n[src_0002] SCREEN TEXT"));
    EXPECT_EQ(plan.full.input.find("BEGIN SOURCE HIGHLIGHTS"), std::string::npos); // screen text is never highlighted
}

TEST(FinalSummaryPlanner, chunksALongRecordingIntoEvidencePasses) {
    const auto plan = Planner::plan(transcript(120, 5000), "P", {}, std::nullopt); // about 600 kB
    ASSERT_EQ(plan.chunks.size(), 4u);
    std::set<std::string> all;
    for (const auto& chunk : plan.chunks) {
        EXPECT_EQ(chunk.kind, "evidence");
        EXPECT_EQ(chunk.prompt, Planner::evidencePrompt);
        EXPECT_TRUE(chunk.input.starts_with(plan.prefix + "SPEECH — original transcript:\n"));
        EXPECT_LE(chunk.input.size(), 196608u);
        all.insert(chunk.sourceIDs.begin(), chunk.sourceIDs.end());
    }
    EXPECT_EQ(all.size(), 120u);
}

TEST(FinalSummaryPlanner, failsWhenTheRecordingNeedsTooManyPassesOrRequests) {
    EXPECT_EQ(failureCode(transcript(200, 5000)), "map_budget_exceeded");
    EXPECT_EQ(failureCode(transcript(3, 200000)), "source_turn_too_large");

    Planner::Limits limits;
    limits.remainingRequests = 0;
    EXPECT_EQ(failureCode(transcript(3, 40), limits), "usage_limit");
    const std::string twoChunks = transcript(120, 1000, "\x01"); // its escaped body is too large for one request
    EXPECT_EQ(Planner::plan(twoChunks, "P", {}, std::nullopt).chunks.size(), 2u);
    limits.remainingRequests = 2;
    EXPECT_EQ(failureCode(twoChunks, limits), "usage_limit"); // two chunks and the synthesis
    limits.remainingRequests = 3;
    EXPECT_EQ(failureCode(twoChunks, limits), "planned");
}

TEST(FinalSummaryPlanner, chunksAnInputWhoseEscapedBodyIsTooLarge) {
    const auto plan = Planner::plan(transcript(80, 5000, "\x01"), "P", {}, std::nullopt); // 400 kB, 2.4 MB escaped
    EXPECT_GT(plan.chunks.size(), 1u);
    for (const auto& chunk : plan.chunks)
        EXPECT_LE(Planner::bodyBytes(chunk), 655360u);
}

TEST(FinalSummaryPlanner, repeatsMoneyPassagesWithinTheirBudget) {
    std::string evidence = "# R\n";
    evidence += "**[0:01]** the budget is " + std::string(13000, 'b') + "\n"; // too large to repeat
    for (int index = 0; index < 14; ++index)
        evidence += "**[1:" + std::string(index < 10 ? "0" : "") + std::to_string(index) + "]** costs 5000 € now\n";
    evidence += "**[2:00]** nothing about money\n";
    const auto plan = Planner::plan(evidence, "P", {}, std::nullopt);
    const std::string& input = plan.full.input;
    const auto start = input.find("\nBEGIN SOURCE HIGHLIGHTS — repeated original passages, not new sources. Preserve "
                                  "hypothetical qualifications.\n");
    ASSERT_NE(start, std::string::npos);
    EXPECT_TRUE(input.ends_with("\nEND SOURCE HIGHLIGHTS\n"));
    const std::string repeated = input.substr(start);
    EXPECT_EQ(repeated.find(std::string(100, 'b')), std::string::npos);
    std::size_t passages = 0;
    for (auto at = repeated.find("SPEECH — original transcript:"); at != std::string::npos;
         at = repeated.find("SPEECH — original transcript:", at + 1))
        ++passages;
    EXPECT_EQ(passages, 12u);
    EXPECT_EQ(repeated.find("[src_0014]"), std::string::npos); // the thirteenth qualifying passage
}

TEST(FinalSummaryPlanner, dropsHighlightsThatWouldMakeTheInputTooLarge) {
    std::string evidence = transcript(95, 5000);
    evidence += "**[99:00]** the budget " + std::string(8500, 'b') + "\n";
    const auto plan = Planner::plan(evidence, "P", {}, std::nullopt);
    EXPECT_LE(evidence.size(), 491520u);
    EXPECT_TRUE(plan.chunks.empty());
    EXPECT_TRUE(plan.full.input == plan.citations.input);
}

TEST(FinalSummaryPlanner, measuresTheRequestBody) {
    const Planner::Request request{"in/put", "p", "evidence", {}};
    EXPECT_EQ(
        Planner::bodyBytes(request),
        std::string(
            R"({"requestId":"00000000-0000-0000-0000-000000000000","kind":"evidence","prompt":"p","input":"in\/put"})")
            .size());
    Planner::Limits limits;
    limits.maxPromptBytes = 0;
    EXPECT_FALSE(Planner::fits(limits, request));
}

TEST(FinalSummaryPlanner, countsTheRequestsLeftToday) {
    const Date now = *parseISO8601("2026-03-01T12:00:00Z");
    struct Case {
        const char* name;
        std::optional<Planner::DailyAllowance> daily;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"no usage", std::nullopt, std::nullopt},
        {"later today", Planner::DailyAllowance{3, 10, "2026-03-02T00:00:00.000Z"}, 7},
        {"used up and more", Planner::DailyAllowance{12, 10, "2026-03-02T00:00:00Z"}, 0},
        {"thirty hours ahead", Planner::DailyAllowance{3, 10, "2026-03-02T18:00:00Z"}, std::nullopt},
        {"in the past", Planner::DailyAllowance{3, 10, "2026-03-01T11:00:00Z"}, std::nullopt},
        {"unreadable", Planner::DailyAllowance{3, 10, "tomorrow"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Planner::remainingDailyRequests(c.daily, now), c.expected);
    }
}

TEST(FinalSummaryPlanner, settlesAnInterruptedReview) {
    RecordingInfo info;
    info.finalReviewStarted = true;
    info.summary = RecordingInfo::Stage::done;
    EXPECT_FALSE(Planner::interruptedReview(info, true));

    info.summary = RecordingInfo::Stage::running;
    const auto kept = Planner::interruptedReview(info, true);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->summary, RecordingInfo::Stage::done);
    EXPECT_EQ(kept->summaryFailureCode, "review_interrupted");
    EXPECT_EQ(kept->summaryFailure, "The previous review was interrupted. Your saved or provisional notes have been "
                                    "kept. Choose Regenerate Notes to try again.");
    EXPECT_FALSE(kept->finalReviewStarted);

    info.summary = RecordingInfo::Stage::pending;
    const auto failed = Planner::interruptedReview(info, false);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->summary, RecordingInfo::Stage::failed);

    info.finalReviewStarted.reset();
    EXPECT_FALSE(Planner::interruptedReview(info, false));
}

TEST(FinalSummaryPlanner, describesEveryFailureCode) {
    EXPECT_STREQ(Planner::Failure("usage_limit").what(),
                 "Your included AI limit has been reached. Recording and transcription still work.");
    EXPECT_EQ(Planner::Failure("map_budget_exceeded").userMessage(),
              "This recording exceeds the current review size limit. Your transcript and saved or provisional notes "
              "have been kept.");
    EXPECT_EQ(Planner::Failure::description("unknown_evidence_id"),
              "The AI response could not be verified against the recording. Your saved or provisional notes have been "
              "kept. Choose Regenerate Notes to try again.");
    EXPECT_EQ(Planner::Failure::description("final_review_timeout"),
              "The review took too long. Your saved or provisional notes have been kept. Choose Regenerate Notes to "
              "try again.");
    EXPECT_EQ(Planner::Failure::description("invalid_final_summary"),
              "The complete recording could not be reviewed within the AI limits. Your saved or provisional notes have "
              "been kept. Try again later.");
}

} // namespace
} // namespace tovrin
