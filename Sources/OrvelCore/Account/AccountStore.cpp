#include "OrvelCore/Account/AccountStore.hpp"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>

#include "OrvelCore/Account/IncludedAIError.hpp"
#include "OrvelCore/Account/ProofKey.hpp"
#include "OrvelCore/Foundation/CurlHandles.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Platform/Workspace.hpp"

namespace tovrin {
namespace {

AccountStore* sharedStore = nullptr;

// No account reply comes near this; a larger one is not the service's.
constexpr std::size_t replyLimit = 1024 * 1024;
constexpr long requestTimeoutMilliseconds = 30'000;

std::optional<std::string> checkedServiceBase(const std::string& address) {
    if (address.empty()) return std::nullopt;
    // The session token goes to this address: only https, or http to this computer.
    if (!Endpoints::isPermitted(address)) {
        Log::warning("account: the service address is neither https nor a loopback address; the service is not "
                     "configured");
        return std::nullopt;
    }
    return address;
}

std::string joined(const std::string& base, std::string_view path) {
    std::string address = base;
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return address + "/" + std::string(path);
}

IncludedAIError unavailable() {
    return {"unavailable", localized(IncludedAIError::unavailableMessage)};
}

IncludedAIError signInFailed(std::string code) {
    return {std::move(code), localized(AccountStore::signInFailedMessage)};
}

// One blocking exchange with the service; on a worker thread. A requested `stop` ends the
// transfer at once, as a failure.
Result<Json> perform(const std::string& address, const std::optional<std::string>& token,
                     const std::optional<std::string>& body, const Paths::Environment& environment,
                     const std::stop_token& stop) {
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (!Endpoints::isPermitted(address)) return Result<Json>::failure(std::make_exception_ptr(unavailable()));

    CurlHandle handle(curl_easy_init());
    if (!handle) return Result<Json>::failure(std::make_exception_ptr(unavailable()));
    const std::string authorization = token ? "Authorization: Bearer " + *token : std::string();
    curl_slist* list = nullptr;
    list = curl_slist_append(list, "Content-Type: application/json");
    list = curl_slist_append(list, "Expect:");
    if (token) list = curl_slist_append(list, authorization.c_str());
    HeaderList headers(list);

    CURL* curl = handle.get();
    Endpoints::configureTransfer(curl, environment);
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    if (body) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, requestTimeoutMilliseconds);
    CurlBody reply{.limit = replyLimit, .stop = &stop};
    reply.attach(curl);

    const CURLcode code = curl_easy_perform(curl);
    if (stop.stop_requested()) return Result<Json>::failure(std::make_exception_ptr(unavailable()));
    if (reply.tooLarge || code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_UNSUPPORTED_PROTOCOL) {
        return Result<Json>::failure(std::make_exception_ptr(unavailable()));
    }
    if (code != CURLE_OK) {
        // No connection, a time-out, a certificate refused: the transfer's own account.
        return Result<Json>::failure(std::make_exception_ptr(std::runtime_error(transferFailureText(code))));
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        return Result<Json>::failure(std::make_exception_ptr(IncludedAIError::fromResponse(status, reply.text)));
    }
    Json decoded = json::parseOrDiscarded(reply.text);
    if (decoded.is_discarded()) return Result<Json>::failure(std::make_exception_ptr(unavailable()));
    return Result<Json>::success(std::move(decoded));
}

// The user's sentence of a failure: a service error's message, else the error's own text.
std::string userText(const std::exception_ptr& failure) {
    return describeError(failure);
}

bool isUnauthorized(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const IncludedAIError& error) {
        return error.code() == "unauthorized";
    } catch (...) {
        return false;
    }
}

// A reply that decodes into the wrong shape is as good as no reply.
template <class Record>
Record decoded(const Json& reply) {
    try {
        return Record::fromJson(reply);
    } catch (const DecodingError& problem) {
        Log::warning(std::string("account: the service's reply could not be read: ") + problem.what());
        throw unavailable();
    }
}

} // namespace

