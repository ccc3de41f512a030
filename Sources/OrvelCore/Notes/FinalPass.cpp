// The final pass: the notes written once more from the whole transcript and the screen text,
// every claim cited, with the first engine of the order.

#include <memory>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Account/IncludedAIError.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/MainQueueCompletion.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Notes/FinalSummaryPlanner.hpp"
#include "OrvelCore/Notes/HostedAIReply.hpp"
#include "OrvelCore/Notes/SummaryEngineServices.hpp"

namespace tovrin {
namespace {

namespace Planner = FinalSummaryPlanner;

// What goes wrong in a final request that the engine reported itself (the hosted AI has
// passed its own error on already).
class FinalRequestFailure final : public std::runtime_error {
public:
    FinalRequestFailure()
        : std::runtime_error(Planner::Failure::description("final_request_failed")) {}
};

std::string lowercasedCode(const std::optional<std::string>& language) {
    return language ? Unicode::lowercased(*language) : std::string();
}

std::optional<std::int64_t> remainingRequests(const AccountStore& account, Date now) {
    const auto& usage = account.usage();
    if (!usage) return Planner::remainingDailyRequests(std::nullopt, now);
    return Planner::remainingDailyRequests(
        Planner::DailyAllowance{usage->daily.used, usage->daily.limit, usage->daily.resetAt}, now);
}

class FinalPassRun : public std::enable_shared_from_this<FinalPassRun> {
public:
    FinalPassRun(const SummaryEngine::Services& services, SummaryEngine::FinalPassRequest request, std::stop_token stop,
                 Completion<std::optional<SummaryEngine::Summary>> completion)
        : m_services(services)
        , m_request(std::move(request))
        , m_engine(m_request.engines.front())
        , m_stop(std::move(stop))
        , m_completion(services.queue, std::move(completion)) {}

    void start() {
        std::string prompt = m_request.prompt + std::string(SummaryEngine::finalPassBlock);
        const std::string code = lowercasedCode(m_request.language);
        if (code.starts_with("es"))
            prompt += SummaryEngine::finalOutputLanguageLine("Spanish");
        else if (code.starts_with("en"))
            prompt += SummaryEngine::finalOutputLanguageLine("English");

        const std::string evidence =
            m_request.frames.empty()
                ? m_request.sourceText
                : VideoVisualContext::evidenceBlock(m_request.sourceText, 0, std::nullopt, m_request.frames);
        Planner::Limits limits;
        if (m_engine == SummaryEngine::included)
            limits.remainingRequests = remainingRequests(m_services.account, m_services.clock.now());

        try {
            m_plan = std::make_shared<Planner::Plan>(
                Planner::plan(evidence, prompt, limits, Unicode::utf16Length(m_request.sourceText)));
        } catch (...) {
            return failed(std::current_exception());
        }
        Log::info("final review: " + std::to_string(m_plan->chunks.size()) + " evidence passes, one synthesis; " +
                  std::to_string(m_request.sourceText.size()) + " source bytes");

        Planner::StartCallback onStart;
        if (m_request.onStart) {
            onStart = [onStart = m_request.onStart](int passes, Completion<void> done) {
                done(Result<void>::capture([&] { onStart(passes); }));
            };
        }
        auto self = shared_from_this();
        Planner::run(
            m_services.queue, m_services.clock, *m_plan, limits, std::move(onStart),
            [self](const Planner::Request& request, std::stop_token stop, Completion<Planner::Response> done) {
                self->finalRequest(request, std::move(stop), std::move(done));
            },
            m_stop,
            [self](Result<Planner::Response> response) {
                if (!response.ok()) return self->failed(response.error());
                self->notes(response.value());
            });
    }

private:
    void notes(const Planner::Response& response) {
        auto summary = SummaryEngine::summary(response.text, m_engine, response.model, m_request.language);
        if (!summary) return failed(std::make_exception_ptr(Planner::Failure("invalid_final_summary")));
        if (m_request.onText) m_request.onText(summary->markdown);
        finish(std::move(summary));
    }

