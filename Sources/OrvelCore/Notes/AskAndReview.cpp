// One-off requests of the notes engines: a question over recordings and dictations, and the
// review of a prompt and input the caller gives. The engines are tried in turn, without
// streaming, until one answers with something that is not blank, or with more than notes may
// hold, which ends the turns too.

#include <memory>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/MainQueueCompletion.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Notes/EngineFallback.hpp"
#include "OrvelCore/Notes/HostedAIReply.hpp"

namespace tovrin {
namespace {

class AnswerLoop final : public EngineFallback<AnswerLoop> {
public:
    AnswerLoop(const SummaryEngine::Services& services, std::string kind, std::string prompt, std::string input,
               std::vector<SummaryEngine> engines, std::map<SummaryEngine, std::string> models, std::string effort,
               std::stop_token stop, Completion<std::optional<SummaryEngine::Answer>> completion)
        : EngineFallback(services, std::move(engines), std::move(stop))
        , m_kind(std::move(kind))
        , m_prompt(std::move(prompt))
        , m_input(std::move(input))
        , m_models(std::move(models))
        , m_effort(std::move(effort))
        , m_completion(services.queue, std::move(completion)) {}

private:
    void exhausted() override { finish(std::nullopt); }

    void agent(SummaryEngine engine, const std::filesystem::path& executable) override {
        SummaryEngine::AgentRun run{engine, executable, m_input, m_models, m_effort, m_prompt};
        SummaryEngine::runCLIOnce(m_services, std::move(run), nullptr, m_stop,
                                  [self = shared_from_this(), engine](Result<SummaryEngine::CLIResult> result) {
                                      const auto& outcome = result.value();
                                      if (outcome.tooLong) return self->tooLong(engine, outcome.model);
                                      self->answered(engine, outcome.text.value_or(""), outcome.model);
                                  });
    }

    void hosted() override {
        m_services.sendHostedAI(m_prompt, m_input, m_kind, nullptr, m_stop,
                                [self = shared_from_this()](Result<IncludedAIClient::Reply> reply) {
                                    if (reply.ok()) {
                                        const auto& value = reply.value();
                                        return self->answered(SummaryEngine::included, value.text, replyModel(value));
                                    }
                                    reportHostedAIFailure(self->m_services.account, reply.error(), self->m_stop,
                                                          nullptr);
                                    if (self->m_stop.stop_requested()) return self->finish(std::nullopt);
                                    self->next();
                                });
    }

    void answered(SummaryEngine engine, const std::string& text, const std::optional<std::string>& model) {
        // An answer is bound as the notes are: past that it is not read, and the asker says so.
        if (text.size() > RecordingLibrary::largestNotes) return tooLong(engine, model);
        std::string answer = trimmed(text);
        if (answer.empty()) return next();
        finish(SummaryEngine::Answer{std::move(answer), engine, model});
    }

    void tooLong(SummaryEngine engine, const std::optional<std::string>& model) {
        Log::warning("ask: the " + std::string(rawValue(engine)) + " answer is longer than " +
                     std::to_string(RecordingLibrary::largestNotes) + " bytes; it is not shown");
        finish(SummaryEngine::Answer{.engine = engine, .model = model, .tooLong = true});
    }

    void finish(std::optional<SummaryEngine::Answer> answer) {
        m_completion.complete(Result<std::optional<SummaryEngine::Answer>>::success(std::move(answer)));
    }

    std::string m_kind;
    std::string m_prompt;
    std::string m_input;
    std::map<SummaryEngine, std::string> m_models;
    std::string m_effort;
    MainQueueCompletion<std::optional<SummaryEngine::Answer>> m_completion;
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
