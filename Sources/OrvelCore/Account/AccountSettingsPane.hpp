#pragma once

#include <optional>
#include <string>

namespace tovrin {

class AccountStore;

// What the Account tab of the settings shows for the store's state: the user or the sign-in
// buttons, the last failure with a way to retry, and the included AI's state with today's
// requests.
struct AccountSettingsPane {
    struct User {
        std::string name;
        std::string email;
        bool operator==(const User&) const = default;
    };
    struct ErrorRow {
        std::string text;
        bool retries = false;      // "Try Again"; none in a build without a service
        bool retryEnabled = false; // not while a refresh runs
        bool operator==(const ErrorRow&) const = default;
    };

    std::optional<User> user; // none: the sign-in buttons
    std::optional<ErrorRow> error;
    std::string status; // of the included AI
    std::optional<std::string> todaysRequests; // "12 / 50", only with a usage
    std::optional<std::string> limitMessage;   // only when the allowance is not available

    // `locale` writes the dates, as the interface shows them ("en_US", "es_ES").
    static AccountSettingsPane of(const AccountStore& account, const std::string& locale);
    // The included AI's status, first matching rule first.
    static std::string aiStatus(const AccountStore& account);
};

} // namespace tovrin
