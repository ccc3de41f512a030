#include "OrvelCore/Notes/FinalSummaryPlanner.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

namespace Planner = FinalSummaryPlanner;
using namespace std::chrono_literals;

std::string transcript(int lines) {
    std::string text = "# Sync\n";
    for (int index = 0; index < lines; ++index)
        text += "**[" + clockText(index * 10.0) + "]** **Ana:** line " + std::to_string(index) + "\n";
    return text;
}

// A plan of `lines` units, two to a chunk.
Planner::Plan chunkedPlan(int lines, Planner::Limits& limits) {
    limits.maxFullSourceBytes = 10;
    limits.maxChunkInputBytes = 160;
    return Planner::plan(transcript(lines), "Notes [m:ss]", limits, std::nullopt);
}

class FinalReviewRun : public ::testing::Test {
protected:
    // Answers each request with `reply(request)`, later on the main queue.
    Planner::Send send() {
        return [this](const Planner::Request& request, std::stop_token stop, Completion<Planner::Response> completion) {
            sent.push_back(request);
            if (hangs) {
                pending = std::move(completion);
                stops.push_back(stop);
                return;
            }
            auto answer = reply(request);
            queue.post([completion = std::move(completion), answer = std::move(answer)]() mutable {
                completion(std::move(answer));
            });
        };
    }

    void start(Planner::Plan plan, const Planner::Limits& limits, Planner::StartCallback onStart = nullptr) {
        Planner::run(queue, queue, std::move(plan), limits, std::move(onStart), send(), stopSource.get_token(),
                     [this](Result<Planner::Response> result) { outcome = std::move(result); });
    }

