#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Account/AccountRecords.hpp"
#include "OrvelCore/Account/IncludedAIUsage.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/ReplyGate.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Foundation/URLComponents.hpp"
#include "OrvelCore/Foundation/WorkerThreads.hpp"
#include "OrvelCore/Platform/Keychain.hpp"

namespace tovrin {

class UserDefaults;
class Workspace;

// The single owner of the user's account with the hosted web service, on the main thread:
// the session token and its saved copy in the keyring, the signed-in user, the included-AI
// usage and the service configuration. It restores the saved session when it is made,
// refreshes the account from the service, signs in through the browser, signs out, and ends
// the session when the service rejects it or it expires. Every change of published state is
// announced through `changed`.
//
// A preview store never touches the keyring, the user defaults or the network.
class AccountStore {
public:
    struct Options {
        bool preview = false;
        Keychain* keychain = nullptr;         // where the saved session lives
        UserDefaults* userDefaults = nullptr; // "TovrinAccountSignedOut"
        // The service's base address; none: the built-in address of this build, after its
        // loopback override (an empty one means the service is not configured).
        std::optional<std::string> serviceBase;
        MainQueue* queue = nullptr;    // where replies and the sign-in time-out come back
        const Clock* clock = nullptr;  // none: the system clock
        Workspace* workspace = nullptr; // opens the browser for sign-in
        std::function<void()> activate; // brings the application to the front
        Paths::Environment environment = Paths::processEnvironment; // the test authority
    };

    explicit AccountStore(Options options);
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // The application-wide store, made once by the composition root and installed here.
    static AccountStore& shared();
    static bool hasShared();
    static void setShared(AccountStore* store);

    // Published state.
    const std::optional<AccountConfiguration>& configuration() const { return m_configuration; }
    const std::optional<TovrinUser>& user() const { return m_user; }
    const std::optional<IncludedAIUsage>& usage() const { return m_usage; }
    bool loading() const { return m_loading; }
    std::optional<AccountProvider> signingIn() const { return m_signingIn; }
    const std::optional<std::string>& error() const { return m_error; }
    bool signingOut() const { return m_signingOut; }

    // The bearer token of the session; none while signed out.
    const std::optional<std::string>& sessionToken() const { return m_sessionToken; }
    const std::optional<AccountSessionContext>& sessionContext() const { return m_sessionContext; }

    // The base address that requests append their paths to; none when this build has no
    // service, or its address is neither https nor a loopback http address.
    const std::optional<std::string>& serviceBase() const { return m_serviceBase; }

    // For work on other threads done on the account's behalf: posts through it stop once
    // the store has gone.
    ReplyGate::Pass replies() const { return m_replies.pass(); }
    // Runs blocking work done on the account's behalf (a request to the service) on a thread
    // of the store's: when the store goes, the work is asked to stop through its token and
    // waited for, so none of it runs on with the store gone or while the process ends. False,
    // running nothing, while the store is going.
    bool runInBackground(WorkerThreads::Work work) { return m_workers.start(std::move(work)); }

    bool isPreview() const { return m_options.preview; }
    // False for a build without a hosted service: nothing is sent and sign-in is not offered.
    bool isConfigured() const { return m_options.preview || m_serviceBase.has_value(); }

    // Signed in: a user and a token vouched for by an unexpired context of that token (a
    // preview needs only the user and the token). Reads memory only.
    bool isSignedIn() const;

    // Fetches the configuration and, with a token, the account; publishes the results or
    // the failure's text. One at a time: a call while one runs returns at once. `done` runs
    // when it has ended.
    void refresh(std::function<void()> done = {});

    // Ends the session here (the hook runs after the session is cleared) and then revokes
    // it at the service. `done` runs when it has ended, revocation included.
    void signOut(std::function<void()> done = {});
    // Run during sign-out; calls its argument when the work it does has finished.
    std::function<void(std::function<void()> finished)> beforeSignOut;

    // Forgets the session: token, context, user and usage become none; unless this is a
    // preview, "TovrinAccountSignedOut" becomes true and the saved items are deleted
    // (failures ignored). Never fails.
    void clearSession();

    // Ends a session whose saved context expired or no longer matches the token.
    void expireSessionIfNeeded();

    // Builds, checks and saves the context of a session. Throws IncludedAIError
    // "session_expired" for an expiry not after now, or the keyring's failure.
    void storeSession(const TovrinUser& user, const std::string& token, std::int64_t expiresAt);