AccountStore::AccountStore(Options options)
    : m_options(std::move(options))
    , m_alive(std::make_shared<AccountStore*>(this)) {
    m_serviceBase = checkedServiceBase(m_options.serviceBase ? *m_options.serviceBase
                                                             : Endpoints::hostedService(m_options.environment));
    if (!m_options.preview) restore();
}

AccountStore::~AccountStore() {
    m_replies.close();
    m_workers.stopAll();
    if (m_browserTimeout && m_options.queue) m_options.queue->cancel(*m_browserTimeout);
    if (sharedStore == this) sharedStore = nullptr;
}

AccountStore& AccountStore::shared() {
    if (!sharedStore) throw std::logic_error("the account store has not been made yet");
    return *sharedStore;
}

bool AccountStore::hasShared() {
    return sharedStore != nullptr;
}

void AccountStore::setShared(AccountStore* store) {
    sharedStore = store;
}

template <class Work>
void AccountStore::onMain(Work work) {
    if (!m_options.queue) return;
    m_options.queue->post([alive = std::weak_ptr(m_alive), work = std::move(work)]() mutable {
        if (alive.lock()) work();
    });
}

std::int64_t AccountStore::nowSeconds() const {
    const SystemClock system;
    const Clock& clock = m_options.clock ? *m_options.clock : system;
    return std::chrono::floor<std::chrono::seconds>(clock.now().time_since_epoch()).count();
}

bool AccountStore::vouches(const AccountSessionContext& context, const std::string& token) const {
    return context.expiresAt > nowSeconds() && context.tokenHash == tokenHash(token);
}

bool AccountStore::isSignedIn() const {
    if (m_signingOut || !m_user || !m_sessionToken) return false;
    if (m_options.preview) return true;
    if (!m_sessionContext) return false;
    return vouches(*m_sessionContext, *m_sessionToken);
}

void AccountStore::restore() {
    if (m_options.userDefaults) {
        const auto signedOut = m_options.userDefaults->value(signedOutKey);
        if (signedOut && signedOut->is_boolean() && signedOut->get<bool>()) return;
    }
    m_sessionToken = loadToken();
    if (!m_sessionToken) return;
    const auto context = loadContext();
    if (!context) return;
    // Otherwise the token stays unvouched: the next refresh asks the service about it.
    if (vouches(*context, *m_sessionToken)) {
        m_sessionContext = context;
        m_user = context->user;
    }
}

void AccountStore::setSignedOutDefault(bool value) {
    if (m_options.userDefaults) m_options.userDefaults->set(signedOutKey, value);
}

// Saved session.

void AccountStore::saveToken(const std::string& token) {
    if (!m_options.keychain) throw KeychainError("no keyring is available");
    m_options.keychain->write(Keychain::serviceName(keychainArea), sessionAccount, token, sessionLabel);
}

void AccountStore::saveContext(const AccountSessionContext& context) {
    if (!m_options.keychain) throw KeychainError("no keyring is available");
    m_options.keychain->write(Keychain::serviceName(keychainArea), contextAccount, context.toJson().dump(),
                              sessionLabel);
}

std::optional<std::string> AccountStore::loadToken() const {
    if (!m_options.keychain) return std::nullopt;
    try {
        // Asked first without unlocking the keyring, so a start-up without a saved session
        // never prompts for it.
        if (!m_options.keychain->contains(Keychain::serviceName(keychainArea), sessionAccount)) return std::nullopt;
        return m_options.keychain->read(Keychain::serviceName(keychainArea), sessionAccount);
    } catch (const KeychainError& error) {
        Log::warning(std::string("account: the saved session could not be read: ") + error.what());
        return std::nullopt;
    }
}

std::optional<AccountSessionContext> AccountStore::loadContext() const {
    if (!m_options.keychain) return std::nullopt;
    try {
        const auto text = m_options.keychain->read(Keychain::serviceName(keychainArea), contextAccount);
        if (!text) return std::nullopt;
        const Json object = json::parseOrDiscarded(*text);
        if (object.is_discarded()) return std::nullopt;
        return AccountSessionContext::fromJson(object);
    } catch (const std::exception&) {
        // An unreadable or outdated context counts as none.
        return std::nullopt;
    }
}

