#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Account/IncludedAIUsage.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/Keychain.hpp"

namespace tovrin {

// The single owner of the user's account with the hosted web service, on the main thread.
// This is the part the language-model engines rely on: the session token, the service's
// base address, the included-AI usage, the account views' error text and clearing the
// session. Every change of published state is announced through `changed`.
class AccountStore {
public:
    struct Options {
        bool preview = false;         // a preview store never touches the Keychain or the user defaults
        Keychain* keychain = nullptr; // where the saved session lives
        // Writes one Boolean of the standard user defaults.
        std::function<void(std::string_view key, bool value)> setUserDefault;
        // The service's base address; none: the built-in address of this build, after its
        // loopback override (an empty one means the service is not configured).
        std::optional<std::string> serviceBase;
    };

    explicit AccountStore(Options options);
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // The application-wide store, made once by the composition root and installed here.
    static AccountStore& shared();
    static void setShared(AccountStore* store);

    // The bearer token of the session; none while signed out.
    const std::optional<std::string>& sessionToken() const { return m_sessionToken; }
    void setSessionToken(std::optional<std::string> token);

    // The base address that services append their paths to; none when this build has no
    // service, or its address is neither https nor a loopback http address.
    const std::optional<std::string>& serviceBase() const { return m_serviceBase; }

    const std::optional<IncludedAIUsage>& usage() const { return m_usage; }
    void setUsage(std::optional<IncludedAIUsage> usage);

    const std::optional<std::string>& error() const { return m_error; }
    void setError(std::optional<std::string> error);

    bool isPreview() const { return m_options.preview; }

    // Forgets the session: token and usage become none; unless this is a preview, the user
    // default "TovrinAccountSignedOut" becomes true and the saved session's Keychain items are
    // deleted (failures ignored). Never fails.
    void clearSession();

    Signal<> changed;

    static constexpr std::string_view keychainArea = "account-session";
    static constexpr std::string_view sessionAccount = "session";
    static constexpr std::string_view contextAccount = "context";
    static constexpr std::string_view signedOutKey = "TovrinAccountSignedOut";

private:
    Options m_options;
    std::optional<std::string> m_serviceBase;
    std::optional<std::string> m_sessionToken;
    std::optional<IncludedAIUsage> m_usage;
    std::optional<std::string> m_error;
};

} // namespace tovrin
