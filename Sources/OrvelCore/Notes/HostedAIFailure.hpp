#pragma once

#include <exception>
#include <stop_token>

#include "OrvelCore/Notes/SummaryEngine.hpp"

namespace tovrin {

class AccountStore;

// What every notes run does when a request to the hosted AI fails: the service's own error
// (IncludedAIError) goes to `onError`, when there is one; unless the run was stopped, the
// error's text becomes the account's error and the log says that nothing retries the
// request or falls back to a personal account. Main thread.
void reportHostedAIFailure(AccountStore& account, const std::exception_ptr& error, const std::stop_token& stop,
                           const SummaryEngine::ErrorCallback& onError);

} // namespace tovrin
