#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Tasks/TaskTarget.hpp"

namespace tovrin {

// The page of each service where the user makes a token, opened by "Get a Token".
namespace TokenPages {
inline constexpr std::string_view jira = "https://id.atlassian.com/manage-profile/security/api-tokens";
inline constexpr std::string_view asana = "https://app.asana.com/0/my-apps";
inline constexpr std::string_view notion = "https://www.notion.so/profile/integrations";
} // namespace TokenPages

// What a typed token's failure reads as: a refused token, or any failure without a
// sentence for the user, reads "<service> didn’t accept the token"; a keyring that cannot
// store it says so with its reason; any other failure shows its own sentence.
std::string tokenErrorMessage(const std::exception_ptr& error, std::string_view service);

class Keychain;

// After a service checked a typed token (`error` none when it accepted it): keeps an accepted
// token in the keyring; the message to show when the check or the keeping failed, none when
// the token is kept.
std::optional<std::string> keepCheckedToken(Keychain& keychain, const std::string& token, TaskTarget target,
                                            std::exception_ptr error, std::string_view service);

// "Couldn’t save the token in the keyring: <reason>".
std::string keyringSaveMessage(const std::exception_ptr& error);

} // namespace tovrin
