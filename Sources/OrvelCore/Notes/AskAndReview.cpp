// One-off requests of the notes engines: a question over recordings and dictations, and the
// review of a prompt and input the caller gives. The engines are tried in turn, without
// streaming, until one answers with something that is not blank.

#include <memory>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Engines/IncludedAIError.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Notes/SummaryEngineServices.hpp"

namespace tovrin {
namespace {

class AnswerLoop : public std::enable_shared_from_this<AnswerLoop> {
public:
    AnswerLoop(const SummaryEngine::Services& services, std::string kind, std::string prompt, std::string input,
               std::vector<SummaryEngine> engines, std::map<SummaryEngine, std::string> models, std::string effort,
               std::stop_token stop, Completion<std::optional<SummaryEngine::Answer>> completion)
        : m_services(services)
        , m_kind(std::move(kind))
        , m_prompt(std::move(prompt))
        , m_input(std::move(input))
        , m_engines(std::move(engines))
        , m_models(std::move(models))
        , m_effort(std::move(effort))
        , m_stop(std::move(stop))
        , m_completion(std::move(completion)) {}

    void next() {
        if (m_index == m_engines.size() || m_stop.stop_requested()) return finish(std::nullopt);
        const SummaryEngine engine = m_engines[m_index++];
        if (engine == SummaryEngine::included) return hosted();
        m_services.readiness.ready(
            engine, [self = shared_from_this(), engine](std::optional<std::filesystem::path> executable) {
                if (!executable) return self->next();
                SummaryEngine::AgentRun run{engine,         *executable,    self->m_input,
                                            self->m_models, self->m_effort, self->m_prompt};
                SummaryEngine::runCLIOnce(self->m_services, std::move(run), nullptr, self->m_stop,
                                          [self, engine](Result<SummaryEngine::CLIResult> result) {
                                              const auto& outcome = result.value();
                                              self->answered(engine, outcome.text.value_or(""), outcome.model);
                                          });
            });
    }

private:
    void hosted() {
        m_services.sendHostedAI(m_prompt, m_input, m_kind, nullptr, m_stop,
                                [self = shared_from_this()](Result<IncludedAIClient::Reply> reply) {
                                    if (reply.ok()) {
                                        const auto& value = reply.value();
                                        std::optional<std::string> model;
                                        if (!value.model.empty()) model = value.model;
                                        return self->answered(SummaryEngine::included, value.text, model);
                                    }
                                    if (self->m_stop.stop_requested()) return self->finish(std::nullopt);
                                    std::string code = "unknown";
                                    try {
                                        std::rethrow_exception(reply.error());
                                    } catch (const IncludedAIError& error) {
                                        code = error.code();
                                    } catch (...) {
                                    }
                                    self->m_services.account.setError(describeError(reply.error()));
                                    Log::warning("summary: included AI unavailable (" + code +
                                                 "); no automatic retry or personal-account fallback");
                                    self->next();
                                });
    }

    void answered(SummaryEngine engine, const std::string& text, const std::optional<std::string>& model) {
        std::string answer = trimmed(text);
        if (answer.empty()) return next();
        finish(SummaryEngine::Answer{std::move(answer), engine, model});
    }

    void finish(std::optional<SummaryEngine::Answer> answer) {
        if (!m_completion) return;
        auto completion = std::move(m_completion);
        m_completion = nullptr;
        m_services.queue.post([completion = std::move(completion), answer = std::move(answer)]() mutable {
            completion(Result<std::optional<SummaryEngine::Answer>>::success(std::move(answer)));
        });
    }

    const SummaryEngine::Services& m_services;
    std::string m_kind;
    std::string m_prompt;
    std::string m_input;
    std::vector<SummaryEngine> m_engines;
    std::map<SummaryEngine, std::string> m_models;
    std::string m_effort;
    std::stop_token m_stop;
    Completion<std::optional<SummaryEngine::Answer>> m_completion;
    std::size_t m_index = 0;
};

} // namespace

void SummaryEngine::ask(const Services& services, std::string question, std::string listing,
                        std::vector<SummaryEngine> engines, std::map<SummaryEngine, std::string> models,
                        std::string effort, std::stop_token stop, Completion<std::optional<Answer>> completion) {
    std::string input = std::move(listing) + "\n\nQUESTION: " + question + "\n";
    std::make_shared<AnswerLoop>(services, "ask", std::string(askPrompt), std::move(input), std::move(engines),
                                 std::move(models), std::move(effort), std::move(stop), std::move(completion))
        ->next();
}

void SummaryEngine::review(const Services& services, std::string input, std::string prompt,
                           std::vector<SummaryEngine> engines, std::map<SummaryEngine, std::string> models,
                           std::string effort, std::stop_token stop, Completion<std::optional<Answer>> completion) {
    std::make_shared<AnswerLoop>(services, "review", std::move(prompt), std::move(input), std::move(engines),
                                 std::move(models), std::move(effort), std::move(stop), std::move(completion))
        ->next();
}

} // namespace tovrin
