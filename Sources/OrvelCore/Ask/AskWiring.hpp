#pragma once

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Account/AppAccess.hpp"
#include "OrvelCore/Ask/AskModel.hpp"
#include "OrvelCore/Ask/AskSuggestions.hpp"
#include "OrvelCore/Notes/SummaryEngineServices.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"

namespace tovrin::AskWiring {

// The notes engines' ask run with the plan of the current recording settings ("off" still
// asks the automatic choice).
AskModel::Engine engine(const SummaryEngine::Services& services, const SettingsStore& settings);

// The notes engines' review run with the suggestions prompt and the same plan.
AskSuggestions::Writer writer(const SummaryEngine::Services& services, const SettingsStore& settings);

// False when the plan starts with the hosted engine while the access gate is closed or the
// account holds no session: then no suggestions are asked for at all.
std::function<bool()> canRun(const SettingsStore& settings, const AppAccess& access, const AccountStore& account);

// Why the plan's first engine cannot answer: the hosted engine while the access gate is closed
// or the account holds no session, told as the notes tell it; a command-line agent that its
// last check found not installed or signed out; none otherwise.
std::function<std::optional<std::string>()> unavailableReason(const SettingsStore& settings, const AppAccess& access,
                                                              const AccountStore& account,
                                                              const SummaryEngine::ReadinessCache& readiness);

} // namespace tovrin::AskWiring