void AccountStore::deleteSavedSession() {
    if (!m_options.keychain) return;
    const std::string service = Keychain::serviceName(keychainArea);
    for (const std::string_view account : {sessionAccount, contextAccount}) {
        try {
            m_options.keychain->remove(service, account);
        } catch (const std::exception&) {
            // The session is gone from memory either way, and the signed-out default keeps
            // a left-over item from being restored at the next launch.
        }
    }
}

// Published state.

void AccountStore::setSessionToken(std::optional<std::string> token) {
    m_sessionToken = std::move(token);
    changed.emit();
}

void AccountStore::setUsage(std::optional<IncludedAIUsage> usage) {
    m_usage = std::move(usage);
    changed.emit();
}

void AccountStore::setError(std::optional<std::string> error) {
    m_error = std::move(error);
    changed.emit();
}

void AccountStore::setConfiguration(std::optional<AccountConfiguration> configuration) {
    m_configuration = std::move(configuration);
    changed.emit();
}

void AccountStore::setPreviewActivity(bool loading, std::optional<AccountProvider> signingIn, bool signingOut) {
    if (!m_options.preview) return;
    m_loading = loading;
    m_signingIn = signingIn;
    m_signingOut = signingOut;
    changed.emit();
}

void AccountStore::clearSession() {
    m_sessionToken.reset();
    m_sessionContext.reset();
    m_user.reset();
    m_usage.reset();
    if (!m_options.preview) {
        setSignedOutDefault(true);
        deleteSavedSession();
    }
    changed.emit();
}

void AccountStore::expireSessionIfNeeded() {
    if (m_options.preview || !m_sessionToken || !m_sessionContext) return;
    if (vouches(*m_sessionContext, *m_sessionToken)) return;
    clearSession();
    setError(localized("Sign in again to use Tovrin."));
}

void AccountStore::storeSession(const TovrinUser& user, const std::string& token, std::int64_t expiresAt) {
    AccountSessionContext context{user, tokenHash(token), expiresAt};
    if (expiresAt <= nowSeconds()) throw IncludedAIError("session_expired", localized("Sign in again to use Tovrin."));
    saveContext(context);
    m_sessionContext = std::move(context);
    setSignedOutDefault(false);
}

// Requests.

void AccountStore::request(std::string path, std::optional<std::string> token, std::optional<std::string> body,
                           std::function<void(Result<Json>)> completion) {
    if (!m_serviceBase || !m_options.queue) {
        completion(Result<Json>::failure(std::make_exception_ptr(unavailable())));
        return;
    }
    const std::string address = joined(*m_serviceBase, path);
    MainQueue& queue = *m_options.queue;
    // The store waits for the request when it goes, stopping it first: the request never
    // outlives the store, and never runs inside the transfer library while the process ends.
    m_workers.start([&queue, address, token = std::move(token), body = std::move(body),
                     environment = m_options.environment, completion = std::move(completion),
                     alive = std::weak_ptr(m_alive), replies = m_replies.pass()](std::stop_token stop) mutable {
        auto result = Result<Json>::failure(nullptr);
        try {
            result = perform(address, token, body, environment, stop);
        } catch (...) {
            result = Result<Json>::failure(std::current_exception());
        }
        // The gate closes before the store stops its workers: a reply to a store that is going
        // is never posted, and one posted before is dropped.
        replies.post(queue, [alive, completion = std::move(completion), result = std::move(result)]() mutable {
            if (alive.lock()) completion(std::move(result));
        });
    });
}