    std::string failureCode() {
        queue.runPending();
        if (!outcome) return "not finished";
        if (outcome->ok()) return "succeeded";
        try {
            std::rethrow_exception(outcome->error());
        } catch (const Planner::Failure& failure) {
            return failure.code();
        } catch (const CancellationError&) {
            return "cancelled";
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    static Result<Planner::Response> answer(std::string text) {
        return Result<Planner::Response>::success({std::move(text), "model-1"});
    }

    ManualMainQueue queue;
    std::stop_source stopSource;
    std::vector<Planner::Request> sent;
    std::function<Result<Planner::Response>(const Planner::Request&)> reply = [](const Planner::Request& request) {
        if (request.kind == "evidence") return answer(R"({"ids":[")" + *request.sourceIDs.begin() + R"("]})");
        return answer("# Sync\n## Notes\n- Ana spoke [" + *request.sourceIDs.begin() + "]");
    };
    bool hangs = false;
    Completion<Planner::Response> pending;
    std::vector<std::stop_token> stops;
    std::optional<Result<Planner::Response>> outcome;
};

TEST_F(FinalReviewRun, sendsASmallRecordingWholeAndResolvesItsCitations) {
    Planner::Limits limits;
    int announced = -1;
    start(Planner::plan(transcript(3), "Notes [m:ss]", limits, std::nullopt), limits,
          [&](int passes, Completion<void> done) {
              announced = passes;
              done(Result<void>::success());
          });
    ASSERT_EQ(failureCode(), "succeeded");
    EXPECT_EQ(announced, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, "final-summary");
    EXPECT_EQ(outcome->value().text, "# Sync\n## Notes\n- Ana spoke [0:00]");
    EXPECT_EQ(outcome->value().model, "model-1");
}

TEST_F(FinalReviewRun, failsAtOnceWithNoTime) {
    Planner::Limits limits;
    limits.timeout = 0s;
    bool started = false;
    start(Planner::plan(transcript(3), "P", limits, std::nullopt), limits, [&](int, Completion<void> done) {
        started = true;
        done(Result<void>::success());
    });
    EXPECT_EQ(failureCode(), "final_review_timeout");
    EXPECT_FALSE(started);
    EXPECT_TRUE(sent.empty());
}

TEST_F(FinalReviewRun, endsWithTheStartCallbacksError) {
    Planner::Limits limits;
    start(Planner::plan(transcript(3), "P", limits, std::nullopt), limits, [&](int, Completion<void> done) {
        done(Result<void>::failure(std::make_exception_ptr(std::runtime_error("record not saved"))));
    });
    EXPECT_EQ(failureCode(), "record not saved");
    EXPECT_TRUE(sent.empty());
}

TEST_F(FinalReviewRun, synthesizesTheSelectedPassagesWithTheirNeighbours) {
    struct Case {
        const char* name;
        std::set<std::string> selected;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {"first", {"src_0001"}, {"src_0001", "src_0002"}},
        {"last", {"src_0008"}, {"src_0007", "src_0008"}},
        {"two apart", {"src_0004", "src_0006"}, {"src_0003", "src_0004", "src_0005", "src_0006", "src_0007"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        outcome.reset();
        reply = [&](const Planner::Request& request) {
            if (request.kind == "evidence") {
                std::string ids;
                for (const auto& id : request.sourceIDs) {
                    if (!c.selected.contains(id)) continue;
                    ids += (ids.empty() ? "\"" : ",\"") + id + "\"";
                }
                return answer("{\"ids\":[" + ids + "]}");
            }
            return answer("# T\n- fine [" + *request.sourceIDs.begin() + "]");
        };
        Planner::Limits limits;
        auto plan = chunkedPlan(8, limits);
        ASSERT_EQ(plan.chunks.size(), 4u);
        start(plan, limits);
        ASSERT_EQ(failureCode(), "succeeded");
        ASSERT_EQ(sent.size(), 5u);
        const auto& synthesis = sent.back();
        EXPECT_EQ(synthesis.kind, "final-summary");
        EXPECT_EQ(synthesis.sourceIDs, c.expected);
        EXPECT_TRUE(synthesis.input.starts_with(plan.prefix + "\nSELECTED ORIGINAL EVIDENCE — every source chunk "
                                                              "reviewed; omitted turns may be incidental.\nSPEECH — "));
        EXPECT_TRUE(synthesis.prompt.ends_with("Missing evidence never proves an owner or agreement."));
        EXPECT_EQ(synthesis.input.find("BEGIN SOURCE HIGHLIGHTS"), std::string::npos);
    }
}

TEST_F(FinalReviewRun, refusesEvidenceAnswersThatAreNotASelection) {
    struct Case {
        const char* answer;
        const char* code;
    };
    const Case cases[] = {
        {R"({"ids":[]})", "empty_evidence_map"},
        {R"({"ids":["src_0001"],"why":"x"})", "invalid_evidence_map"},
        {"```json\n{\"ids\":[\"src_0001\"]}\n```", "invalid_evidence_map"},
        {R"({"ids":["src_0001"]} as requested)", "invalid_evidence_map"},
        {R"({"ids":"src_0001"})", "invalid_evidence_map"},
        {R"({"ids":[1]})", "invalid_evidence_map"},
        {R"(["src_0001"])", "invalid_evidence_map"},
        {R"({"ids":["src_0001","src_0001","src_0001","src_0001","src_0001"]})", "invalid_evidence_map"},
        {R"({"ids":["src_0003"]})", "unknown_evidence_id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        sent.clear();
        outcome.reset();
        reply = [&](const Planner::Request&) { return answer(c.answer); };
        Planner::Limits limits;
        start(chunkedPlan(4, limits), limits);
        EXPECT_EQ(failureCode(), c.code);
    }
    sent.clear();
    outcome.reset();
    reply = [&](const Planner::Request&) { return answer(std::string(49153, ' ')); };
    Planner::Limits limits;
    start(chunkedPlan(4, limits), limits);
    EXPECT_EQ(failureCode(), "invalid_evidence_map");
}

TEST_F(FinalReviewRun, failsWhenTheFinalRequestIsTooLargeToSend) {
    Planner::Limits limits;
    auto whole = Planner::plan(transcript(3), "P", limits, std::nullopt);
    limits.maxPromptBytes = 10;
    start(whole, limits);
    EXPECT_EQ(failureCode(), "synthesis_budget_exceeded");
    EXPECT_TRUE(sent.empty());

    outcome.reset();
    Planner::Limits chunked;
    auto plan = chunkedPlan(4, chunked);
    chunked.maxInputBytes = 200; // each pass fits, the synthesis of both does not
    start(plan, chunked);
    EXPECT_EQ(failureCode(), "synthesis_budget_exceeded");
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(FinalReviewRun, failsWhenTheFinalAnswerCitesNothingItMay) {
    reply = [](const Planner::Request&) { return answer("# T\n- made up [1:00]"); };
    Planner::Limits limits;
    start(Planner::plan(transcript(2), "P", limits, std::nullopt), limits);
    EXPECT_EQ(failureCode(), "unsupported_citations");
}

TEST_F(FinalReviewRun, stopsAtASendersError) {
    reply = [](const Planner::Request&) {
        return Result<Planner::Response>::failure(std::make_exception_ptr(std::runtime_error("engine down")));
    };
    Planner::Limits limits;
    start(chunkedPlan(8, limits), limits);
    EXPECT_EQ(failureCode(), "engine down");
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(FinalReviewRun, timesOutARequestThatRunsPastTheDeadline) {
    hangs = true;
    Planner::Limits limits;
    start(Planner::plan(transcript(2), "P", limits, std::nullopt), limits);
    queue.runPending();
    ASSERT_EQ(sent.size(), 1u);
    queue.advanceBy(239s);
    EXPECT_FALSE(stops.at(0).stop_requested());
    queue.advanceBy(1s);
    EXPECT_TRUE(stops.at(0).stop_requested());
    EXPECT_EQ(failureCode(), "not finished"); // the stopped request is awaited
    pending(answer("# T\n- late but fine [src_0001]"));
    EXPECT_EQ(failureCode(), "final_review_timeout");
}

TEST_F(FinalReviewRun, givesEachPassOnlyTheTimeThatIsLeft) {
    Planner::Limits limits;
    auto plan = chunkedPlan(4, limits);
    hangs = true;
    start(plan, limits);
    queue.runPending();
    queue.advanceBy(200s);
    pending(answer(R"({"ids":["src_0001"]})"));
    queue.runPending();
    ASSERT_EQ(sent.size(), 2u);
    queue.advanceBy(40s);
    EXPECT_TRUE(stops.at(1).stop_requested());
    pending(Result<Planner::Response>::failure(std::make_exception_ptr(CancellationError())));
    EXPECT_EQ(failureCode(), "final_review_timeout");
}

TEST_F(FinalReviewRun, endsQuietlyWhenCancelledBetweenRequests) {
    Planner::Limits limits;
    auto plan = chunkedPlan(4, limits);
    hangs = true;
    start(plan, limits);
    queue.runPending();
    stopSource.request_stop();
    EXPECT_TRUE(stops.at(0).stop_requested());
    pending(answer(R"({"ids":["src_0001"]})"));
    EXPECT_EQ(failureCode(), "cancelled");
    EXPECT_EQ(sent.size(), 1u);
}

} // namespace
} // namespace tovrin
