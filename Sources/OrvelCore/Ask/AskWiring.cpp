#include "OrvelCore/Ask/AskWiring.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Processing/EngineNotesStage.hpp"

namespace tovrin::AskWiring {
namespace {

using Answered = Result<std::optional<SummaryEngine::Answer>>;

} // namespace

AskModel::Engine engine(const SummaryEngine::Services& services, const SettingsStore& settings) {
    return [&services, &settings](const std::string& question, const std::string& input,
                                  std::function<void(std::optional<SummaryEngine::Answer>)> done) {
        const auto plan = SummaryEngine::plan(settings.current().recording, true);
        SummaryEngine::ask(services, question, input, plan.engines, plan.models, plan.effort, {},
                           [done = std::move(done)](Answered answer) { done(answer ? std::move(answer).value() : std::nullopt); });
    };
}

AskSuggestions::Writer writer(const SummaryEngine::Services& services, const SettingsStore& settings) {
    return [&services, &settings](const std::string& input, std::function<void(std::optional<std::string>)> done) {
        const auto plan = SummaryEngine::plan(settings.current().recording, true);
        SummaryEngine::review(services, input, std::string(AskSuggestions::prompt), plan.engines, plan.models, plan.effort, {},
                              [done = std::move(done)](Answered answer) {
                                  if (answer && answer.value() && !answer.value()->tooLong) {
                                      done(answer.value()->text);
                                  } else {
                                      done(std::nullopt);
                                  }
                              });
    };
}

std::function<bool()> canRun(const SettingsStore& settings, const AppAccess& access, const AccountStore& account) {
    return [&settings, &access, &account] {
        const auto plan = SummaryEngine::plan(settings.current().recording, true);
        if (plan.engines.empty() || plan.engines.front() != SummaryEngine::included) return true;
        return access.allowsCapture() && account.sessionToken().has_value();
    };
}

std::function<std::optional<std::string>()> unavailableReason(const SettingsStore& settings, const AppAccess& access,
                                                              const AccountStore& account,
                                                              const SummaryEngine::ReadinessCache& readiness) {
    return [canAsk = canRun(settings, access, account), &settings, &account, &readiness]() -> std::optional<std::string> {
        const auto plan = SummaryEngine::plan(settings.current().recording, true);
        if (plan.engines.empty()) return std::nullopt;
        const SummaryEngine first = plan.engines.front();
        if (first == SummaryEngine::included) {
            if (canAsk()) return std::nullopt;
            return localized(EngineNotesStage::includedAIUnavailableReason(account.isConfigured()));
        }
        // The agent asked first, as its last check found it: a question waits on that check, so
        // it is the state the question met.
        const auto problem = readiness.problem(first);
        if (!problem) return std::nullopt;
        switch (*problem) {
        case SummaryEngine::ReadinessCache::Problem::signedOut:
            return localizedFormat("%@ is signed out. Sign in to it in Settings › Recording, then choose Try Again.", {title(first)});
        case SummaryEngine::ReadinessCache::Problem::notFound:
            return localizedFormat("%@ isn’t installed on this computer. Install it, or choose another engine in "
                                   "Settings › Recording, then choose Try Again.",
                                   {title(first)});
        }
        return std::nullopt;
    };
}

} // namespace tovrin::AskWiring