void AccountStore::refresh(std::function<void()> done) {
    const auto finish = [&done] {
        if (done) done();
    };
    if (m_options.preview || m_loading) return finish();
    if (!m_serviceBase) {
        // Nothing is sent: the views say why sign-in is not offered.
        setError(localized(notConfiguredMessage));
        return finish();
    }
    const std::uint64_t generation = m_generation;
    m_loading = true;
    m_error.reset();
    changed.emit();
    request("api/account/config", std::nullopt, std::nullopt,
            [this, generation, done = std::move(done)](Result<Json> reply) mutable {
                std::exception_ptr failure;
                bool fetchAccount = false;
                try {
                    if (!reply.ok()) std::rethrow_exception(reply.error());
                    if (generation == m_generation) {
                        m_configuration = decoded<AccountConfiguration>(reply.value());
                        changed.emit();
                        fetchAccount = m_sessionToken.has_value();
                    }
                } catch (...) {
                    failure = std::current_exception();
                }
                if (!fetchAccount) {
                    finishRefresh(generation, failure);
                    if (done) done();
                    return;
                }
                const std::string token = *m_sessionToken;
                request("api/account", token, std::nullopt,
                        [this, generation, token, done = std::move(done)](Result<Json> accountReply) {
                            std::exception_ptr accountFailure;
                            try {
                                if (!accountReply.ok()) std::rethrow_exception(accountReply.error());
                                if (generation == m_generation) {
                                    const auto account =
                                        decoded<AccountBodies::AccountResponse>(accountReply.value());
                                    storeSession(account.user, token, account.sessionExpiresAt);
                                    m_user = account.user;
                                    m_usage = account.usage;
                                }
                            } catch (...) {
                                accountFailure = std::current_exception();
                            }
                            finishRefresh(generation, accountFailure);
                            if (done) done();
                        });
            });
}

void AccountStore::finishRefresh(std::uint64_t generation, const std::exception_ptr& failure) {
    if (failure && generation == m_generation) {
        if (isUnauthorized(failure)) clearSession();
        m_error = userText(failure);
    }
    m_loading = false;
    changed.emit();
}

void AccountStore::signOut(std::function<void()> done) {
    if (m_options.preview || m_signingOut) {
        if (done) done();
        return;
    }
    m_signingOut = true;
    changed.emit();
    const std::optional<std::string> token = m_sessionToken;
    cancelSignIn();
    const std::uint64_t generation = m_generation;
    clearSession();
    setError(std::nullopt);

    auto revoke = [this, token, generation, done = std::move(done)]() mutable {
        m_signingOut = false;
        changed.emit();
        if (!token) {
            if (done) done();
            return;
        }
        // The reply's flag is not consulted: the session is gone here either way.
        request("api/account/logout", token, AccountBodies::emptyBody(),
                [this, generation, done = std::move(done)](Result<Json> reply) {
                    bool confirmed = reply.ok();
                    if (confirmed) {
                        try {
                            decoded<AccountBodies::LogoutResponse>(reply.value());
                        } catch (...) {
                            confirmed = false;
                        }
                    }
                    if (!confirmed && generation == m_generation) {
                        setError(localized(
                            "Signed out on this computer. The service could not confirm session revocation."));
                    }
                    if (done) done();
                });
    };
    if (beforeSignOut) {
        beforeSignOut([alive = std::weak_ptr(m_alive), revoke = std::move(revoke)]() mutable {
            if (alive.lock()) revoke();
        });
    } else {
        revoke();
    }
}

// Sign-in.

std::string AccountStore::tokenHash(std::string_view token) {
    return ProofKey::sha256Hex(token);
}

std::string AccountStore::randomURLSafeToken() {
    auto token = ProofKey::randomToken();
    if (!token) throw signInFailed("random_failed");
    return *token;
}