    // One request of the review, sent to the pass's engine.
    void finalRequest(const Planner::Request& request, std::stop_token stop, Completion<Planner::Response> done) {
        auto failedRequest = [&done] {
            done(Result<Planner::Response>::failure(std::make_exception_ptr(Planner::Failure("final_request_failed"))));
        };
        if (stop.stop_requested()) return failedRequest();
        if (m_engine == SummaryEngine::included) return hostedRequest(request, std::move(stop), std::move(done));

        m_services.readiness.ready(m_engine, [self = shared_from_this(), request, stop, done = std::move(done)](
                                                 std::optional<std::filesystem::path> executable) mutable {
            if (!executable) {
                return done(Result<Planner::Response>::failure(std::make_exception_ptr(self->notReady())));
            }
            SummaryEngine::AgentRun run{self->m_engine,
                                        *executable,
                                        request.input,
                                        self->m_request.models,
                                        self->m_request.codexEffort.value_or(""),
                                        request.prompt};
            SummaryEngine::runCLI(self->m_services, std::move(run), nullptr, std::move(stop),
                                  [done = std::move(done)](Result<SummaryEngine::CLIResult> result) {
                                      const auto& outcome = result.value();
                                      if (!outcome.text || outcome.stop) {
                                          return done(Result<Planner::Response>::failure(
                                              std::make_exception_ptr(Planner::Failure("final_request_failed"))));
                                      }
                                      done(Result<Planner::Response>::success({*outcome.text, outcome.model}));
                                  });
        });
    }

    // The agent's own reason for not taking the request.
    Planner::Failure notReady() const {
        using Failure = Planner::Failure;
        const auto problem = m_services.readiness.problem(m_engine);
        return Failure::notReady(m_engine == SummaryEngine::codex ? Failure::Agent::codex : Failure::Agent::claude,
                                 problem == SummaryEngine::ReadinessCache::Problem::signedOut
                                     ? Failure::Readiness::signedOut
                                     : Failure::Readiness::notFound);
    }

    void hostedRequest(const Planner::Request& request, std::stop_token stop, Completion<Planner::Response> done) {
        SummaryEngine::TextCallback live = [](const std::string&) {};
        if (request.kind == "final-summary" && m_request.onText) {
            live = [onText = m_request.onText, allowed = request.sourceIDs, plan = m_plan](const std::string& text) {
                onText(SummaryCitationSources::displayText(text, allowed, plan->citations.times));
            };
        }
        m_services.streamHostedAI(
            request.prompt, request.input, request.kind, std::move(live), stop,
            [self = shared_from_this(), stop, done = std::move(done)](Result<IncludedAIClient::Reply> reply) {
                if (reply.ok()) {
                    const auto& value = reply.value();
                    return done(Result<Planner::Response>::success({value.text, replyModel(value)}));
                }
                reportHostedAIFailure(self->m_services.account, reply.error(), stop, self->m_request.onError);
                done(Result<Planner::Response>::failure(
                    std::make_exception_ptr(Planner::Failure("final_request_failed"))));
            });
    }

    void failed(const std::exception_ptr& error) {
        if (isCancellation(error)) return finish(std::nullopt);
        std::string code = "final_review_failed";
        std::string message = describeError(error);
        try {
            std::rethrow_exception(error);
        } catch (const Planner::Failure& failure) {
            code = failure.code();
            message = failure.what();
        } catch (...) {
        }
        const bool alreadyTold = code == "final_request_failed" && m_engine == SummaryEngine::included;
        if (m_request.onError && !alreadyTold) m_request.onError(IncludedAIError(code, message, false));
        Log::warning("final review: " + code + "; saved/provisional notes retained");
        finish(std::nullopt);
    }

    void finish(std::optional<SummaryEngine::Summary> summary) {
        m_completion.complete(Result<std::optional<SummaryEngine::Summary>>::success(std::move(summary)));
    }

    const SummaryEngine::Services& m_services;
    SummaryEngine::FinalPassRequest m_request;
    SummaryEngine m_engine;
    std::stop_token m_stop;
    MainQueueCompletion<std::optional<SummaryEngine::Summary>> m_completion;
    std::shared_ptr<Planner::Plan> m_plan;
};

} // namespace

void SummaryEngine::finalPass(const Services& services, FinalPassRequest request, std::stop_token stop,
                              Completion<std::optional<Summary>> completion) {
    if (request.engines.empty()) {
        services.queue.post([completion = std::move(completion)] {
            completion(Result<std::optional<Summary>>::success(std::nullopt));
        });
        return;
    }
    std::make_shared<FinalPassRun>(services, std::move(request), std::move(stop), std::move(completion))->start();
}

} // namespace tovrin