    // Sign-in through the browser: the start address opens with the proof key's challenge,
    // and the callback "tovrin-auth://callback?state=…&code=…" comes back through
    // `handleCallback`. Nothing happens unless the configuration offers the provider.
    void signIn(AccountProvider provider);
    void cancelSignIn();
    // Addresses that do not belong to the pending attempt are ignored; it stays pending.
    void handleCallback(std::string_view address);
    // True while a browser sign-in waits for its callback.
    bool isSignInPending() const { return m_browserAttempt.has_value(); }

    // Setters the hosted-AI client and previews use.
    void setSessionToken(std::optional<std::string> token);
    void setUsage(std::optional<IncludedAIUsage> usage);
    void setError(std::optional<std::string> error);
    void setConfiguration(std::optional<AccountConfiguration> configuration);
    // A preview store's activity, for the design pictures; ignored by any other store.
    void setPreviewActivity(bool loading, std::optional<AccountProvider> signingIn, bool signingOut);

    // One request of the account endpoints: `path` appended to the service address, JSON
    // both ways, "Authorization: Bearer <token>" with a token, POST when there is a body.
    // The completion runs on the main queue with the decoded reply or the failure.
    void request(std::string path, std::optional<std::string> token, std::optional<std::string> body,
                 std::function<void(Result<Json>)> completion);

    static std::string tokenHash(std::string_view token);

    // The checks of a sign-in callback; both throw IncludedAIError "invalid_callback".
    static std::vector<URLComponents::QueryItem> validateCallback(std::optional<std::string_view> address,
                                                                  std::string_view state);
    static std::string authorizationCode(std::optional<std::string_view> address, std::string_view state);
    // 43 URL-safe characters; throws IncludedAIError "random_failed".
    static std::string randomURLSafeToken();

    // The saved session.
    void saveToken(const std::string& token);
    void saveContext(const AccountSessionContext& context);
    std::optional<std::string> loadToken() const;
    std::optional<AccountSessionContext> loadContext() const;
    void deleteSavedSession();

    Signal<> changed;

    // The preview states of the account views, in the order the design tool shows them.
    enum class Preview { disconnected, loading, connecting, connected, limited, error, unavailable };
    static constexpr std::array<Preview, 7> allPreviews{Preview::disconnected, Preview::loading,
                                                        Preview::connecting,   Preview::connected,
                                                        Preview::limited,      Preview::error,
                                                        Preview::unavailable};
    static std::string_view rawValue(Preview preview);
    static std::optional<Preview> preview(std::string_view raw);
    // A new store (not the shared one) showing that state on sample data. The included AI's
    // allowance comes back at the next midnight and the next month after `now` (UTC), so that
    // it never reads as past; fixed sample dates without it.
    static std::unique_ptr<AccountStore> preview(Preview state, std::optional<Date> now = std::nullopt);

    static constexpr std::string_view keychainArea = "account-session";
    static constexpr std::string_view sessionAccount = "session";
    static constexpr std::string_view contextAccount = "context";
    static constexpr std::string_view sessionLabel = "Tovrin account";
    static constexpr std::string_view signedOutKey = "TovrinAccountSignedOut";
    static constexpr std::string_view notConfiguredMessage = "Sign-in is not configured in this build.";
    static constexpr std::string_view signInFailedMessage = "Sign-in could not be completed. Try again.";
    static constexpr std::chrono::seconds browserTimeout{300};

private:
    struct BrowserAttempt {
        std::string state;
        std::string verifier;
        std::uint64_t generation = 0;
    };

    std::int64_t nowSeconds() const;
    bool vouches(const AccountSessionContext& context, const std::string& token) const;
    void restore();
    void setSignedOutDefault(bool value);
    void newGeneration() { ++m_generation; }
    void finishRefresh(std::uint64_t generation, const std::exception_ptr& failure);
    void completeBrowserSignIn(BrowserAttempt attempt, std::string address);
    void storeExchangedSession(const AccountBodies::ExchangeResponse& reply);
    template <class Work>
    void onMain(Work work);

    Options m_options;
    std::optional<std::string> m_serviceBase;

    std::optional<AccountConfiguration> m_configuration;
    std::optional<TovrinUser> m_user;
    std::optional<IncludedAIUsage> m_usage;
    bool m_loading = false;
    std::optional<AccountProvider> m_signingIn;
    std::optional<std::string> m_error;
    bool m_signingOut = false;

    std::optional<std::string> m_sessionToken;
    std::optional<AccountSessionContext> m_sessionContext;
    std::uint64_t m_generation = 1;
    std::optional<BrowserAttempt> m_browserAttempt;
    std::optional<MainQueue::TimerID> m_browserTimeout;
    std::shared_ptr<AccountStore*> m_alive;
    ReplyGate m_replies;
    WorkerThreads m_workers; // last: stopped and joined before the rest goes
};

} // namespace tovrin