std::vector<URLComponents::QueryItem> AccountStore::validateCallback(std::optional<std::string_view> address,
                                                                     std::string_view state) {
    if (!address) throw signInFailed("invalid_callback");
    // The authority must be exactly "callback": no user, password or port; and no fragment.
    static constexpr std::string_view prefix = "tovrin-auth://";
    if (!address->starts_with(prefix)) throw signInFailed("invalid_callback");
    const std::string_view rest = address->substr(prefix.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority != "callback" || address->find('#') != std::string_view::npos) throw signInFailed("invalid_callback");
    const auto parts = URLComponents::parse(*address);
    if (!parts || parts->scheme != "tovrin-auth" || parts->host != "callback") throw signInFailed("invalid_callback");
    if (!parts->path.empty() && parts->path != "/") throw signInFailed("invalid_callback");
    int states = 0;
    bool stateMatches = false;
    for (const auto& item : parts->queryItems) {
        if (item.name != "state") continue;
        ++states;
        stateMatches = item.value && *item.value == state;
    }
    if (states != 1 || !stateMatches) throw signInFailed("invalid_callback");
    return parts->queryItems;
}

std::string AccountStore::authorizationCode(std::optional<std::string_view> address, std::string_view state) {
    const auto items = validateCallback(address, state);
    std::optional<std::string> code;
    int codes = 0;
    for (const auto& item : items) {
        // The service's own error value is not shown.
        if (item.name == "error") throw signInFailed("invalid_callback");
        if (item.name == "code") {
            ++codes;
            code = item.value;
        }
    }
    if (codes != 1 || !code || code->empty() || code->size() >= 2048) throw signInFailed("invalid_callback");
    return *code;
}

void AccountStore::signIn(AccountProvider provider) {
    if (m_options.preview || m_signingOut || m_signingIn || !m_configuration || !m_configuration->enabled ||
        !m_configuration->providers.offers(provider)) {
        return;
    }
    std::string verifier;
    std::string state;
    try {
        verifier = randomURLSafeToken();
        state = randomURLSafeToken();
    } catch (const IncludedAIError& error) {
        setError(error.message());
        return;
    }
    if (!m_serviceBase || !m_options.queue) return;
    const std::string start = joined(*m_serviceBase, "api/auth/start/" + std::string(tovrin::rawValue(provider))) +
                              "?state=" + state + "&code_challenge=" + ProofKey::challenge(verifier) +
                              "&code_challenge_method=S256";
    m_error.reset();
    m_signingIn = provider;
    newGeneration();
    const std::uint64_t generation = m_generation;
    m_browserAttempt = BrowserAttempt{state, verifier, generation};
    changed.emit();

    if (!m_options.workspace || !m_options.workspace->openURL(start)) {
        cancelSignIn();
        setError(signInFailed("browser_unavailable").message());
        return;
    }
    m_browserTimeout = m_options.queue->after(browserTimeout, [this, alive = std::weak_ptr(m_alive), generation] {
        if (!alive.lock()) return;
        m_browserTimeout.reset();
        if (m_generation != generation) return;
        cancelSignIn();
        setError(localized(signInFailedMessage));
    });
}

void AccountStore::cancelSignIn() {
    if (m_browserTimeout && m_options.queue) m_options.queue->cancel(*m_browserTimeout);
    m_browserTimeout.reset();
    m_browserAttempt.reset();
    m_signingIn.reset();
    newGeneration();
    changed.emit();
}

void AccountStore::handleCallback(std::string_view address) {
    if (!m_browserAttempt || m_browserAttempt->generation != m_generation) return;
    try {
        validateCallback(address, m_browserAttempt->state);
    } catch (const IncludedAIError&) {
        Log::info("account: a sign-in callback that does not belong to the pending attempt was ignored");
        return;
    }
    BrowserAttempt attempt = std::move(*m_browserAttempt);
    m_browserAttempt.reset();
    if (m_browserTimeout && m_options.queue) m_options.queue->cancel(*m_browserTimeout);
    m_browserTimeout.reset();
    onMain([this, attempt = std::move(attempt), address = std::string(address)]() mutable {
        completeBrowserSignIn(std::move(attempt), std::move(address));
    });
}

