#pragma once

#include <exception>
#include <optional>
#include <stop_token>
#include <string>

#include "OrvelCore/Engines/IncludedAIClient.hpp"
#include "OrvelCore/Notes/SummaryEngine.hpp"

namespace tovrin {

class AccountStore;

// The model a hosted AI reply names; none when it names none.
std::optional<std::string> replyModel(const IncludedAIClient::Reply& reply);

// What every notes run does when a request to the hosted AI fails: the service's own error
// (IncludedAIError) goes to `onError`, when there is one; unless the run was stopped, the
// error's text becomes the account's error and the log says that nothing retries the
// request or falls back to a personal account. Main thread.
void reportHostedAIFailure(AccountStore& account, const std::exception_ptr& error, const std::stop_token& stop,
                           const SummaryEngine::ErrorCallback& onError);

} // namespace tovrin
