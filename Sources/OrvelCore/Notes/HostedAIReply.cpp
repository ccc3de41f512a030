#include "OrvelCore/Notes/HostedAIReply.hpp"

#include <string>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Engines/IncludedAIError.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {

std::optional<std::string> replyModel(const IncludedAIClient::Reply& reply) {
    if (reply.model.empty()) return std::nullopt;
    return reply.model;
}

void reportHostedAIFailure(AccountStore& account, const std::exception_ptr& error, const std::stop_token& stop,
                           const SummaryEngine::ErrorCallback& onError) {
    std::string code = "unknown";
    try {
        std::rethrow_exception(error);
    } catch (const IncludedAIError& failure) {
        code = failure.code();
        if (onError) onError(failure);
    } catch (...) {
    }
    if (stop.stop_requested()) return;
    account.setError(describeError(error));
    Log::warning("summary: included AI unavailable (" + code + "); no automatic retry or personal-account fallback");
}

} // namespace tovrin