void AccountStore::completeBrowserSignIn(BrowserAttempt attempt, std::string address) {
    const auto fail = [this, generation = attempt.generation](const std::exception_ptr& failure) {
        if (generation != m_generation) return;
        m_error = userText(failure);
        m_signingIn.reset();
        changed.emit();
    };
    std::string code;
    try {
        code = authorizationCode(address, attempt.state);
    } catch (...) {
        return fail(std::current_exception());
    }
    request("api/auth/exchange", std::nullopt, AccountBodies::exchange(code, attempt.verifier),
            [this, generation = attempt.generation, fail](Result<Json> reply) {
                if (generation != m_generation) return;
                try {
                    if (!reply.ok()) std::rethrow_exception(reply.error());
                    storeExchangedSession(decoded<AccountBodies::ExchangeResponse>(reply.value()));
                } catch (...) {
                    return fail(std::current_exception());
                }
                if (m_options.activate) m_options.activate();
                m_signingIn.reset();
                changed.emit();
            });
}

void AccountStore::storeExchangedSession(const AccountBodies::ExchangeResponse& reply) {
    if (reply.token.empty()) throw signInFailed("invalid_response");
    // A session already over is refused before anything is saved, so no token is left behind
    // that the next launch would send.
    if (reply.sessionExpiresAt <= nowSeconds()) {
        throw IncludedAIError("session_expired", localized("Sign in again to use Tovrin."));
    }
    saveToken(reply.token);
    try {
        storeSession(reply.user, reply.token, reply.sessionExpiresAt);
    } catch (...) {
        try {
            m_options.keychain->remove(Keychain::serviceName(keychainArea), sessionAccount);
        } catch (const std::exception&) {
            // Without its context the token is never restored as a session.
        }
        throw;
    }
    m_sessionToken = reply.token;
    m_user = reply.user;
    m_usage = reply.usage;
}

// Previews.

std::string_view AccountStore::rawValue(Preview preview) {
    switch (preview) {
    case Preview::disconnected: return "disconnected";
    case Preview::loading: return "loading";
    case Preview::connecting: return "connecting";
    case Preview::connected: return "connected";
    case Preview::limited: return "limited";
    case Preview::error: return "error";
    case Preview::unavailable: return "unavailable";
    }
    return "disconnected";
}

std::optional<AccountStore::Preview> AccountStore::preview(std::string_view raw) {
    for (const Preview state : allPreviews)
        if (rawValue(state) == raw) return state;
    return std::nullopt;
}

std::unique_ptr<AccountStore> AccountStore::preview(Preview state, std::optional<Date> now) {
    auto store = std::make_unique<AccountStore>(Options{.preview = true, .serviceBase = ""});
    store->m_configuration = AccountConfiguration{
        state != Preview::unavailable, {true, true, true}, "tovrin-sample-model"};
    if (state == Preview::connected || state == Preview::limited) {
        store->m_user = TovrinUser{"fixture-user", "Avery Lindqvist", "avery@example.com", AccountProvider::microsoft};
        store->m_sessionToken = "preview-only-not-a-session";
        std::string dailyReset = "2026-11-05T00:00:00Z";
        std::string monthlyReset = "2026-12-01T00:00:00Z";
        if (now) {
            using namespace std::chrono;
            const auto today = floor<days>(*now);
            const year_month_day date{today};
            const year_month nextMonth = year_month{date.year(), date.month()} + months{1};
            dailyReset = iso8601String(today + days{1});
            monthlyReset = iso8601String(sys_days{nextMonth / 1});
        }
        IncludedAIUsage usage{true,
                              std::nullopt,
                              {4, 60, dailyReset},
                              {1'000'000'000, 10'000'000'000, monthlyReset}};
        if (state == Preview::limited) {
            usage.available = false;
            usage.reason = "daily_limit";
            usage.daily.used = 60;
        }
        store->m_usage = usage;
    }
    store->m_loading = state == Preview::loading;
    if (state == Preview::error) store->m_error = localized(signInFailedMessage);
    if (state == Preview::connecting) store->m_signingIn = AccountProvider::microsoft;
    return store;
}

} // namespace tovrin
