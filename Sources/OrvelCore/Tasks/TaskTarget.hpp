#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/RawValues.hpp"
#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/SettingsFile/IntegrationSettings.hpp"
#include "OrvelCore/Tasks/TaskSystem.hpp"

namespace tovrin {

// The task systems a user can send tasks to, in the order menus list them.
enum class TaskTarget { linear, jira, asana, notion };

template <>
struct RawValues<TaskTarget> {
    static constexpr std::array cases{
        std::pair{TaskTarget::linear, std::string_view("linear")},
        std::pair{TaskTarget::jira, std::string_view("jira")},
        std::pair{TaskTarget::asana, std::string_view("asana")},
        std::pair{TaskTarget::notion, std::string_view("notion")},
    };
};

namespace TaskTargets {

// "Linear", "Jira", "Asana", "Notion"; never localised.
std::string_view title(TaskTarget target);
// The keyring item of the target's token: "com.kelvane.tovrin.<raw value>", account
// "linear" for Linear and "token" for the others, label "Tovrin <title> key|token".
std::string keychainService(TaskTarget target);
std::string_view keychainAccount(TaskTarget target);
std::string keychainLabel(TaskTarget target);

// Whether the settings hold what the target cannot do without; the token is not looked at.
bool isConfigured(TaskTarget target, const IntegrationSettings& settings);
// The name of where the target's tasks go; none when that name is empty.
std::optional<std::string> destination(TaskTarget target, const IntegrationSettings& settings);
// The stored token; none when there is none, it is not UTF-8 or the keyring cannot be read.
std::optional<std::string> token(TaskTarget target, Keychain& keychain);
// The ready task system of the target, with a copy of the settings and the stored token.
// Throws TaskTargetError::notConnected when the settings are incomplete or no token is
// stored. A Jira site that cannot be an address gives a system whose requests fail.
std::unique_ptr<TaskSystem> system(TaskTarget target, const IntegrationSettings& settings, Keychain& keychain);

} // namespace TaskTargets

// The tokens of the task systems in the keyring; the settings file never holds one.
namespace TaskTokens {

// Replaces the token: the new one is written first, then the service's other items go, so
// a refused write keeps the old token and throws KeychainError with the keyring's reason.
void save(Keychain& keychain, std::string_view token, TaskTarget target);
// The item of the service, whatever its account; none when there is none, it is not UTF-8
// or the keyring cannot be read.
std::optional<std::string> read(Keychain& keychain, TaskTarget target);
// Removes every item of the service; the outcome is not reported.
void remove(Keychain& keychain, TaskTarget target);

} // namespace TaskTokens
} // namespace tovrin
